#include "mail/mime.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QTimeZone>
#include <cstring>

#include "mail/mail_error.h"

namespace mail {

namespace {

constexpr int kLineLimit = 76;
constexpr int kFoldAt = 78;  // the longest header line we write, where a space allows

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

namespace {

// Encoded words, each of whole characters and at most 75 characters long (a word carries up to
// 45 bytes: 60 base64 characters, 72 with "=?UTF-8?B?" and "?="), separated by spaces where the
// header may be folded; readers drop those spaces.
QByteArray encodedWords(const QString& line, int prefixLength) {
    const QByteArray utf8 = line.toUtf8();
    QByteArray out;
    qsizetype pos = 0;
    int room = kLineLimit - std::max(0, prefixLength) - 12;  // "=?UTF-8?B?" + "?="
    bool first = true;
    while (pos < utf8.size()) {
        const qsizetype maxBytes = std::max<qsizetype>(3, (room / 4) * 3);
        qsizetype end = utf8Cut(utf8, pos, maxBytes);
        if (end == pos) end = utf8Cut(utf8, pos, 6);  // one character always fits a word
        if (!first) out += ' ';
        out += "=?UTF-8?B?" + utf8.mid(pos, end - pos).toBase64() + "?=";
        pos = end;
        first = false;
        room = kLineLimit - 1 - 12;
    }
    return out;
}

}  // namespace

QByteArray encodeHeaderText(const QString& text, int prefixLength) {
    const QString line = oneLine(text);
    // Plain ASCII stays as it is when every word can stand on a line of its own; the folding
    // of the whole header then breaks it at its spaces.
    if (printableAscii(line)) {
        bool fits = true;
        int column = prefixLength;
        for (const QString& word : line.split(u' ')) {
            if (column + word.size() > kFoldAt) fits = false;
            column = 1;
        }
        if (fits) return line.toLatin1();
    }
    return encodedWords(line, prefixLength);
}

QByteArray foldHeader(const QByteArray& line) {
    QByteArray out;
    out.reserve(line.size() + line.size() / 30 + 2);
    int column = 0;
    qsizetype pos = 0;
    while (pos < line.size()) {
        // The next piece: from this space (or the start) to the next one.
        qsizetype end = line.indexOf(' ', pos + 1);
        if (end < 0) end = line.size();
        const QByteArray piece = line.mid(pos, end - pos);
        // Never a line of spaces alone.
        const bool blank = piece.trimmed().isEmpty();
        // A piece too long for any line stays where it is: folding would not shorten it.
        if (column > 0 && piece.startsWith(' ') && !blank && column + piece.size() > kFoldAt &&
            piece.size() <= kFoldAt) {
            out += "\r\n";
            column = 0;
        }
        out += piece;
        column += int(piece.size());
        pos = end;
    }
    return out;
}

namespace {

// A character that may stand in an atom of a phrase (RFC 5322's atext).
bool atomChar(QChar ch) {
    return ch.unicode() < 128 &&
           (ch.isLetterOrNumber() ||
            QByteArrayView("!#$%&'*+-/=?^_`{|}~").contains(char(ch.unicode())));
}

// A display name as a phrase: plain words stay as they are, and each run of words that need
// encoding (accents, signs) becomes encoded words, with the spaces inside the run encoded too.
// Readers drop the space between two encoded words but keep the one between an encoded word
// and a plain one, so splitting at the plain words reads the same everywhere.
QByteArray encodePhrase(const QString& name) {
    QList<QByteArray> pieces;
    QString run;  // words that need encoding, with their spaces
    for (const QString& w : name.split(u' ')) {
        const bool plain =
            !w.isEmpty() && w.size() < 70 && std::all_of(w.cbegin(), w.cend(), atomChar);
        if (!plain) {
            run += run.isEmpty() ? w : QStringLiteral(" ") + w;
            continue;
        }
        if (!run.isEmpty()) pieces.append(encodedWords(run, 0));
        run.clear();
        pieces.append(w.toLatin1());
    }
    if (!run.isEmpty()) pieces.append(encodedWords(run, 0));
    return pieces.join(' ');
}

}  // namespace

QByteArray mailboxText(const Mailbox& box) {
    const QString name = oneLine(box.name).trimmed();
    const QByteArray address = "<" + oneLine(box.address).trimmed().toLatin1() + ">";
    if (name.isEmpty()) return address.mid(1, address.size() - 2);
    // A name with a word too long for a line goes as encoded words, which fold anywhere.
    if (printableAscii(name) && encodeHeaderText(name, 7) == name.toLatin1())
        return quoted(name) + " " + address;
    return encodePhrase(name) + " " + address;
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

namespace {

// A parameter of a MIME header (name="value"), as RFC 2231 continuations when the value is not
// plain ASCII or would not fit a line: each piece short enough for a folded line of its own.
QByteArray parameter(const char* name, const QString& value) {
    const QString v = oneLine(value);
    constexpr int kPiece = 54;
    if (printableAscii(v) && v.size() + qsizetype(std::strlen(name)) + 3 <= kPiece)
        return QByteArray(name) + "=" + quoted(v);
    const QByteArray encoded = v.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
    QByteArray out;
    int n = 0;
    for (qsizetype pos = 0; pos < encoded.size(); ++n) {
        qsizetype end = std::min(encoded.size(), pos + kPiece);
        // A "%XX" is never cut.
        if (end < encoded.size()) {
            if (encoded.at(end - 1) == '%')
                end -= 1;
            else if (end >= 2 && encoded.at(end - 2) == '%')
                end -= 2;
        }
        if (n) out += "; ";
        out += QByteArray(name) + "*" + QByteArray::number(n) + "*=" + (n ? "" : "UTF-8''") +
               encoded.mid(pos, end - pos);
        pos = end;
    }
    return out;
}

}  // namespace

QByteArray buildMessage(const Message& m, const Attachment& attachment) {
    QByteArray out;
    out.reserve(1024 + m.body.size() * 2 + attachment.base64.size());
    auto header = [&out](const QByteArray& line) { out += foldHeader(line) + "\r\n"; };
    header("From: " + mailboxText(m.from));
    if (m.to.isEmpty()) {
        header("To: undisclosed-recipients:;");
    } else {
        QByteArray to = "To: ";
        for (qsizetype i = 0; i < m.to.size(); ++i) {
            if (i) to += ", ";
            to += mailboxText(m.to.at(i));
        }
        header(to);
    }
    header("Subject: " + encodeHeaderText(m.subject, 9));
    header("Date: " + rfc5322Date(m.date));
    header("Message-ID: <" + m.messageId + ">");
    header("MIME-Version: 1.0");
    const QByteArray text =
        "Content-Type: text/plain; charset=UTF-8\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n";
    if (attachment.empty()) {
        out += text + "\r\n" + quotedPrintable(m.body) + "\r\n";
        return out;
    }
    const QByteArray boundary =
        "=_telmora_" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    header("Content-Type: multipart/mixed; boundary=\"" + boundary + "\"");
    out += "\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    out += "--" + boundary + "\r\n" + text + "\r\n" + quotedPrintable(m.body) + "\r\n";
    // The file name in both the old form (encoded words, which older readers take from
    // Content-Type) and RFC 2231's in Content-Disposition, for every reader.
    const QString name = oneLine(attachment.fileName);
    const QByteArray words = encodeHeaderText(name, 7);  // after " name=\""
    const QByteArray oldName =
        printableAscii(name) && words == name.toLatin1() ? quoted(name) : "\"" + words + "\"";
    out += "--" + boundary + "\r\n";
    header("Content-Type: " + attachment.mimeType + "; name=" + oldName);
    header("Content-Transfer-Encoding: base64");
    header("Content-Disposition: attachment; " + parameter("filename", name));
    out += "\r\n";
    out += attachment.base64;
    out += "--" + boundary + "--\r\n";
    return out;
}

}  // namespace mail
