/*
 * Sends ready-made messages over SMTP through libcurl, using one easy handle driven by a multi
 * handle so the send loop can check a cancel flag and its own silence timer between short polls.
 * Impl holds the account's byte strings and the per-message state that the static callbacks share:
 * read streams the message and calls handedOver after its last byte, debug follows the command in
 * progress and records the first 4xx or 5xx reply, and opened and closed track the socket. send
 * resets that state, runs the transfer and then either records the connection use or turns the
 * failure into a MailError through describe. Its connection counters decide when the next message
 * must open a new connection, and they learn a server's limit of messages per connection.
 */
#include "mail/smtp_sender.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <cstring>
#include <mutex>

#include "mail/cancel_flag.h"
#include "mail/mail_error.h"

namespace mail {

namespace {

// curl_global_init has to run before other libcurl use, and only once per process; call_once makes
// that hold however many senders are built.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

constexpr int kPollMs = 100;  // how often a message in flight looks at the cancel flag

// Only ASCII letters, digits, "-" and "." are accepted, and the name may not start or end with a
// dot. "mail.example.com" passes, but "host_1" and "café.net" do not.
bool plainHostName(const QString& name) {
    if (name.isEmpty() || name.startsWith(u'.') || name.endsWith(u'.')) return false;
    for (QChar ch : name)
        if (!(ch.isLetterOrNumber() && ch.unicode() < 128) && ch != u'-' && ch != u'.')
            return false;
    return true;
}

// This machine's full name as the resolver gives it, or an empty text.
QString fullHostName() {
    // Passing one byte less than the buffer keeps a terminating zero even if gethostname truncates
    // the name.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return {};
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    hints.ai_family = AF_UNSPEC;
    addrinfo* found = nullptr;
    // When the resolver cannot help, the bare gethostname result is returned instead.
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return QString::fromLatin1(host);
    const QString name = QString::fromLatin1(found->ai_canonname ? found->ai_canonname : host);
    freeaddrinfo(found);
    return name;
}

// The address this machine speaks from to server:port (a UDP socket is pointed at the server,
// which sends nothing, and asked for its own address).
QString localAddressTowards(const QString& server, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // Host names that are not ASCII are turned into their ACE form before the lookup.
    const QByteArray host = QUrl::toAce(server.trimmed());
    if (getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return {};
    QString out;
    // Each resolved address is tried until one of them yields a local address. Connecting a UDP
    // socket sends no packet, but it fixes the route, so getsockname reports the source address.
    for (addrinfo* a = found; a && out.isEmpty(); a = a->ai_next) {
        const int s = socket(a->ai_family, SOCK_DGRAM, 0);
        if (s < 0) continue;
        sockaddr_storage local{};
        socklen_t size = sizeof local;
        if (::connect(s, a->ai_addr, a->ai_addrlen) == 0 &&
            getsockname(s, reinterpret_cast<sockaddr*>(&local), &size) == 0) {
            char text[INET6_ADDRSTRLEN] = {};
            // The address field is taken from the matching structure for IPv6 or IPv4.
            const void* where =
                local.ss_family == AF_INET6
                    ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(&local)->sin6_addr)
                    : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(&local)->sin_addr);
            if (inet_ntop(local.ss_family, where, text, sizeof text))
                out = QString::fromLatin1(text);
        }
        ::close(s);
    }
    freeaddrinfo(found);
    return out;
}

// Where a command of ours stands in the conversation, for the messages.
enum class Step { None, Greeting, Ehlo, StartTls, Auth, Mail, Rcpt, Data, Quit };

}  // namespace

QByteArray chooseEhloName(const QString& fullName, const QString& localAddress) {
    const QString name = fullName.trimmed().toLower();
    if (plainHostName(name) && name.contains(u'.') && !name.startsWith(QLatin1String("localhost")))
        return name.toLatin1();
    const QString address = localAddress.trimmed();
    if (address.contains(u':')) return "[IPv6:" + address.toLatin1() + "]";
    return "[" + (address.isEmpty() ? QByteArray("127.0.0.1") : address.toLatin1()) + "]";
}

