#pragma once
// Text as it comes from and goes to disk. Files are read as UTF-8 or Windows-1252 (whichever
// the whole file is) and written as Windows-1252 with CR LF line ends.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vintrop {

enum class TextEncoding { Utf8, Windows1252 };

// Checks UTF-8 well-formedness of a byte stream fed in pieces (no overlong forms, no
// surrogates, nothing above U+10FFFF). A sequence may be split across two pieces.
class Utf8Validator {
  public:
    // False as soon as the stream is known not to be UTF-8.
    bool feed(QByteArrayView bytes);
    // True when the stream fed so far is whole, well-formed UTF-8.
    bool finish() const { return ok_ && pending_ == 0; }
    bool ok() const { return ok_; }

  private:
    bool ok_ = true;
    int pending_ = 0;          // continuation bytes still expected
    unsigned char lo_ = 0x80;  // allowed range of the next continuation byte
    unsigned char hi_ = 0xBF;
};

bool isUtf8(QByteArrayView bytes);

QString decodeWindows1252(QByteArrayView bytes);
QString decodeText(QByteArrayView bytes, TextEncoding encoding);

// Characters with no place in Windows-1252 become "?"; `unmappable` counts them.
QByteArray encodeWindows1252(QStringView text, qsizetype* unmappable = nullptr);
void appendWindows1252(QByteArray& out, QStringView text, qsizetype* unmappable = nullptr);

// Length in UTF-16 code units (the length of the decoded QString) of bytes in `encoding`.
qsizetype decodedLength(QByteArrayView bytes, TextEncoding encoding);

}  // namespace vintrop
