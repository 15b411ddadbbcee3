#include "mail/mime.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QTimeZone>

#include "mail/mail_error.h"

namespace mail {

namespace {

constexpr int kLineLimit = 76;

bool printableAscii(const QString& text) {
    for (QChar ch : text)
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7E) return false;
    return true;
}

// The longest prefix of utf8 (from start, at most maxBytes) that does not split a character.
qsizetype utf8Cut(const QByteArray& utf8, qsizetype start, qsizetype maxBytes) {
    qsizetype end = std::min(utf8.size(), start + maxBytes);
    if (end < utf8.size())
        while (end > start && (static_cast<unsigned char>(utf8.at(end)) & 0xC0) == 0x80) --end;
    return end;
}

// Text that may stand in a quoted string of a header.
QByteArray quoted(const QString& text) {
    QByteArray out = "\"";
    for (QChar ch : text) {
        if (ch == u'"' || ch == u'\\') out += '\\';
        out += char(ch.unicode());
    }
    return out + '"';
}

}  // namespace

QString oneLine(const QString& text) {
    QString out = text;
    for (QChar& ch : out)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F || ch == QChar::LineSeparator ||
            ch == QChar::ParagraphSeparator || ch.unicode() == 0x85)
            ch = u' ';
    return out;
}

QByteArray encodeHeaderText(const QString& text, int prefixLength) {
    const QString line = oneLine(text);
    if (printableAscii(line)) return line.toLatin1();
    // Each encoded word holds whole characters; a word carries up to 45 bytes (60 base64
    // characters, 72 with "=?UTF-8?B?" and "?="), and words after the first go on lines of
    // their own, started by a space.
    const QByteArray utf8 = line.toUtf8();
    QByteArray out;
    qsizetype pos = 0;
    int room = kLineLimit - prefixLength - 12;  // "=?UTF-8?B?" + "?="
    bool first = true;
    while (pos < utf8.size()) {
        const qsizetype maxBytes = std::max<qsizetype>(3, (room / 4) * 3);
        qsizetype end = utf8Cut(utf8, pos, maxBytes);
        if (end == pos) end = utf8Cut(utf8, pos, 6);  // one character always fits a word
        if (!first) out += "\r\n ";
        out += "=?UTF-8?B?" + utf8.mid(pos, end - pos).toBase64() + "?=";
        pos = end;
        first = false;
        room = kLineLimit - 1 - 12;
    }
    return out;
}

QByteArray mailboxText(const Mailbox& box) {
    const QString name = oneLine(box.name).trimmed();
    const QByteArray address = "<" + oneLine(box.address).trimmed().toLatin1() + ">";
    if (name.isEmpty()) return address.mid(1, address.size() - 2);
    if (printableAscii(name)) return quoted(name) + " " + address;
    return encodeHeaderText(name, 6) + " " + address;
}

QByteArray rfc5322Date(const QDateTime& when) {
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime local = when.isValid() ? when : QDateTime::fromSecsSinceEpoch(0);
    const int offset = local.offsetFromUtc() / 60;
    const QDate d = local.date();
    const QTime t = local.time();
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    const QString text =
        QLatin1String(days[d.dayOfWeek() - 1]) + QStringLiteral(", ") + QString::number(d.day()) +
        u' ' + QLatin1String(months[d.month() - 1]) + u' ' + QString::number(d.year()) + u' ' +
        two(t.hour()) + u':' + two(t.minute()) + u':' + two(t.second()) + u' ' +
        (offset < 0 ? u'-' : u'+') + two(std::abs(offset) / 60) + two(std::abs(offset) % 60);
    return text.toLatin1();
}

