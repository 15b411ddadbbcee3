/*
 * Reads a text device a block at a time and hands out one line per call. The constructor reads the
 * first block and picks the encoding from a byte-order mark, from how often bytes at even and odd
 * places are zero, or from whether the block is valid UTF-8. It also rejects a block that is no
 * text. fill() drops the handed-over bytes from buf_ and appends the next block; UTF-16 is turned
 * into UTF-8 there, so next() only ever scans 8-bit bytes for CR and LF. next() decodes each line
 * on its own, so one 8-bit file may mix UTF-8 lines and Windows-1252 lines. Once error_ is set,
 * every later call returns false.
 */
#include "ground/codec/line_reader.h"

#include <algorithm>
#include <type_traits>

#include "ground/codec/windows1252.h"

namespace codec {

// A lead byte 110xxxxx, 1110xxxx or 11110xxx sets how many continuation bytes follow and the
// smallest code point that length may hold, which is how overlong forms are caught. Example E0 80
// AF: cp builds 0x0, then 0x00, then 0x2F, which is below 0x800, so the result is false.
bool validUtf8(const char* s, qsizetype n, bool cutOk) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more;
        unsigned int min;
        if ((c & 0xE0) == 0xC0) {
            more = 1, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, min = 0x10000;
        } else {
            // Continuation bytes with no lead, and bytes F8 to FF, land here.
            return false;
        }
        // 0x3F >> more keeps only the lead's payload bits: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        unsigned int cp = c & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            // The sequence runs past n. With cutOk it counts as well-formed, and since nothing
            // follows, the scan ends here too.
            if (i + k >= n) return cutOk;
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Example ED A0 80 gives cp 0xD800, a surrogate, so the result is false.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

namespace {

// Control characters that plain text holds: tab, line feed, vertical tab, form feed, carriage
// return, and the end-of-file mark old programs put at the end.
bool textControl(unsigned c) {
    return (c >= 9 && c <= 13) || c == 0x1A;
}

// What of a block is no text: 0 when it is text, 1 for a NUL, 2 for too many control characters.
template <typename Unit>
int notTextIn(const Unit* p, qsizetype n) {
    qsizetype controls = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // make_unsigned keeps bytes of 0x80 and above from turning negative and being counted as
        // controls.
        const auto c = static_cast<std::make_unsigned_t<Unit>>(p[i]);
        if (c >= 0x20) continue;
        if (c == 0) return 1;
        if (!textControl(c)) ++controls;
    }
    // More than one control in a hundred units. Example: 10 bytes of 0x01 among 100 bytes gives
    // 1000 > 100, so 2. A NUL has already returned 1, whatever the count.
    return controls * 100 > n ? 2 : 0;
}

}  // namespace

