#include "field_reader.h"

#include <QStringDecoder>
#include <cstring>

namespace vintrop {

namespace {

// First comma, CR or LF in [p, end), or end.
const char* findDelimiter(const char* p, const char* end) {
    // Most text has long runs between delimiters; test eight bytes at a time.
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    while (end - p >= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        const quint64 c = w ^ (ones * ',');
        const quint64 r = w ^ (ones * '\r');
        const quint64 n = w ^ (ones * '\n');
        const quint64 zero = ((c - ones) & ~c) | ((r - ones) & ~r) | ((n - ones) & ~n);
        if (zero & highs) break;
        p += 8;
    }
    while (p < end && *p != ',' && *p != '\r' && *p != '\n') ++p;
    return p;
}

const char* findQuoteOrLineEnd(const char* p, const char* end) {
    while (p < end && *p != '"' && *p != '\r' && *p != '\n') ++p;
    return p;
}

}  // namespace

QString trimBlanks(const QString& text) {
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && (text[b] == u' ' || text[b] == u'\t')) ++b;
    while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t')) --e;
    if (b == 0 && e == text.size()) return text;
    return text.mid(b, e - b);
}

FieldReader::FieldReader(qsizetype chunk) : chunk_(chunk) {}

QString FieldReader::describe(const QString& what) const {
    const QString reason = file_.errorString();
    return reason.isEmpty() ? what : what + QStringLiteral(": ") + reason;
}

void FieldReader::setBytes(QByteArray bytes) {
    buf_ = std::move(bytes);
    start_ = 0;
    end_ = buf_.size();
    eof_ = true;
    afterComma_ = false;
    failed_ = false;
    if (buf_.startsWith("\xEF\xBB\xBF")) {
        start_ = 3;
        encoding_ = TextEncoding::Utf8;
    } else if (buf_.startsWith("\xFF\xFE") || buf_.startsWith("\xFE\xFF")) {
        QStringDecoder dec(buf_.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                       : QStringConverter::Utf16BE);
        const QString text = dec(QByteArrayView(buf_).sliced(2));
        buf_ = text.toUtf8();
        end_ = buf_.size();
        encoding_ = TextEncoding::Utf8;
    } else {
        encoding_ = isUtf8(buf_) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    }
}

void FieldReader::openBytes(const QByteArray& bytes) {
    file_.close();
    path_.clear();
    error_.clear();
    setBytes(bytes);
}

bool FieldReader::open(const QString& path) {
    file_.close();
    path_ = path;
    error_.clear();
    failed_ = false;
    buf_.clear();
    start_ = end_ = 0;
    eof_ = true;
    afterComma_ = false;
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        error_ = describe(QStringLiteral("não foi possível abrir"));
        return false;
    }
    const auto readAllChecked = [this](QByteArray& out) {
        out = file_.readAll();
        if (file_.error() != QFileDevice::NoError) {
            error_ = describe(QStringLiteral("erro de leitura"));
            return false;
        }
        return true;
    };
    if (file_.isSequential()) {
        // A pipe cannot be read twice: take it whole.
        QByteArray all;
        if (!readAllChecked(all)) return false;
        file_.close();
        setBytes(std::move(all));
        return true;
    }
    // First pass: the encoding of the whole file, without keeping it.
    QByteArray head = file_.read(4);
    if (file_.error() != QFileDevice::NoError) {
        error_ = describe(QStringLiteral("erro de leitura"));
        return false;
    }
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        QByteArray all;
        if (!file_.seek(0) || !readAllChecked(all)) return false;
        file_.close();
        setBytes(std::move(all));
        return true;
    }
    const bool bom = head.startsWith("\xEF\xBB\xBF");
    Utf8Validator validator;
    validator.feed(QByteArrayView(head).sliced(bom ? 3 : 0));
    QByteArray block(qMax<qsizetype>(chunk_, 64 * 1024), Qt::Uninitialized);
    while (validator.ok()) {
        const qint64 n = file_.read(block.data(), block.size());
        if (n < 0) {
            error_ = describe(QStringLiteral("erro de leitura"));
            return false;
        }
        if (n == 0) break;
        validator.feed(QByteArrayView(block.constData(), n));
    }
    // A byte-order mark in front of text that is not UTF-8 is taken as Windows-1252 text too.
    encoding_ = validator.finish() ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    if (!file_.seek(bom && encoding_ == TextEncoding::Utf8 ? 3 : 0)) {
        error_ = describe(QStringLiteral("erro de leitura"));
        return false;
    }
    buf_ = QByteArray(chunk_ + 8, Qt::Uninitialized);
    eof_ = false;
    return true;
}

