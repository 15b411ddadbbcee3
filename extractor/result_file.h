#pragma once
// A result file: Windows-1252 text with CR LF line ends, replacing any earlier file only once it
// is complete.
#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

namespace vintrop {

class ResultFile {
  public:
    // "-" is the standard output.
    bool open(const QString& path);
    void write(QStringView text);
    void writeAscii(QByteArrayView bytes) {
        buf_.append(bytes);
        if (buf_.size() >= kFlushAt && !holding_) flush();
    }
    void writeLine(QStringView text) {
        write(text);
        buf_.append("\r\n", 2);
    }
    void writeAsciiLine(QByteArrayView bytes) {
        buf_.append(bytes);
        buf_.append("\r\n", 2);
        if (buf_.size() >= kFlushAt && !holding_) flush();
    }
    // From now on nothing reaches the disk until release(); rollback() forgets everything
    // written since. held() is how much is waiting.
    void hold() {
        flush();
        holding_ = true;
    }
    void rollback() { buf_.clear(); }
    void release() { holding_ = false; }
    qsizetype held() const { return holding_ ? buf_.size() : 0; }

    // Writes what is left and puts the file in place. False on any write error.
    bool commit();
    void discard();
    QString errorString() const;
    // Characters that Windows-1252 cannot hold, written as "?".
    qsizetype unmappable() const { return unmappable_; }

  private:
    static constexpr qsizetype kFlushAt = 1 << 20;
    void flush();

    QSaveFile file_;
    QFile stdout_;
    bool toStdout_ = false;
    QByteArray buf_;
    bool failed_ = false;
    bool holding_ = false;
    qsizetype unmappable_ = 0;
};

}  // namespace vintrop