LineReader::LineReader(QIODevice& in, qsizetype maxLine, Texts texts)
    : in_(in), maxLine_(maxLine), texts_(std::move(texts)) {
    QByteArray first(kBlock, Qt::Uninitialized);
    const qint64 got = in_.read(first.data(), kBlock);
    // endOfFile_ keeps fill() from reading again, and next() stops on the error.
    if (got < 0) {
        error_ = texts_.readFailed + in_.errorString();
        endOfFile_ = true;
        return;
    }
    first.truncate(got);
    read_ = got;
    // A file exactly kBlock long is only seen to end at the next fill(), which reads 0 bytes.
    if (got < kBlock) endOfFile_ = true;
    QStringDecoder::Encoding wide = QStringDecoder::Utf16LE;
    qsizetype skip = 0;
    if (first.startsWith("\xEF\xBB\xBF")) {
        encoding_ = Encoding::Utf8Bom;
        skip = 3;
    } else if (first.startsWith("\xFF\xFE") || first.startsWith("\xFE\xFF")) {
        utf16_ = true;
        wide = first.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE;
        skip = 2;
    } else {
        // UTF-16 without a mark: one byte of each pair zero (Latin text) far more often than
        // the other.
        const qsizetype pairs = std::min<qsizetype>(first.size(), 4096) / 2;
        qsizetype zeroEven = 0, zeroOdd = 0;
        for (qsizetype i = 0; i < pairs; ++i) {
            if (first[2 * i] == 0) ++zeroEven;
            if (first[2 * i + 1] == 0) ++zeroOdd;
        }
        // Little-endian when at least 30% of odd bytes are zero and at most 5% of even bytes are.
        // Example: 100 pairs with 40 odd and 2 even zeros gives 400 >= 300 and 40 <= 100. pairs >=
        // 2 keeps a one- or two-byte file from counting as UTF-16.
        if (pairs >= 2 && zeroOdd * 10 >= pairs * 3 && zeroEven * 20 <= pairs) {
            utf16_ = true;
            wide = QStringDecoder::Utf16LE;
        } else if (pairs >= 2 && zeroEven * 10 >= pairs * 3 && zeroOdd * 20 <= pairs) {
            utf16_ = true;
            wide = QStringDecoder::Utf16BE;
        }
    }
    const QByteArrayView rest = QByteArrayView(first).sliced(skip);
    if (utf16_) {
        encoding_ = Encoding::Utf16;
        // The decoder is kept because a code unit split between blocks has to be finished in
        // fill().
        utf16Decoder_ = std::make_unique<QStringDecoder>(wide);
        const QString text = (*utf16Decoder_)(rest);
        // Checking the decoded units means the zero bytes of UTF-16 are not taken for NULs.
        if (!check(reinterpret_cast<const char16_t*>(text.utf16()), text.size())) return;
        buf_ = text.toUtf8();
    } else {
        if (encoding_ != Encoding::Utf8Bom)
            encoding_ = validUtf8(rest.data(), rest.size(), !endOfFile_) ? Encoding::Utf8
                                                                         : Encoding::Windows1252;
        if (!check(rest.data(), rest.size())) return;
        buf_ = rest.toByteArray();
    }
}

LineReader::~LineReader() = default;

bool LineReader::check(const char* p, qsizetype n) {
    return accept(notTextIn(p, n));
}

bool LineReader::check(const char16_t* p, qsizetype n) {
    return accept(notTextIn(p, n));
}

bool LineReader::accept(int notText) {
    if (notText == 0) return true;
    error_ =
        texts_.notText +
        QString::fromUtf8(notText == 1 ? "ele tem bytes nulos, como um arquivo binário."
                                       : "ele tem caracteres de controle demais, como um arquivo "
                                         "binário.");
    notText_ = true;
    return false;
}

bool LineReader::fill() {
    if (endOfFile_ || !error_.isEmpty()) return false;
    // After this pos_ is 0, so any position a caller held across fill() has to be rebased on pos_,
    // as next() does with rel.
    if (pos_ > 0) {
        buf_.remove(0, pos_);
        pos_ = 0;
    }
    QByteArray raw(kBlock, Qt::Uninitialized);
    const qint64 got = in_.read(raw.data(), kBlock);
    if (got < 0) {
        error_ = texts_.readFailed + in_.errorString();
        return false;
    }
    raw.truncate(got);
    read_ += got;
    if (got < kBlock) endOfFile_ = true;
    if (utf16_) {
        // The decoder carries a half code unit left over from the previous block.
        const QString text = (*utf16Decoder_)(raw);
        if (!check(reinterpret_cast<const char16_t*>(text.utf16()), text.size())) return false;
        buf_ += text.toUtf8();
    } else {
        if (!check(raw.constData(), raw.size())) return false;
        buf_ += raw;
    }
    // false with error_ empty means the end of the file; callers tell the two apart by error_.
    return got > 0;
}