bool FieldReader::fill() {
    if (eof_) return false;
    // Drop what is no longer needed, then read behind what is kept.
    if (start_ > 0) {
        std::memmove(buf_.data(), buf_.constData() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    if (buf_.size() - end_ < chunk_) buf_.resize(end_ + chunk_);
    const qint64 n = file_.read(buf_.data() + end_, buf_.size() - end_);
    if (n < 0) {
        failed_ = true;
        error_ = describe(QStringLiteral("erro de leitura"));
        eof_ = true;
        return false;
    }
    if (n == 0) {
        eof_ = true;
        file_.close();
        return false;
    }
    end_ += n;
    return true;
}

bool FieldReader::ensure(qsizetype pos) {
    // `pos` is relative to start_, which fill() may move.
    while (start_ + pos >= end_)
        if (!fill()) return false;
    return true;
}

bool FieldReader::atEnd() {
    if (failed_) return true;
    if (afterComma_) return false;
    return !ensure(0);
}

bool FieldReader::next(Field& field) {
    if (failed_) return false;
    // Blanks in front of the field.
    bool skipped = false;
    for (;;) {
        if (!ensure(0)) {
            if (failed_) return false;
            // A comma at the very end, or a last line of blanks, still gives one empty field.
            if (!afterComma_ && !skipped) return false;
            afterComma_ = false;
            field = Field{};
            return true;
        }
        if (!isBlank(buf_[start_])) break;
        ++start_;
        skipped = true;
    }
    afterComma_ = false;

    // Offset (from start_) of the first delimiter at or after `from`: a comma or line end, or
    // for a quoted field a quote or line end. Past the length cap with no delimiter in sight,
    // or at the end of the data, the offset of what has been scanned.
    const auto scanTo = [this](qsizetype from, bool quoted) -> qsizetype {
        qsizetype pos = from;
        for (;;) {
            const char* base = buf_.constData() + start_;
            const char* end = buf_.constData() + end_;
            const char* hit =
                quoted ? findQuoteOrLineEnd(base + pos, end) : findDelimiter(base + pos, end);
            pos = hit - base;
            if (hit < end || pos > kMaxField) return pos;
            if (!fill()) return end_ - start_;
        }
    };
    const auto isDelimiterAt = [this](qsizetype offset) {
        if (start_ + offset >= end_) return false;
        const char c = buf_[start_ + offset];
        return c == ',' || c == '\r' || c == '\n';
    };

    qsizetype delim;
    if (buf_[start_] != '"') {
        delim = scanTo(0, false);
        if (delim > kMaxField && !isDelimiterAt(delim)) {
            // An over-long run: cut after the last blank near the cap, else at a character
            // boundary; the rest is read as the next field.
            const char* b = buf_.constData() + start_;
            qsizetype cut = kMaxField;
            for (qsizetype i = kMaxField; i > kMaxField - 65536; --i)
                if (isBlank(b[i - 1])) {
                    cut = i;
                    break;
                }
            if (cut == kMaxField && encoding_ == TextEncoding::Utf8)
                while (cut > 1 && (static_cast<unsigned char>(b[cut]) & 0xC0) == 0x80) --cut;
            field.bytes = QByteArrayView(b, cut);
            field.units = decodedLength(field.bytes, encoding_);
            start_ += cut;
            return true;
        }
        field.bytes = QByteArrayView(buf_.constData() + start_, delim);
    } else {
        const qsizetype close = scanTo(1, true);
        const bool closed = start_ + close < end_ && buf_[start_ + close] == '"';
        if (!closed) {
            // No closing quote on this line: the rest of the line is the field.
            delim = close;
            field.bytes = QByteArrayView(buf_.constData() + start_ + 1, close - 1);
        } else {
            delim = scanTo(close + 1, false);
            if (delim == close + 1) {
                field.bytes = QByteArrayView(buf_.constData() + start_ + 1, close - 1);
            } else {
                // Text after the closing quote stays part of the field: nothing is dropped.
                scratch_.clear();
                scratch_.append(buf_.constData() + start_ + 1, close - 1);
                scratch_.append(buf_.constData() + start_ + close + 1, delim - close - 1);
                field.bytes = QByteArrayView(scratch_);
            }
        }
    }
    field.units = decodedLength(field.bytes, encoding_);

    // Consume the delimiter. Only a CR at the very end of the buffer needs more data (to see
    // whether an LF follows), and refilling moves the buffer, so the field is copied out first.
    const qsizetype at = start_ + delim;
    if (at >= end_) {
        start_ = end_;
        return true;
    }
    switch (buf_[at]) {
        case ',':
            start_ = at + 1;
            afterComma_ = true;
            break;
        case '\n':
            start_ = at + 1;
            break;
        case '\r':
            if (at + 1 < end_) {
                start_ = at + (buf_[at + 1] == '\n' ? 2 : 1);
            } else {
                if (field.bytes.data() != scratch_.constData()) {
                    scratch_ = field.bytes.toByteArray();
                    field.bytes = QByteArrayView(scratch_);
                }
                start_ = at + 1;
                if (ensure(0) && buf_[start_] == '\n') ++start_;
            }
            break;
        default:  // cut at the length cap: the rest is the next field
            start_ = at;
            break;
    }
    return true;
}

}  // namespace vintrop
