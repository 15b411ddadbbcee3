#include "mail/smtp_sender.h"

#include <curl/curl.h>

#include <QElapsedTimer>
#include <QSysInfo>
#include <QUrl>
#include <cstring>
#include <mutex>

#include "mail/mail_error.h"

namespace mail {

namespace {

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A name for EHLO: this machine's, when it is a plain host name.
QByteArray ehloName() {
    const QString host = QSysInfo::machineHostName();
    for (QChar ch : host)
        if (!(ch.isLetterOrNumber() && ch.unicode() < 128) && ch != u'-' && ch != u'.')
            return "localhost";
    return host.isEmpty() ? QByteArray("localhost") : host.toLatin1();
}

}  // namespace

struct SmtpSender::Impl {
    CURL* curl = nullptr;
    Account account;
    QByteArray url, user, password, from;
    std::function<void()> keepAlive;
    QElapsedTimer sinceKeepAlive;
    // The message being uploaded.
    const QByteArray* message = nullptr;
    qsizetype offset = 0;
    // The server's reply being read, and its first refusal (a 4xx or 5xx reply) of this
    // message, for the error message.
    QByteArray reply;
    QByteArray refusal;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    static size_t read(char* buffer, size_t size, size_t count, void* self) {
        auto* d = static_cast<Impl*>(self);
        const qsizetype left = d->message->size() - d->offset;
        const size_t n = std::min<size_t>(size * count, size_t(left));
        std::memcpy(buffer, d->message->constData() + d->offset, n);
        d->offset += qsizetype(n);
        return n;
    }

    static int debug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
        // Only the server's replies are looked at (never what we sent: it holds the password).
        if (type != CURLINFO_HEADER_IN) return 0;
        auto* d = static_cast<Impl*>(self);
        const QByteArray line(data, qsizetype(size));
        d->reply += line;
        // "250-..." goes on, "250 ..." ends the reply.
        if (line.size() >= 4 && line.at(3) == '-') return 0;
        if (d->refusal.isEmpty() && (d->reply.startsWith('4') || d->reply.startsWith('5')))
            d->refusal = d->reply;
        d->reply.clear();
        return 0;
    }

    static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* d = static_cast<Impl*>(self);
        if (d->keepAlive && d->sinceKeepAlive.elapsed() >= 50) {
            d->keepAlive();
            d->sinceKeepAlive.restart();
        }
        return 0;
    }

    QString describe(CURLcode code) const {
        const QString where = QStringLiteral("%1:%2").arg(account.server).arg(account.port);
        QString detail = QString::fromUtf8(errorBuffer).trimmed();
        if (detail.isEmpty()) detail = QString::fromUtf8(curl_easy_strerror(code));
        const QString answer = QString::fromUtf8(refusal).trimmed().replace(QStringLiteral("\r\n"),
                                                                            QStringLiteral("\r"));
        QString text;
        if (code == CURLE_LOGIN_DENIED) {
            text = QStringLiteral("O servidor de e-mail recusou o usuário ou a senha.");
        } else if (!answer.isEmpty()) {
            if (detail.startsWith(QLatin1String("RCPT")))
                text = QStringLiteral("O servidor de e-mail recusou um destinatário.");
            else if (detail.startsWith(QLatin1String("MAIL")))
                text = QStringLiteral("O servidor de e-mail recusou o remetente.");
            else
                text = QStringLiteral("O servidor de e-mail recusou a mensagem.");
        } else {
            switch (code) {
                case CURLE_COULDNT_RESOLVE_HOST:
                    text = QStringLiteral("Servidor de e-mail não encontrado: %1.")
                               .arg(account.server);
                    break;
                case CURLE_COULDNT_CONNECT:
                    text = QStringLiteral("Não foi possível conectar ao servidor de e-mail %1.")
                               .arg(where);
                    break;
                case CURLE_OPERATION_TIMEDOUT:
                    text =
                        QStringLiteral("O servidor de e-mail %1 não respondeu a tempo.").arg(where);
                    break;
                case CURLE_USE_SSL_FAILED:
                    text = QStringLiteral(
                        "O servidor de e-mail não oferece conexão segura (STARTTLS).");
                    break;
                case CURLE_SSL_CONNECT_ERROR:
                case CURLE_PEER_FAILED_VERIFICATION:
                case CURLE_SSL_CACERT_BADFILE:
                    text = QStringLiteral("Falha na conexão segura com o servidor de e-mail %1.")
                               .arg(where);
                    break;
                case CURLE_SEND_ERROR:
                case CURLE_RECV_ERROR:
                case CURLE_GOT_NOTHING:
                    text = QStringLiteral("A conexão com o servidor de e-mail %1 foi interrompida.")
                               .arg(where);
                    break;
                default:
                    text = QStringLiteral("O servidor de e-mail não aceitou a mensagem.");
                    break;
            }
        }
        text += QStringLiteral(" (") + detail + QStringLiteral(")");
        if (!answer.isEmpty()) text += QStringLiteral("\rResposta do servidor: ") + answer;
        return text;
    }
};

