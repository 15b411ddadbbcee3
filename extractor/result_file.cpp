/*
 * Gathers Windows-1252 text in a buffer and sends it to a QSaveFile or to standard output once 1
 * MiB is waiting, unless output is held. A write error is only remembered; commit writes the rest,
 * reports the error and then cancels the save, so an earlier file stays as it was.
 */
#include "extractor/result_file.h"

#include "extractor/system_error.h"
#include "extractor/text_codec.h"

namespace vintrop {

bool ResultFile::open(const QString& path) {
    failed_ = false;
    holding_ = false;
    unmappable_ = 0;
    buf_.clear();
    buf_.reserve(kFlushAt + 4096);
    toStdout_ = path == QLatin1String("-");
    if (toStdout_) return stdout_.open(stdout, QIODevice::WriteOnly);
    file_.setFileName(path);
    // Devices such as /dev/stdout cannot be replaced by renaming; write to them directly.
    file_.setDirectWriteFallback(true);
    return file_.open(QIODevice::WriteOnly);
}

void ResultFile::write(QStringView text) {
    appendWindows1252(buf_, text, &unmappable_);
    if (buf_.size() >= kFlushAt && !holding_) flush();
}

void ResultFile::flush() {
    QIODevice& device = toStdout_ ? static_cast<QIODevice&>(stdout_) : file_;
    // After the first failed write nothing more is sent, but the buffer is still emptied.
    if (!buf_.isEmpty() && !failed_ && device.write(buf_) != buf_.size()) failed_ = true;
    buf_.clear();
}

bool ResultFile::commit() {
    holding_ = false;
    flush();
    if (toStdout_) {
        const bool ok = !failed_ && stdout_.flush();
        stdout_.close();
        return ok;
    }
    if (failed_) {
        // cancelWriting makes the following commit drop the temporary file instead of putting it
        // in place.
        file_.cancelWriting();
        file_.commit();
        return false;
    }
    return file_.commit();
}

void ResultFile::discard() {
    buf_.clear();
    if (toStdout_) {
        stdout_.close();
        return;
    }
    file_.cancelWriting();
    file_.commit();
}

QString ResultFile::errorString() const {
    return systemErrorText(toStdout_ ? stdout_.errorString() : file_.errorString());
}

}  // namespace vintrop