QByteArray quotedPrintable(const QString& text) {
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(u'\r', u'\n');
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(normal.size() * 11 / 10 + 16);
    const QList<QByteArray> lines = normal.toUtf8().split('\n');
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const QByteArray& line = lines.at(l);
        int column = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line.at(i));
            const bool last = i + 1 == line.size();
            char piece[3];
            int pieceSize = 1;
            if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last)) {
                piece[0] = char(c);
            } else {
                piece[0] = '=';
                piece[1] = hex[c >> 4];
                piece[2] = hex[c & 15];
                pieceSize = 3;
            }
            if (column + pieceSize > kLineLimit - 1) {  // room for the "=" of a soft break
                out += "=\r\n";
                column = 0;
            }
            out.append(piece, pieceSize);
            column += pieceSize;
        }
        if (l + 1 < lines.size()) out += "\r\n";
    }
    return out;
}

QByteArray base64Lines(const QByteArray& data) {
    const QByteArray b = data.toBase64();
    QByteArray out;
    out.reserve(b.size() + b.size() / kLineLimit * 2 + 2);
    for (qsizetype i = 0; i < b.size(); i += kLineLimit) out += b.mid(i, kLineLimit) + "\r\n";
    return out;
}

Attachment readAttachment(const QString& path) {
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        throw MailError{QStringLiteral("Não foi possível ler o anexo \"%1\": %2")
                            .arg(path, QFileInfo(path).exists()
                                           ? f.errorString()
                                           : QStringLiteral("o arquivo não existe."))};
    Attachment a;
    a.fileName = QFileInfo(path).fileName();
    a.mimeType = QMimeDatabase().mimeTypeForFile(path).name().toLatin1();
    if (a.mimeType.isEmpty()) a.mimeType = "application/octet-stream";
    a.base64 = base64Lines(f.readAll());
    return a;
}

QByteArray newMessageId(const QString& senderAddress) {
    QString domain = senderAddress.section(u'@', 1).trimmed();
    if (domain.isEmpty() || !printableAscii(domain)) domain = QStringLiteral("telmora.localdomain");
    quint64 r[2];
    QRandomGenerator::global()->fillRange(r, 2);
    return QByteArray::number(r[0], 16) + "." + QByteArray::number(r[1], 16) + "@" +
           domain.toLatin1();
}

QByteArray buildMessage(const Message& m, const Attachment& attachment) {
    QByteArray out;
    out.reserve(1024 + m.body.size() * 2 + attachment.base64.size());
    out += "From: " + mailboxText(m.from) + "\r\n";
    if (m.to.isEmpty()) {
        out += "To: undisclosed-recipients:;\r\n";
    } else {
        out += "To: ";
        for (qsizetype i = 0; i < m.to.size(); ++i) {
            if (i) out += ",\r\n ";
            out += mailboxText(m.to.at(i));
        }
        out += "\r\n";
    }
    out += "Subject: " + encodeHeaderText(m.subject, 9) + "\r\n";
    out += "Date: " + rfc5322Date(m.date) + "\r\n";
    out += "Message-ID: <" + m.messageId + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    const QByteArray text =
        "Content-Type: text/plain; charset=UTF-8\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n";
    if (attachment.empty()) {
        out += text + "\r\n" + quotedPrintable(m.body) + "\r\n";
        return out;
    }
    const QByteArray boundary =
        "=_telmora_" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    out += "--" + boundary + "\r\n" + text + "\r\n" + quotedPrintable(m.body) + "\r\n";
    // The file name in both the old form (encoded word) and RFC 2231's, for every reader.
    const QString name = oneLine(attachment.fileName);
    QByteArray plainName, extName;
    if (printableAscii(name)) {
        plainName = quoted(name);
        extName.clear();
    } else {
        plainName = "\"" + encodeHeaderText(name, 0).replace("\r\n ", "") + "\"";
        extName = name.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
    }
    out += "--" + boundary + "\r\n";
    out += "Content-Type: " + attachment.mimeType + "; name=" + plainName + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment; ";
    out += extName.isEmpty() ? "filename=" + plainName : "filename*=UTF-8''" + extName;
    out += "\r\n\r\n";
    out += attachment.base64;
    out += "--" + boundary + "--\r\n";
    return out;
}

}  // namespace mail