QByteArray ehloNameFor(const QString& server, int port) {
    // The machine's name is looked up once for the program's life.
    static const QString full = fullHostName();
    // The local address is looked up on every call, because it depends on the server and port.
    return chooseEhloName(full, localAddressTowards(server, port));
}

// Implementation state of SmtpSender. Account-wide values are set by the constructor, and the
// per-message fields are reset by send before each transfer.
struct SmtpSender::Impl {
    CURLM* multi = nullptr;
    CURL* curl = nullptr;
    Account account;
    SenderOptions options;
    // Byte forms of the account values, built once in the constructor and handed to libcurl
    // options.
    QByteArray url, ehlo, user, password, from, caPath, certificate;
    // The message being uploaded.
    const QByteArray* message = nullptr;
    qsizetype offset = 0;
    // handed makes sure the handedOver callback runs at most once per message.
    const std::function<void()>* handedOver = nullptr;
    bool handed = false;
    // What the conversation of this message came to: the last command, the recipient of the
    // last RCPT, the reply being read and the first refusal (a 4xx or 5xx reply).
    Step step = Step::None;
    // rcpt is the address of the last RCPT sent. reply gathers the lines of a multi-line reply
    // until its last line.
    QByteArray rcpt;
    QByteArray reply;
    // Only the first refusal of a message is kept, together with the step and recipient it
    // answered, and later replies never replace it.
    QByteArray refusal;
    Step refusalStep = Step::None;
    QByteArray refusalRcpt;
    // The silence timer is what send's stall check measures.
    QElapsedTimer silence;                   // since the last byte either way
    // socket is kept so that send can cut a connection that is stopped mid-way.
    curl_socket_t socket = CURL_SOCKET_BAD;  // the connection's, while open
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Connections: opened so far, messages sent on the open one, the server's limit once seen,
    // and whether the next message must open a new one.
    int connections = 0;
    int onConnection = 0;
    int limit = 0;
    bool fresh = false;

    // Each call copies at most size*count bytes, and it returns 0 once everything is sent, which
    // libcurl reads as the end of the upload. A 100-byte message read into 64-byte buffers gives
    // 64, then 36, then 0.
    static size_t read(char* buffer, size_t size, size_t count, void* self) {
        auto* d = static_cast<Impl*>(self);
        const qsizetype left = d->message->size() - d->offset;
        const size_t n = std::min<size_t>(size * count, size_t(left));
        std::memcpy(buffer, d->message->constData() + d->offset, n);
        d->offset += qsizetype(n);
        if (d->offset == d->message->size() && !d->handed) {
            // The last of the message goes out now, and libcurl's "." after it: from here on
            // the server may take the message.
            d->handed = true;
            if (d->handedOver && *d->handedOver) (*d->handedOver)();
        }
        return n;
    }

