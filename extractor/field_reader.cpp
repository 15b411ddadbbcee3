#include "extractor/field_reader.h"

#include <QStringDecoder>
#include <cstring>

#include "extractor/simd_text.h"
#include "extractor/system_error.h"

namespace vintrop {

namespace {

using simd::findDelimiter;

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
    const QString reason = systemErrorText(file_.errorString());
    return reason.isEmpty() ? what : what + QStringLiteral(": ") + reason;
}

void FieldReader::setBytes(QByteArray bytes) {
    settled_ = true;
    isUtf16_ = false;
    pipeGuess_ = false;
    tooLong_ = false;
    wrong_ = false;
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

bool FieldReader::open(const QString& path, Detection detection) {
    file_.close();
    path_ = path;
    error_.clear();
    failed_ = false;
    tooLong_ = false;
    settled_ = true;
    wrong_ = false;
    pipeGuess_ = false;
    isUtf16_ = false;
    buf_.clear();
    start_ = end_ = 0;
    eof_ = true;
    afterComma_ = false;
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        error_ = describe(QStringLiteral("não foi possível abrir"));
        return false;
    }
    if (file_.isSequential()) return openPipe();
    // First pass: the encoding of the whole file, without keeping it.
    QByteArray head = file_.read(4);
    if (file_.error() != QFileDevice::NoError) {
        error_ = describe(QStringLiteral("erro de leitura"));
        return false;
    }
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        startUtf16(head.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                               : QStringConverter::Utf16BE);
        return openAt(2);
    }
    const bool bom = head.startsWith("\xEF\xBB\xBF");
    if (detection == Detection::WhileReading) {
        encoding_ = TextEncoding::Utf8;
        settled_ = false;
        validator_ = Utf8Validator();
        return openAt(bom ? 3 : 0);
    }
    Utf8Validator validator;
    validator.feed(QByteArrayView(head).sliced(bom ? 3 : 0));
    QByteArray block(256 * 1024, Qt::Uninitialized);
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
    return openAt(bom && encoding_ == TextEncoding::Utf8 ? 3 : 0);
}

void FieldReader::startUtf16(QStringConverter::Encoding encoding) {
    isUtf16_ = true;
    utf16Encoding_ = encoding;
    encoding_ = TextEncoding::Utf8;  // the buffer holds the text as UTF-8
    settled_ = true;
}

bool FieldReader::openPipe() {
    // Whether it begins with a byte-order mark.
    QByteArray head;
    bool ended = false;
    while (head.size() < 3) {
        char c[3];
        const qint64 n = file_.read(c, 3 - head.size());
        if (n < 0) {
            error_ = describe(QStringLiteral("erro de leitura"));
            return false;
        }
        if (n == 0) {
            ended = true;
            break;
        }
        head.append(c, n);
    }
    buf_ = QByteArray(chunk_ + 8, Qt::Uninitialized);
    start_ = end_ = 0;
    eof_ = ended;
    settled_ = true;
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        startUtf16(head.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                               : QStringConverter::Utf16BE);
        utf16_ = QStringDecoder(utf16Encoding_);
        highSurrogate_.clear();
        pending_.clear();
        pendingAt_ = 0;
        decodeUtf16(QByteArrayView(head).sliced(2), ended);
        return true;
    }
    // Its first bytes, up to the sniff size or its end, settle its encoding.
    Utf8Validator validator;
    validator.feed(head);
    buf_.replace(0, head.size(), head);
    end_ = head.size();
    while (!ended && validator.ok() && end_ < sniff_) {
        if (buf_.size() - end_ < chunk_) buf_.resize(end_ + chunk_ + 8);
        const qint64 n = file_.read(buf_.data() + end_, buf_.size() - end_);
        if (n < 0) {
            error_ = describe(QStringLiteral("erro de leitura"));
            return false;
        }
        if (n == 0) {
            ended = true;
            break;
        }
        validator.feed(QByteArrayView(buf_.constData() + end_, n));
        end_ += n;
    }
    eof_ = ended;
    if (!validator.ok()) {
        encoding_ = TextEncoding::Windows1252;
    } else if (ended) {
        encoding_ = validator.finish() ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    } else {
        encoding_ = TextEncoding::Utf8;
        pipeGuess_ = true;
        validator_ = validator;
    }
    if (encoding_ == TextEncoding::Utf8 && head.startsWith("\xEF\xBB\xBF")) start_ = 3;
    return true;
}

void FieldReader::decodeUtf16(QByteArrayView raw, bool last) {
    QString text = highSurrogate_ + utf16_(raw);
    highSurrogate_.clear();
    if (!last && !text.isEmpty() && text.back().isHighSurrogate()) {
        highSurrogate_ = text.back();
        text.chop(1);
    }
    if (pendingAt_ == pending_.size()) {
        pending_ = text.toUtf8();
        pendingAt_ = 0;
    } else {
        pending_ += text.toUtf8();
    }
}