SmtpSender::SmtpSender(const Account& account, const QString& password,
                       std::function<void()> keepAlive)
    : d(std::make_unique<Impl>()) {
    globalInit();
    d->account = account;
    d->keepAlive = std::move(keepAlive);
    d->sinceKeepAlive.start();
    d->curl = curl_easy_init();
    if (!d->curl) throw MailError{QStringLiteral("Não foi possível preparar o envio (libcurl).")};
    const QByteArray scheme = account.security == Security::Tls ? "smtps" : "smtp";
    // The path of the address is the name given in EHLO.
    d->url = scheme + "://" + QUrl::toAce(account.server.trimmed()) + ":" +
             QByteArray::number(account.port) + "/" + ehloName();
    d->from = "<" + account.senderEmail.trimmed().toLatin1() + ">";
    CURL* c = d->curl;
    curl_easy_setopt(c, CURLOPT_URL, d->url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, d->errorBuffer);
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     long(account.security == Security::None ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    if (!account.user.isEmpty()) {
        d->user = account.user.toUtf8();
        d->password = password.toUtf8();
        curl_easy_setopt(c, CURLOPT_USERNAME, d->user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, d->password.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, d->from.constData());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &Impl::read);
    curl_easy_setopt(c, CURLOPT_READDATA, d.get());
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // feeds the debug function the server's replies
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &Impl::debug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, d.get());
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Impl::progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, d.get());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that stops answering: under 1 byte/s for a minute ends the message.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TCP_NODELAY, 1L);
}

SmtpSender::~SmtpSender() {
    if (d->curl) curl_easy_cleanup(d->curl);  // says QUIT on the open connection
    // The password leaves memory with the sender.
    d->password.fill('\0');
}

QString SmtpSender::url() const {
    return QString::fromLatin1(d->url);
}

void SmtpSender::send(const QStringList& recipients, const QByteArray& message) {
    curl_slist* list = nullptr;
    QList<QByteArray> keep;
    keep.reserve(recipients.size());
    for (const QString& r : recipients) {
        keep.append("<" + r.trimmed().toLatin1() + ">");
        list = curl_slist_append(list, keep.last().constData());
    }
    curl_easy_setopt(d->curl, CURLOPT_MAIL_RCPT, list);
    curl_easy_setopt(d->curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    d->message = &message;
    d->offset = 0;
    d->errorBuffer[0] = '\0';
    d->reply.clear();
    d->refusal.clear();
    const CURLcode code = curl_easy_perform(d->curl);
    curl_easy_setopt(d->curl, CURLOPT_MAIL_RCPT, nullptr);
    curl_slist_free_all(list);
    d->message = nullptr;
    if (code != CURLE_OK) throw MailError{d->describe(code)};
}

}  // namespace mail
