/*
 * Checks whether bytes are valid UTF-8 while they arrive in chunks, and decodes bytes as UTF-8 or
 * Windows-1252. A Utf8Validator is fed chunks with feed() and must end with finish(), because a
 * sequence cut off at the end of one chunk can only be judged once all input is in. At level 0 it
 * checks byte by byte, keeping the count of continuation bytes still owed and the range the next
 * one must fall in. At higher levels it checks 16-byte blocks with simd calls and keeps any
 * remainder in a carry buffer. An error sticks: every later feed() or finish() call returns false.
 */
#include "extractor/text_codec.h"

#include <cstring>

namespace vintrop {

namespace {

// True when none of the eight bytes has its high bit set; memcpy avoids an unaligned 64-bit load.
inline bool allAscii8(const unsigned char* p) {
    quint64 w;
    std::memcpy(&w, p, 8);
    return (w & 0x8080808080808080ULL) == 0;
}

}  // namespace

// A negative level picks the best level available; any other level is capped at it.
Utf8Validator::Utf8Validator(int level)
    : level_(level < 0 ? simd::bestUtf8Level() : qMin(level, simd::bestUtf8Level())) {}

bool Utf8Validator::feed(QByteArrayView bytes) {
    if (!ok_) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    if (level_ == 0) {
        feedScalar(p, end);
        return ok_;
    }
    // Bytes left from the last chunk are topped up to one full block; a chunk too short to fill it
    // returns and waits for more.
    if (carried_ > 0) {
        const int take = int(qMin<qsizetype>(16 - carried_, end - p));
        std::memcpy(carry_ + carried_, p, take);
        carried_ += take;
        p += take;
        if (carried_ < 16) return true;
        simd::validateUtf8Blocks(state_, carry_, 1, level_);
        carried_ = 0;
    }
    const std::size_t blocks = std::size_t(end - p) / 16;
    simd::validateUtf8Blocks(state_, p, blocks, level_);
    p += blocks * 16;
    carried_ = int(end - p);
    std::memcpy(carry_, p, carried_);
    ok_ = !simd::hasUtf8Error(state_);
    return ok_;
}

bool Utf8Validator::finish() {
    if (!ok_) return false;
    if (level_ == 0) return pending_ == 0;
    // Blanks after the end: a sequence cut short shows up as an error.
    std::memset(carry_ + carried_, 0, 16 - carried_);
    simd::validateUtf8Blocks(state_, carry_, 1, level_);
    carried_ = 0;
    ok_ = !simd::hasUtf8Error(state_);
    return ok_;
}

void Utf8Validator::feedScalar(const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        if (pending_ == 0) {
            while (end - p >= 8 && allAscii8(p)) p += 8;
            if (p == end) break;
            const unsigned char b = *p++;
            if (b < 0x80) continue;
            // The first continuation byte gets a narrower range: after E0 it must be at least A0,
            // so E0 80 fails. ED stops at 9F, F0 starts at 90 and F4 stops at 8F. Later bytes go
            // back to 80..BF.
            lo_ = 0x80;
            hi_ = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                pending_ = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                pending_ = 2;
                if (b == 0xE0) lo_ = 0xA0;
                if (b == 0xED) hi_ = 0x9F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                pending_ = 3;
                if (b == 0xF0) lo_ = 0x90;
                if (b == 0xF4) hi_ = 0x8F;
            } else {
                ok_ = false;
                return;
            }
        } else {
            const unsigned char b = *p++;
            if (b < lo_ || b > hi_) {
                ok_ = false;
                return;
            }
            lo_ = 0x80;
            hi_ = 0xBF;
            --pending_;
        }
    }
}

bool isUtf8(QByteArrayView bytes) {
    Utf8Validator v;
    v.feed(bytes);
    return v.finish();
}

QString decodeText(QByteArrayView bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) return QString::fromUtf8(bytes);
    return decodeWindows1252(bytes);
}

qsizetype decodedLength(QByteArrayView bytes, TextEncoding encoding) {
    // Windows-1252 maps one byte to one UTF-16 unit, so the length is the byte count.
    if (encoding == TextEncoding::Windows1252) return bytes.size();
    return qsizetype(simd::utf16Length(bytes.data(), std::size_t(bytes.size())));
}

}  // namespace vintrop