qint64 FieldReader::readUtf16(char* out, qsizetype room) {
    while (pendingAt_ == pending_.size()) {
        if (eof_) return 0;
        raw_.resize(qMax<qsizetype>(2, chunk_));
        const qint64 n = file_.read(raw_.data(), raw_.size());
        if (n < 0) return n;
        decodeUtf16(QByteArrayView(raw_.constData(), n), n == 0);
        if (n == 0 && pendingAt_ == pending_.size()) return 0;
    }
    const qsizetype take = qMin(room, pending_.size() - pendingAt_);
    std::memcpy(out, pending_.constData() + pendingAt_, take);
    pendingAt_ += take;
    return take;
}

bool FieldReader::openAt(qint64 offset) {
    if (!file_.isOpen() && !file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        error_ = describe(QStringLiteral("não foi possível abrir"));
        return false;
    }
    if (!file_.seek(offset)) {
        error_ = describe(QStringLiteral("erro de leitura"));
        return false;
    }
    buf_ = QByteArray(chunk_ + 8, Qt::Uninitialized);
    start_ = end_ = 0;
    eof_ = false;
    afterComma_ = false;
    failed_ = false;
    tooLong_ = false;
    if (isUtf16_) {
        utf16_ = QStringDecoder(utf16Encoding_);
        highSurrogate_.clear();
        pending_.clear();
        pendingAt_ = 0;
    }
    return true;
}

void FieldReader::check(QByteArrayView bytes) {
    if (settled_) return;
    if (bytes.isEmpty() ? !validator_.finish() : !validator_.feed(bytes)) wrong_ = true;
    if (wrong_ || bytes.isEmpty()) settled_ = true;
}

bool FieldReader::settleEncoding() {
    if (settled_) return true;
    const qint64 resumeAt = file_.pos();
    QByteArray block(256 * 1024, Qt::Uninitialized);
    while (!settled_) {
        const qint64 n = file_.read(block.data(), block.size());
        if (n < 0) {
            failed_ = true;
            error_ = describe(QStringLiteral("erro de leitura"));
            return false;
        }
        check(QByteArrayView(block.constData(), n));
    }
    // Reading goes on where it was; the rest has been checked already.
    if (!file_.seek(resumeAt)) {
        failed_ = true;
        error_ = describe(QStringLiteral("erro de leitura"));
        return false;
    }
    return true;
}

