#pragma once
// Text as it comes from and goes to disk. Files are read as UTF-8 or Windows-1252 (whichever
// the whole file is) and written as Windows-1252 with CR LF line ends.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include "extractor/simd_text.h"
#include "ground/codec/windows1252.h"

namespace vintrop {

enum class TextEncoding { Utf8, Windows1252 };

// Checks UTF-8 well-formedness of a byte stream fed in pieces (no overlong forms, no
// surrogates, nothing above U+10FFFF). A sequence may be split across two pieces.
class Utf8Validator {
  public:
    // `level`: how many bytes at a time (see simd::bestUtf8Level()); -1 for the best there is.
    explicit Utf8Validator(int level = -1);
    // False as soon as the stream is known not to be UTF-8.
    bool feed(QByteArrayView bytes);
    // True when the whole stream is well-formed UTF-8. Call once, after the last feed().
    bool finish();
    bool ok() const { return ok_; }

  private:
    void feedScalar(const unsigned char* p, const unsigned char* end);

    bool ok_ = true;
    int level_ = 0;  // 0: byte at a time; else 16 or 32 bytes at a time
    // Byte at a time:
    int pending_ = 0;          // continuation bytes still expected
    unsigned char lo_ = 0x80;  // allowed range of the next continuation byte
    unsigned char hi_ = 0xBF;
    // 16 bytes at a time:
    simd::Utf8BlockState state_;
    unsigned char carry_[16] = {};
    int carried_ = 0;
};

bool isUtf8(QByteArrayView bytes);

using codec::appendWindows1252;
using codec::decodeWindows1252;
using codec::encodeWindows1252;
QString decodeText(QByteArrayView bytes, TextEncoding encoding);

// Length in UTF-16 code units (the length of the decoded QString) of bytes in `encoding`.
qsizetype decodedLength(QByteArrayView bytes, TextEncoding encoding);

}  // namespace vintrop