    static int debug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
        auto* d = static_cast<Impl*>(self);
        // Any traffic either way restarts the silence timer. libcurl's own informational text does
        // not.
        if (type != CURLINFO_TEXT) d->silence.restart();
        if (type == CURLINFO_HEADER_OUT) {
            // Only the command's name is kept (the lines after AUTH hold the password), and
            // the address of a RCPT.
            const QByteArray line(data, qsizetype(size));
            auto is = [&](const char* verb) { return line.startsWith(verb); };
            // The step is taken from the outgoing command line.
            if (is("EHLO ") || is("HELO "))
                d->step = Step::Ehlo;
            else if (is("STARTTLS"))
                d->step = Step::StartTls;
            else if (is("AUTH "))
                d->step = Step::Auth;
            else if (is("MAIL FROM:"))
                d->step = Step::Mail;
            else if (is("RCPT TO:")) {
                d->step = Step::Rcpt;
                d->rcpt = line.mid(8).trimmed();
                if (d->rcpt.startsWith('<')) d->rcpt = d->rcpt.mid(1, d->rcpt.indexOf('>') - 1);
            } else if (is("DATA\r"))
                d->step = Step::Data;
            else if (is("QUIT"))
                d->step = Step::Quit;
            // Outgoing lines stop here, so they never reach the reply handling below.
            return 0;
        }
        if (type != CURLINFO_HEADER_IN) return 0;
        const QByteArray line(data, qsizetype(size));
        // Every incoming line is added to reply, and the check below decides whether the reply is
        // complete.
        d->reply += line;
        // "250-..." goes on, "250 ..." ends the reply.
        if (line.size() >= 4 && line.at(3) == '-') return 0;
        // For example, "550 no such user" after RCPT TO:<x> becomes the refusal, with refusalStep
        // Rcpt and refusalRcpt "x".
        if (d->refusal.isEmpty() && (d->reply.startsWith('4') || d->reply.startsWith('5'))) {
            d->refusal = d->reply;
            d->refusalStep = d->step;
            d->refusalRcpt = d->rcpt;
        }
        // reply is cleared after each complete reply, so the next one starts empty.
        d->reply.clear();
        return 0;
    }

    // The socket is recorded when libcurl creates it, and returning CURL_SOCKOPT_OK lets the
    // connection go ahead.
    static int opened(void* self, curl_socket_t socket, curlsocktype) {
        static_cast<Impl*>(self)->socket = socket;
        return CURL_SOCKOPT_OK;
    }
    // This callback takes the place of libcurl's own close, so it closes the socket itself. It
    // forgets the recorded socket only when that socket is the one being closed.
    static int closed(void* self, curl_socket_t socket) {
        auto* d = static_cast<Impl*>(self);
        if (d->socket == socket) d->socket = CURL_SOCKET_BAD;
        return ::close(socket);
    }

    QString where() const { return QStringLiteral("%1:%2").arg(account.server).arg(account.port); }

    // The most specific cause wins. A denied login comes first, unless the server's reply was a
    // 4xx. A server refusal comes next, judged by its class and step. Without any reply, the
    // libcurl code decides. The detail prefers libcurl's error buffer over its generic text for
    // the code.
    MailError describe(CURLcode code) const {
        MailError e;
        QString detail = QString::fromUtf8(errorBuffer).trimmed();
        if (detail.isEmpty()) detail = QString::fromUtf8(curl_easy_strerror(code));
        // Multi-line replies have their CR LF line ends turned into CR.
        const QString answer = QString::fromUtf8(refusal).trimmed().replace(QStringLiteral("\r\n"),
                                                                            QStringLiteral("\r"));
        e.reply = answer;
        QString text;
        bool withDetail = true;
        // A denied login that answered with a 4xx falls through to the temporary branch below.
        if (code == CURLE_LOGIN_DENIED && !answer.startsWith(u'4')) {
            text = QStringLiteral("O servidor de e-mail recusou o usuário ou a senha.");
        } else if (!answer.isEmpty()) {
            // A 4xx at any step, the greeting and the login included, is worth another try.
            const bool temporary = answer.startsWith(u'4');
            if (temporary) {
                e.kind = MailError::Kind::Temporary;
                text = QStringLiteral("O servidor de e-mail pediu para tentar mais tarde.");
            } else if (refusalStep == Step::Rcpt) {
                e.kind = MailError::Kind::Recipient;
                e.recipient = QString::fromLatin1(refusalRcpt);
                text = QStringLiteral("O servidor de e-mail recusou o destinatário %1.")
                           .arg(e.recipient);
            } else if (refusalStep == Step::Mail) {
                text = QStringLiteral("O servidor de e-mail recusou o remetente.");
            } else {
                text = QStringLiteral("O servidor de e-mail recusou a mensagem.");
            }
        } else {
            // Only the unreachable, timed-out and interrupted cases set a kind here. All the other
            // codes keep MailError's default kind.
            switch (code) {
                case CURLE_COULDNT_RESOLVE_HOST:
                    e.kind = MailError::Kind::Unreachable;
                    text = QStringLiteral("Servidor de e-mail não encontrado: %1.")
                               .arg(account.server);
                    break;
                case CURLE_COULDNT_CONNECT:
                    e.kind = MailError::Kind::Unreachable;
                    text = QStringLiteral("Não foi possível conectar ao servidor de e-mail %1.")
                               .arg(where());
                    break;
                case CURLE_OPERATION_TIMEDOUT:
                    e.kind = MailError::Kind::Stalled;
                    text = QStringLiteral("O servidor de e-mail %1 não respondeu a tempo.")
                               .arg(where());
                    break;
                case CURLE_USE_SSL_FAILED:
                    text = QStringLiteral(
                        "O servidor de e-mail não oferece conexão segura (STARTTLS).");
                    break;
                case CURLE_PEER_FAILED_VERIFICATION:
                    text = untrustedCertificate();
                    // The certificate text already explains the cause, so libcurl's detail is left
                    // out.
                    withDetail = false;
                    break;
                case CURLE_SSL_CACERT_BADFILE:
                    text = QStringLiteral(
                               "Não foi possível ler o certificado confiável da conta (%1): "
                               "indique um arquivo de certificado no formato PEM em \"Conta de "
                               "e-mail...\".")
                               .arg(account.certificate);
                    withDetail = false;
                    break;
                case CURLE_SSL_CONNECT_ERROR:
                    text = QStringLiteral("Falha na conexão segura com o servidor de e-mail %1.")
                               .arg(where());
                    break;
                case CURLE_SEND_ERROR:
                case CURLE_RECV_ERROR:
                case CURLE_GOT_NOTHING:
                case CURLE_PARTIAL_FILE:
                case CURLE_WEIRD_SERVER_REPLY:
                    e.kind = MailError::Kind::Temporary;
                    text = QStringLiteral("A conexão com o servidor de e-mail %1 foi interrompida.")
                               .arg(where());
                    break;
                default:
                    text = QStringLiteral("O servidor de e-mail não aceitou a mensagem.");
                    break;
            }
        }
        if (withDetail) text += QStringLiteral(" (") + detail + QStringLiteral(")");
        // The server's reply, when there is one, goes on a line of its own after the text.
        if (!answer.isEmpty()) text += QStringLiteral("\rResposta do servidor: ") + answer;
        e.description = text;
        return e;
    }

    // libcurl's verification result is read here. A result of 0, the listed codes, or an error
    // text containing "match" are reported as a certificate for another server. An expired
    // certificate is reported as expired, and any other result as an untrusted issuer.
    QString untrustedCertificate() const {
        long verify = 0;
        curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verify);
        QString why;
        if (verify == 10)  // X509_V_ERR_CERT_HAS_EXPIRED
            why = QStringLiteral("o certificado do servidor expirou.");
        else if (verify == 0 || (verify >= 62 && verify <= 64) ||
                 QByteArray(errorBuffer).contains("match"))  // it names another server
            why = QStringLiteral("o certificado apresentado é de outro servidor, não de %1.")
                      .arg(account.server);
        else
            why = QStringLiteral(
                "quem emitiu o certificado do servidor não está entre as autoridades em que o "
                "sistema confia.");
        return QStringLiteral(
                   "O certificado do servidor de e-mail %1 não é confiável: %2\r\r"
                   "Nada foi enviado por essa conexão. Confira com o administrador do servidor "
                   "(ou com o seu provedor) o nome do servidor e a porta. Se o servidor usa um "
                   "certificado próprio, peça a ele o arquivo do certificado (formato PEM) e "
                   "indique-o em \"Conta de e-mail...\", campo \"Certificado confiável\".")
            .arg(where(), why);
    }
};