bool FieldReader::restartAsWindows1252() {
    encoding_ = TextEncoding::Windows1252;
    settled_ = true;
    wrong_ = false;
    return openAt(0);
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
    const qint64 n = isUtf16_ ? readUtf16(buf_.data() + end_, buf_.size() - end_)
                              : file_.read(buf_.data() + end_, buf_.size() - end_);
    if (n < 0) {
        failed_ = true;
        error_ = describe(QStringLiteral("erro de leitura"));
        eof_ = true;
        return false;
    }
    check(QByteArrayView(buf_.constData() + end_, n));
    if (pipeGuess_ && (n == 0 ? !validator_.finish()
                              : !validator_.feed(QByteArrayView(buf_.constData() + end_, n)))) {
        // A long pipe taken as UTF-8 is not: what follows is read as Windows-1252.
        pipeGuess_ = false;
        encoding_ = TextEncoding::Windows1252;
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
    // The common case first: an unquoted field whose delimiter is already in the buffer.
    if (start_ < end_) {
        const char* base = buf_.constData() + start_;
        const char* end = buf_.constData() + end_;
        const char* p = base;
        while (p < end && isBlank(*p)) ++p;
        if (p < end && *p != '"') {
            const char* hit = simd::findDelimiter(p, end);
            if (hit + 1 < end && hit - p <= kMaxField) {
                field.bytes = QByteArrayView(p, hit - p);
                field.units = countUnits_ ? decodedLength(field.bytes, encoding_) : -1;
                afterComma_ = *hit == ',';
                start_ = (hit - buf_.constData()) + ((*hit == '\r' && hit[1] == '\n') ? 2 : 1);
                return true;
            }
        }
    }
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
    // A field longer than the cap (its delimiter further than that, whatever the buffer holds)
    // is cut, preferably after a blank; the rest is read as the next field.
    const auto cut = [this, &field](qsizetype from) {
        const char* b = buf_.constData() + start_;
        qsizetype at = kMaxField;
        for (qsizetype i = kMaxField; i > kMaxField - 65536; --i)
            if (isBlank(b[i - 1])) {
                at = i;
                break;
            }
        if (at == kMaxField && encoding_ == TextEncoding::Utf8)
            while (at > from + 1 && (static_cast<unsigned char>(b[at]) & 0xC0) == 0x80) --at;
        field.bytes = QByteArrayView(b + from, at - from);
        field.units = countUnits_ ? decodedLength(field.bytes, encoding_) : -1;
        start_ += at;
        return true;
    };

    qsizetype delim;
    if (buf_[start_] != '"') {
        delim = scanTo(0, false);
        if (delim > kMaxField) return refuseLong_ ? refuseField() : cut(0);
        field.bytes = QByteArrayView(buf_.constData() + start_, delim);
    } else {
        const qsizetype close = scanTo(1, true);
        if (close > kMaxField) return refuseLong_ ? refuseField() : cut(1);
        const bool closed = start_ + close < end_ && buf_[start_ + close] == '"';
        if (!closed) {
            // No closing quote on this line: the rest of the line is the field.
            delim = close;
            field.bytes = QByteArrayView(buf_.constData() + start_ + 1, close - 1);
        } else {
            delim = scanTo(close + 1, false);
            if (delim > kMaxField && refuseLong_) return refuseField();
            if (delim > kMaxField) {
                // Cut (between characters); the rest is the next field.
                delim = kMaxField;
                while (encoding_ == TextEncoding::Utf8 && delim > close + 1 &&
                       (static_cast<unsigned char>(buf_[start_ + delim]) & 0xC0) == 0x80)
                    --delim;
            }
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
    field.units = countUnits_ ? decodedLength(field.bytes, encoding_) : -1;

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

bool FieldReader::refuseField() {
    tooLong_ = true;
    failed_ = true;
    eof_ = true;
    error_ = QStringLiteral("há um item com mais de %1 MB, sem vírgula nem fim de linha")
                 .arg(kMaxField >> 20);
    file_.close();
    return false;
}

qsizetype FieldReader::readPart(QByteArray& part, qsizetype limit,
                                const std::function<void()>& pulse) {
    const bool utf8 = encoding_ == TextEncoding::Utf8;
    qsizetype used = 0;
    qsizetype counted = 0;  // bytes of `part` whose characters are in `units`
    qsizetype units = 0;
    qsizetype nextPulse = 65536;
    // After each field: has the part reached its size? A byte is at most one character, so the
    // characters are only counted once the bytes alone could reach the limit.
    const auto full = [&]() {
        if (used >= nextPulse) {
            if (pulse) pulse();
            nextPulse = used + 65536;
        }
        if (!utf8) return used >= limit;
        if (units + (used - counted) < limit) return false;
        units += qsizetype(simd::utf16Length(part.constData() + counted, used - counted));
        counted = used;
        return units >= limit;
    };
    for (;;) {
        // Field text never grows (each delimiter becomes the blank), so the room needed for
        // what is in the buffer is known in advance.
        const qsizetype room = used + (end_ - start_) + 32;
        if (part.size() < room) part.resize(qMax(room, 2 * part.size()));
        // One field at a time: unquoted fields whose delimiter is in the buffer.
        const char* b = buf_.constData();
        const char* end = b + end_;
        char* o = part.data() + used;
        qsizetype f = start_;
        for (;;) {
            const char* p = b + f;
            while (p < end && isBlank(*p)) ++p;
            if (p >= end) break;
            const char* hit;
            if (*p == '"') {
                // A quoted field closed right before its delimiter: the text between the quotes.
                const char* close = findQuoteOrLineEnd(p + 1, end);
                if (close + 2 >= end || *close != '"' || close - p > kMaxField) break;
                hit = close + 1;
                if (*hit != ',' && *hit != '\r' && *hit != '\n') break;
                std::memcpy(o, p + 1, close - p - 1);
                o += close - p - 1;
            } else {
                hit = simd::copyToDelimiter(p, end, o);
                if (hit + 1 >= end || hit - p > kMaxField) break;
                o += hit - p;
            }
            *o++ = ' ';
            afterComma_ = *hit == ',';
            f = (hit - b) + ((*hit == '\r' && hit[1] == '\n') ? 2 : 1);
            used = o - part.data();
            if (full()) {
                start_ = f;
                return used;
            }
        }
        start_ = f;
        // Anything else, one field at a time: quotes, refills, the length cap, the end.
        Field field;
        if (!next(field)) return used;
        const qsizetype n = field.bytes.size();
        if (part.size() < used + n + 32) part.resize(qMax(used + n + 32, 2 * part.size()));
        if (n > 0) std::memcpy(part.data() + used, field.bytes.data(), n);
        part[used + n] = ' ';
        used += n + 1;
        if (full()) return used;
    }
}

}  // namespace vintrop
