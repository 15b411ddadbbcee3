/*
 * Converts between Windows-1252 bytes and UTF-16 characters. A 32-entry table covers 0x80 to 0x9F,
 * and every other byte stands for the code point of the same value. Encoding searches that table
 * for characters outside those ranges, writes "?" for any it cannot place, and counts them.
 */
#include "ground/codec/windows1252.h"

namespace codec {

namespace {

// 0x80..0x9F; the rest of the code page is Latin-1.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

// Characters below 0x80 and from A0 to FF are their own byte. Anything else is a linear search of
// the 32 entries, and -1 when absent.
int windows1252Byte(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return 0x80 + i;
    return -1;
}

char16_t windows1252Char(unsigned char b) {
    return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char16_t(b);
}

QString decodeWindows1252(QByteArrayView bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) d[i] = windows1252Char(p[i]);
    return out;
}

// out grows by one byte per UTF-16 unit, then shrinks to what was written. It is smaller only when
// a surrogate pair became a single "?".
void appendWindows1252(QByteArray& out, QStringView text, qsizetype* unmappable) {
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char* d = out.data() + start;
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int b = windows1252Byte(c);
        if (b < 0) {
            b = '?';
            ++n;
            // One character written as a surrogate pair is one "?", not two.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                QChar::isLowSurrogate(text[i + 1].unicode()))
                ++i;
        }
        *d++ = char(b);
    }
    out.resize(d - out.data());
    // The count is added to the caller's value, not put in its place.
    if (unmappable) *unmappable += n;
}

QByteArray encodeWindows1252(QStringView text, qsizetype* unmappable) {
    QByteArray out;
    appendWindows1252(out, text, unmappable);
    return out;
}

}  // namespace codec