SmtpSender::SmtpSender(const Account& account, const QString& password, SenderOptions options)
    : d(std::make_unique<Impl>()) {
    // globalInit must run before curl_easy_init.
    globalInit();
    d->account = account;
    d->options = std::move(options);
    d->curl = curl_easy_init();
    d->multi = curl_multi_init();
    if (!d->curl || !d->multi)
        throw MailError{QStringLiteral("Não foi possível preparar o envio (libcurl).")};
    // With Security::Tls the session is encrypted from the start through smtps. Any other security
    // mode uses smtp, and CURLOPT_USE_SSL decides whether STARTTLS is required.
    const QByteArray scheme = account.security == Security::Tls ? "smtps" : "smtp";
    // An EHLO name given in the options replaces the one looked up from this machine.
    d->ehlo = d->options.ehloName.isEmpty() ? ehloNameFor(account.server, account.port)
                                            : d->options.ehloName;
    // The path of the address is the name given in EHLO (libcurl decodes it).
    d->url = scheme + "://" + QUrl::toAce(account.server.trimmed()) + ":" +
             QByteArray::number(account.port) + "/" + d->ehlo.toPercentEncoding();
    d->from = "<" + account.senderEmail.trimmed().toLatin1() + ">";
    CURL* c = d->curl;
    curl_easy_setopt(c, CURLOPT_URL, d->url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, d->errorBuffer);
    // CURLUSESSL_ALL makes libcurl fail with CURLE_USE_SSL_FAILED when the server offers no
    // STARTTLS, a case that describe reports.
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     long(account.security == Security::None ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    if (!account.certificate.trimmed().isEmpty()) {
        // The account's certificate besides the system's store, never instead of it.
        char* systemPath = nullptr;
        curl_easy_getinfo(c, CURLINFO_CAPATH, &systemPath);
        // When libcurl reports no default directory, /etc/ssl/certs is used, so the system store
        // is still searched alongside the account's file.
        d->caPath = systemPath ? QByteArray(systemPath) : QByteArray("/etc/ssl/certs");
        d->certificate = QFile::encodeName(account.certificate.trimmed());
        curl_easy_setopt(c, CURLOPT_CAINFO, d->certificate.constData());
        curl_easy_setopt(c, CURLOPT_CAPATH, d->caPath.constData());
    }
    // Without a user name no credentials are set, so no login is attempted.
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
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);  // feeds the debug function the conversation
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &Impl::debug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, d.get());
    // The stall time is at least 1 second, and the connect timeout at most 30. A stall time of 60
    // gives a connect timeout of 30 and a response timeout of 65, while 0 gives 1 and 6.
    const long stall = std::max(1, d->options.stallSeconds);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, std::min(30L, stall));
    // Our own watch of the silence decides; these only back it up.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, stall + 5);
    // NOSIGNAL keeps libcurl from using signals, which matters when it runs outside the main
    // thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TCP_NODELAY, 1L);
    // With at most one cached connection, a reused connection is always the one counted by
    // onConnection.
    curl_easy_setopt(c, CURLOPT_MAXCONNECTS, 1L);
    // These callbacks let the sender learn and clear the socket of the current connection.
    curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, &Impl::opened);
    curl_easy_setopt(c, CURLOPT_SOCKOPTDATA, d.get());
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, &Impl::closed);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, d.get());
}

