#pragma once
// Internet messages as they go to an SMTP server: UTF-8 text, headers encoded where they are not
// plain ASCII, one attachment in base64 with its file name, CR LF line ends throughout.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace mail {

struct Mailbox {
    QString name;     // may be empty
    QString address;  // plain ASCII, already checked
};

// An attachment read once for a whole run and encoded once.
struct Attachment {
    QString fileName;     // as shown to the recipient, without folders
    QByteArray mimeType;  // e.g. "application/pdf"
    QByteArray base64;    // the content, base64 in lines of 76 characters with CR LF
    bool empty() const { return fileName.isEmpty(); }
};
// Reads path whole; throws MailError when it cannot.
Attachment readAttachment(const QString& path);

struct Message {
    Mailbox from;
    QList<Mailbox> to;  // the To header; empty gives "undisclosed-recipients:;"
    QString subject;
    QString body;  // plain text; any line break style
    QDateTime date;
    QByteArray messageId;  // without the angle brackets
};

// A new Message-ID for a sender's domain: random, so it is unique without a clock.
QByteArray newMessageId(const QString& senderAddress);

// The whole message: headers, a blank line, the body (and the attachment when given). Bcc
// recipients never appear: they exist only in the envelope.
QByteArray buildMessage(const Message& message, const Attachment& attachment);

// ---- Pieces (also used by the tests) -------------------------------------------------------

// A header value with every line break and control character replaced by a space, so nothing
// typed can start a header of its own.
QString oneLine(const QString& text);
// RFC 2047 encoded words ("=?UTF-8?B?...?=", at most 75 characters each, separated by spaces)
// when text is not printable ASCII or has a word too long for a line; else the text unchanged.
// prefixLength is the length of the header name and ": " before it on the first line.
QByteArray encodeHeaderText(const QString& text, int prefixLength);
// A whole header line ("Name: value", without its line end) folded at its spaces so that no
// line passes 78 characters where a space allows it; every line after the first starts with
// the space it was folded at, which readers keep when they unfold.
QByteArray foldHeader(const QByteArray& line);
// "Name <address>" with the name quoted or encoded as needed.
QByteArray mailboxText(const Mailbox& box);
// RFC 5322 date: "Sat, 12 Dec 2026 22:56:38 -0300", English names whatever the locale.
QByteArray rfc5322Date(const QDateTime& when);
// Quoted-printable of UTF-8 text with CR LF line ends (soft breaks at 76 characters).
QByteArray quotedPrintable(const QString& text);
// Base64 in lines of 76 characters, each ended by CR LF.
QByteArray base64Lines(const QByteArray& data);

}  // namespace mail
