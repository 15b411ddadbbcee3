#pragma once
// Reads a text file field by field: a field ends at a comma or at the end of a line, blanks in
// front of it are skipped, and a field that begins with a double quote runs to the closing quote
// (commas included) and is taken without the quotes.
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <functional>

#include "extractor/text_codec.h"

namespace vintrop {

struct Field {
    QByteArrayView bytes;  // in the file's encoding; valid until the next call to next()
    qsizetype units = 0;   // length of the decoded text in UTF-16 code units (-1: not counted)
};

class FieldReader {
  public:
    // A field that runs this long without a comma or a line end is cut, preferably after a blank,
    // so that a file without line ends is still read in bounded memory (or, with
    // setRefuseLongFields(), refused).
    static constexpr qsizetype kMaxField = 4 * 1024 * 1024;
    // How much of a pipe is looked at to settle its encoding (it cannot be read twice).
    static constexpr qsizetype kPipeSniff = 8 * 1024 * 1024;

    explicit FieldReader(qsizetype chunk = 1 << 19);

    enum class Detection {
        // The whole file is checked before the first field.
        BeforeReading,
        // Fields come at once, as UTF-8, while the file is checked as it is read; when
        // encodingWrong() turns true, the caller drops what it made of this file and calls
        // restartAsWindows1252(). Saves reading a large file twice.
        WhileReading,
    };

    // Opens the file and works out its encoding: UTF-8 when the whole file is well-formed UTF-8
    // (a byte-order mark is dropped), else Windows-1252. Files with a UTF-16 byte-order mark are
    // read as well, decoded block by block as they are read. False when the file cannot be
    // opened or read; errorString() says why.
    //
    // A pipe (or a device) is read once, in blocks: its encoding is settled on its first
    // kPipeSniff bytes (the whole of it when shorter, so a short pipe reads exactly as a file).
    // When a longer pipe taken as UTF-8 turns out not to be, its bytes are read as Windows-1252
    // from that block on.
    bool open(const QString& path, Detection detection = Detection::BeforeReading);
    // The same on bytes already in memory (in any of the encodings above).
    void openBytes(const QByteArray& bytes);

    TextEncoding encoding() const { return encoding_; }
    // While reading with Detection::WhileReading: the file has turned out not to be UTF-8.
    bool encodingWrong() const { return wrong_; }
    // The encoding is known for certain (always, except while checking as the file is read).
    bool encodingSettled() const { return settled_; }
    // Checks the rest of the file now, without reading its fields (for a caller that cannot
    // hold its output back any longer). False on a read error.
    bool settleEncoding();
    // Starts over from the first byte, as Windows-1252.
    bool restartAsWindows1252();
    // Whether next() fills Field::units; a caller that counts in bulk turns it off.
    void setCountUnits(bool on) { countUnits_ = on; }
    // A field longer than kMaxField ends the reading (failed() and fieldTooLong() turn true)
    // instead of being cut into pieces. For lists, where each field is one item.
    void setRefuseLongFields(bool on) { refuseLong_ = on; }
    bool fieldTooLong() const { return tooLong_; }
    // For tests: how much of a pipe settles its encoding.
    void setPipeSniff(qsizetype bytes) { sniff_ = bytes; }
    bool atEnd();
    bool next(Field& field);
    // Puts into `part` (from its start) the text of whole fields, each followed by one blank,
    // until that text holds at least `limit` characters (UTF-16 code units) or the file ends:
    // the same as appending what next() gives, only faster. Returns the number of bytes of
    // `part` used; `part` may be left larger. `pulse` is called every 64 KB or so.
    qsizetype readPart(QByteArray& part, qsizetype limit, const std::function<void()>& pulse);

    // A read error after a successful open ends the fields early and sets this.
    bool failed() const { return failed_; }
    QString errorString() const { return error_; }

  private:
    bool fill();  // appends more of the file to the buffer; false at the end or on error
    qint64 readUtf16(char* out, qsizetype room);      // fill() for UTF-16 files
    void decodeUtf16(QByteArrayView raw, bool last);  // into pending_
    void startUtf16(QStringConverter::Encoding encoding);
    bool openPipe();
    bool refuseField();
    void check(QByteArrayView bytes);  // the encoding check while reading
    bool openAt(qint64 offset);
    bool ensure(qsizetype pos);  // makes buf_[pos] available; false at the end
    void setBytes(QByteArray bytes);
    QString describe(const QString& what) const;

    QFile file_;
    QString path_;
    qsizetype chunk_;
    QByteArray buf_;
    qsizetype start_ = 0;  // first byte still needed
    qsizetype end_ = 0;    // end of valid bytes in buf_
    bool eof_ = true;
    bool afterComma_ = false;
    bool failed_ = false;
    QString error_;
    TextEncoding encoding_ = TextEncoding::Utf8;
    bool settled_ = true;
    bool wrong_ = false;
    Utf8Validator validator_;
    bool countUnits_ = true;
    bool refuseLong_ = false;
    bool tooLong_ = false;
    // UTF-16 input, decoded as it is read and kept in buf_ as UTF-8.
    QStringDecoder utf16_;
    QStringConverter::Encoding utf16Encoding_ = QStringConverter::Utf16LE;
    QByteArray raw_;
    QString highSurrogate_;  // the first half of a pair cut by a block end
    QByteArray pending_;     // decoded bytes that did not fit in the buffer yet
    qsizetype pendingAt_ = 0;
    bool isUtf16_ = false;
    // A pipe taken as UTF-8 on its first bytes: still checked, so that what follows an error is
    // read as Windows-1252.
    bool pipeGuess_ = false;
    qsizetype sniff_ = kPipeSniff;
    QByteArray scratch_;
};

// Blanks around a field: spaces and tabs.
inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
QString trimBlanks(const QString& text);

}  // namespace vintrop
