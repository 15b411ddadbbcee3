#pragma once
// A text file read a block at a time, line by line: the whole file is never in memory, only the
// block being read and the line being handed over. Used by every reader of lists and contact
// files, whatever they make of the lines.
//
// The encoding is found at the start: a byte-order mark (UTF-8, UTF-16 of either order), UTF-16
// without a mark (every other byte zero in the first block), otherwise 8-bit text whose lines
// are each read as UTF-8 when they are valid UTF-8 and as Windows-1252 when not, so a file that
// joins lines of both (lists put together from two sources) reads right everywhere.
//
// Bytes that are no text stop the reading with a reason (error()): a NUL (outside UTF-16), or
// control characters making more than 1 in 100 characters of a block (a random or binary file
// has about 1 in 10). Tab, line ends, vertical tab, form feed and the old end-of-file mark
// (0x1A) are text; a lone end-of-file mark after the last line is no line.
#include <QByteArray>
#include <QIODevice>
#include <QLatin1String>
#include <QString>
#include <QStringDecoder>
#include <memory>

namespace codec {

enum class Encoding { Utf8, Utf8Bom, Utf16, Windows1252 };

struct Line {
    QString text;       // without its line end
    QLatin1String end;  // "\r\n", "\n", "\r"; empty for a last line without one, or when cut
    int number = 0;     // from 1
    bool cut = false;   // longer than the reader's longest line: the rest was skipped
};

class LineReader {
  public:
    static constexpr qsizetype kBlock = 1 << 20;

    // What the reader says, in the words of the program that reads: the start of the message
    // for bytes that are no text (the reason follows), and for a failed read (the device's
    // error follows).
    struct Texts {
        QString notText;
        QString readFailed;
    };

    // Reads from in's current position; the device stays open and owned by the caller. A line
    // longer than maxLine bytes is cut there: its beginning is handed over, the rest skipped.
    LineReader(QIODevice& in, qsizetype maxLine, Texts texts);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    Encoding encoding() const { return encoding_; }
    // Why the bytes are not text (or could not be read); empty while they are.
    const QString& error() const { return error_; }
    // Whether error() says the bytes are no text (rather than that they could not be read).
    bool notText() const { return notText_; }
    // The next line; false at the end of the file or at an error.
    bool next(Line& out);
    // Bytes of the file read so far (a block ahead of the lines handed over at most).
    qint64 bytesRead() const { return read_; }

  private:
    bool fill();  // one more block into buf_; false at the end or an error
    bool check(const char* p, qsizetype n);      // 8-bit block
    bool check(const char16_t* p, qsizetype n);  // UTF-16 block
    bool accept(int notText);  // false, with the reason, for a block that is no text
    void decode(const char* p, qsizetype n, QString& out) const;

    QIODevice& in_;
    const qsizetype maxLine_;
    const Texts texts_;
    Encoding encoding_ = Encoding::Utf8;
    bool utf16_ = false;
    std::unique_ptr<QStringDecoder> utf16Decoder_;
    QByteArray buf_;  // 8-bit text (UTF-16 is turned into UTF-8 on arrival)
    qsizetype pos_ = 0;
    bool endOfFile_ = false;
    bool skipping_ = false;  // skipping the rest of a line that was cut
    int number_ = 0;
    qint64 read_ = 0;
    QString error_;
    bool notText_ = false;
};

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates); with cutOk a sequence
// cut by the end of the bytes (the end of a block) counts as well-formed.
bool validUtf8(const char* s, qsizetype n, bool cutOk);

}  // namespace codec