// An all-ASCII line takes the Latin-1 path. Otherwise the line is UTF-8 when it came from UTF-16
// or is valid on its own, and Windows-1252 when not. Example: "Concei\xE7\xE3o" fails validUtf8
// and decodes as Windows-1252.
void LineReader::decode(const char* p, qsizetype n, QString& out) const {
    bool ascii = true;
    for (qsizetype i = 0; i < n && ascii; ++i) ascii = static_cast<unsigned char>(p[i]) < 0x80;
    if (ascii)
        out = QString::fromLatin1(p, n);
    else if (utf16_ || validUtf8(p, n, false))
        out = QString::fromUtf8(p, n);
    else
        out = decodeWindows1252(QByteArrayView(p, n));
}

bool LineReader::next(Line& out) {
    if (!error_.isEmpty()) return false;
    // scan is where the search for a line end resumes, so bytes already searched are not searched
    // again after a fill().
    qsizetype scan = pos_;
    for (;;) {
        const char* b = buf_.constData();
        const qsizetype n = buf_.size();
        qsizetype i = scan;
        while (i < n && b[i] != '\n' && b[i] != '\r') ++i;
        // Example: kBlock-1 bytes of 'a' and then a CR fill the first block, and the LF comes
        // first in the second, so the end has to be decided only after one more block.
        if (i < n && b[i] == '\r' && i + 1 == n && !endOfFile_) {
            // A CR at the end of the block: whether an LF follows is in the next one.
            const qsizetype rel = i - pos_;
            // fill() false with no error means the end of the file; on the next pass the CR no
            // longer sits before more data and is taken as a lone end.
            if (!fill() && !error_.isEmpty()) return false;
            scan = pos_ + rel;
            continue;
        }
        // The rest of a cut line is dropped up to and including its line end, across as many
        // blocks as that takes.
        if (skipping_) {
            if (i < n) {
                skipping_ = false;
                pos_ = i + ((b[i] == '\r' && i + 1 < n && b[i + 1] == '\n') ? 2 : 1);
                scan = pos_;
                continue;
            }
            // No line end in buf_: all of it is dropped, and the next block is read.
            pos_ = n;
            if (!fill()) {
                skipping_ = false;
                return false;
            }
            scan = pos_;
            continue;
        }
        if (i < n) {
            QLatin1String end("\n");
            qsizetype skip = 1;
            if (b[i] == '\r') {
                if (i + 1 < n && b[i + 1] == '\n') {
                    end = QLatin1String("\r\n");
                    skip = 2;
                } else {
                    end = QLatin1String("\r");
                }
            }
            // A line longer than the longest keeps its beginning, even when its end is here.
            const bool cut = i - pos_ > maxLine_;
            decode(b + pos_, cut ? maxLine_ : i - pos_, out.text);
            out.end = cut ? QLatin1String() : end;
            out.number = ++number_;
            out.cut = cut;
            pos_ = i + skip;
            return true;
        }
        // More than maxLine_ bytes are buffered with no line end yet: the beginning is handed over
        // now instead of holding the whole line, and skipping_ drops the rest on later calls.
        if (n - pos_ > maxLine_) {
            decode(b + pos_, maxLine_, out.text);
            out.end = QLatin1String();
            out.number = ++number_;
            out.cut = true;
            pos_ += maxLine_;
            skipping_ = true;
            return true;
        }
        if (endOfFile_) {
            // Nothing is left: the file was empty or ended with a line end.
            if (pos_ >= n) return false;
            // The last line, without a line end; a lone end-of-file mark is no line.
            if (n - pos_ == 1 && b[pos_] == 0x1A) {
                pos_ = n;
                return false;
            }
            decode(b + pos_, n - pos_, out.text);
            out.end = QLatin1String();
            out.number = ++number_;
            out.cut = false;
            pos_ = n;
            return true;
        }
        // This line needs more bytes. rel is the part already searched, rebased after fill() has
        // moved buf_.
        const qsizetype rel = n - pos_;
        if (!fill() && !error_.isEmpty()) return false;
        scan = pos_ + rel;
    }
}

}  // namespace codec