SmtpSender::~SmtpSender() {
    // Says QUIT on a connection still open.
    if (d->multi) curl_multi_cleanup(d->multi);
    if (d->curl) curl_easy_cleanup(d->curl);
    // The password leaves memory with the sender.
    d->password.fill('\0');
}

QString SmtpSender::url() const {
    return QString::fromLatin1(d->url);
}

QByteArray SmtpSender::ehloName() const {
    return d->ehlo;
}

void SmtpSender::reconnect() {
    // Only a mark is set here, and the next send opens a new connection.
    d->fresh = true;
}

int SmtpSender::connectionsOpened() const {
    return d->connections;
}

int SmtpSender::messagesPerConnection() const {
    return d->limit;
}

void SmtpSender::send(const QStringList& recipients, const QByteArray& message,
                      const std::function<void()>& handedOver) {
    // A cancel that was already requested stops the send before any connection is touched.
    if (d->options.cancel && d->options.cancel->requested())
        throw MailError{QStringLiteral("Envio cancelado."), MailError::Kind::Cancelled};
    curl_slist* list = nullptr;
    QList<QByteArray> keep;
    keep.reserve(recipients.size());
    for (const QString& r : recipients) {
        // Each recipient goes to RCPT TO as "<address>".
        keep.append("<" + r.trimmed().toLatin1() + ">");
        list = curl_slist_append(list, keep.last().constData());
    }
    CURL* c = d->curl;
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, list);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    // The last message the server allows on this connection closes it (with QUIT).
    const bool last = d->limit > 0 && d->onConnection + 1 >= d->limit;
    // fresh is set by reconnect, by a failure, by a stop, or after the last message a limited
    // connection allows. For example, with limit 10 and 9 messages already on the connection, last
    // is true and the connection closes after this message.
    curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, long(d->fresh));
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, long(last));
    d->message = &message;
    d->offset = 0;
    d->handedOver = &handedOver;
    d->handed = false;
    d->errorBuffer[0] = '\0';
    // The step starts at Greeting, so a refusal that comes before any command is put down to the
    // greeting.
    d->step = Step::Greeting;
    d->rcpt.clear();
    d->reply.clear();
    d->refusal.clear();
    d->refusalStep = Step::None;
    d->refusalRcpt.clear();
    d->silence.start();

    enum class Stop { No, Cancelled, Stalled } stop = Stop::No;
    const qint64 stallMs = qint64(std::max(1, d->options.stallSeconds)) * 1000;
    CURLcode code = CURLE_OK;
    curl_multi_add_handle(d->multi, c);
    // The transfer runs until libcurl has nothing left running. Between rounds the loop checks the
    // cancel flag and the silence timer, and each poll waits at most kPollMs.
    for (;;) {
        int running = 0;
        curl_multi_perform(d->multi, &running);
        if (!running) break;
        if (d->options.cancel && d->options.cancel->requested()) {
            stop = Stop::Cancelled;
            break;
        }
        if (d->silence.elapsed() >= stallMs) {
            stop = Stop::Stalled;
            break;
        }
        curl_multi_poll(d->multi, nullptr, 0, kPollMs, nullptr);
    }
    if (stop == Stop::No) {
        int left = 0;
        // The result code is read only when the transfer finished by itself. A stopped transfer
        // has no result.
        while (CURLMsg* m = curl_multi_info_read(d->multi, &left))
            if (m->msg == CURLMSG_DONE && m->easy_handle == c) code = m->data.result;
    }
    long connects = 0;
    // NUM_CONNECTS counts the connections this transfer opened, so 0 means the open connection was
    // reused.
    curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &connects);
    if (stop != Stop::No) {
        // Stopped mid-way: the connection is cut here and now. libcurl would otherwise say
        // QUIT on it and wait for an answer that a stalled server never gives.
        if (d->socket != CURL_SOCKET_BAD) ::shutdown(d->socket, SHUT_RDWR);
    }
    // The handle leaves the multi handle, and MAIL_RCPT is cleared, before the recipient list is
    // freed.
    curl_multi_remove_handle(d->multi, c);
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
    curl_slist_free_all(list);
    d->message = nullptr;
    d->handedOver = nullptr;
    // before counts the messages sent earlier on the connection this message used. It is 0 when
    // the message opened a new connection.
    const int before = connects > 0 ? 0 : d->onConnection;  // messages before this one
    if (connects > 0) {
        d->connections += int(connects);
        d->onConnection = 0;
    }

    if (stop == Stop::Cancelled) {
        d->fresh = true;
        throw MailError{QStringLiteral("Envio cancelado."), MailError::Kind::Cancelled};
    }
    if (stop == Stop::Stalled) {
        d->fresh = true;
        throw MailError{QStringLiteral("O servidor de e-mail %1 não respondeu por %2 segundos.")
                            .arg(d->where())
                            .arg(d->options.stallSeconds),
                        MailError::Kind::Stalled};
    }
    if (code == CURLE_OK) {
        // After a success, a new connection is required only when this message was the last one
        // the connection allows.
        d->fresh = last;
        d->onConnection = last ? 0 : d->onConnection + 1;
        return;
    }
    MailError e = d->describe(code);
    // afterOthers marks a failure on a connection that had already carried other messages.
    e.afterOthers = before > 0;
    d->fresh = true;
    d->onConnection = 0;
    // A server that ends a connection used for some messages at the next MAIL limits the
    // messages per connection: later connections are renewed before that.
    const bool endedAtMail = d->refusal.isEmpty()
                                 ? d->step == Step::Mail
                                 : d->refusal.startsWith("421") && d->refusalStep == Step::Mail;
    // A limit is learned only from a temporary failure at MAIL, and it can only get smaller. If 5
    // messages went through and the sixth MAIL gets a 421, limit becomes 5, and later connections
    // close after their fifth message.
    if (e.kind == MailError::Kind::Temporary && before > 0 && endedAtMail &&
        (d->limit == 0 || before < d->limit))
        d->limit = before;
    throw e;
}

}  // namespace mail
