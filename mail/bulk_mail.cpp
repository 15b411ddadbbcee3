#include "mail/bulk_mail.h"

#include <QUrl>

#include "db/engine.h"
#include "db/recordset.h"
#include "ground/text_rules/text_rules.h"
#include "mail/mail_error.h"
#include "mail/placeholders.h"
#include "mail/smtp_sender.h"

namespace mail {

// ---- Outboxes -------------------------------------------------------------------------------

SmtpOutbox::SmtpOutbox(SmtpSender& sender, const Account& account, const QString& attachmentPath,
                       std::function<QDateTime()> now)
    : sender_(sender), from_{account.senderName, account.senderEmail}, now_(std::move(now)) {
    // Read and encoded once for the whole run.
    if (!attachmentPath.isEmpty()) attachment_ = readAttachment(attachmentPath);
}

void SmtpOutbox::hand(const Outgoing& o) {
    Message m;
    m.from = from_;
    if (o.to.size() == 1 && !o.visibleName.isEmpty())
        m.to.append({o.visibleName, o.to.first()});
    else
        for (const QString& a : o.to) m.to.append({QString(), a});
    m.subject = o.subject;
    m.body = o.body;
    m.date = now_ ? now_() : QDateTime();
    m.messageId = newMessageId(from_.address);
    sender_.send(o.envelope, buildMessage(m, attachment_));
}

ComposerOutbox::ComposerOutbox(QString attachmentPath,
                               std::function<bool(const QString&, const QStringList&)> start)
    : attachmentPath_(std::move(attachmentPath)), start_(std::move(start)) {}

QStringList ComposerOutbox::arguments(const Outgoing& o, const QString& attachmentPath) {
    // xdg-email refuses an option with an empty text: an empty subject or body is left out.
    QStringList args{QStringLiteral("--utf8")};
    if (!o.subject.isEmpty()) args << QStringLiteral("--subject") << oneLine(o.subject);
    if (!o.body.isEmpty()) args << QStringLiteral("--body") << o.body;
    if (!attachmentPath.isEmpty()) args << QStringLiteral("--attach") << attachmentPath;
    // The recipients as one mailto: address, so no address is ever read as an option.
    QString to = QStringLiteral("mailto:") + o.to.join(u',');
    if (!o.bcc.isEmpty()) to += QStringLiteral("?bcc=") + o.bcc.join(u',');
    args << to;
    return args;
}

void ComposerOutbox::hand(const Outgoing& o) {
    if (!start_(QStringLiteral("xdg-email"), arguments(o, attachmentPath_)))
        throw MailError{
            QStringLiteral("Não foi possível abrir o programa de e-mail do sistema (xdg-email).")};
}

// ---- The run --------------------------------------------------------------------------------

namespace {

constexpr int kObserveEvery = 256;  // people between progress reports when nothing is sent

}  // namespace

RunResult sendToSelection(const db::Recordset& selection, const Job& job, Outbox& outbox,
                          RunObserver& observer, int perMinute) {
    RunResult result;
    try {
        std::unique_ptr<db::Recordset> people = selection.clone();
        const int emailColumn = people->fieldIndex(QStringLiteral("email"));
        if (emailColumn < 0)
            throw MailError{QStringLiteral("A seleção atual não tem a coluna de e-mail.")};
        std::optional<Template> subject, body;
        try {
            subject.emplace(job.subject, *people);
            body.emplace(job.body, *people);
        } catch (const UnknownColumn& u) {
            throw MailError{QStringLiteral("O campo ||%1|| não existe no cadastro.").arg(u.name)};
        }
        // The columns the texts name, read for each person who joins a packet.
        QStringList subjectValues(subject->columns().size()), bodyValues(body->columns().size());

        const int n = std::max(1, job.packetSize);
        const QString visible = job.visibleEmail.trimmed();
        QStringList packet;
        packet.reserve(std::min(n, 10000));
        QDateTime lastSent;

        // Hands the packet over with the values of the person who last joined it.
        auto handPacket = [&] {
            Outgoing o;
            if (job.useBcc) {
                if (!visible.isEmpty()) o.to.append(visible);
                o.visibleName = job.visibleName.trimmed();
                o.bcc = packet;
            } else {
                o.to = packet;
            }
            o.envelope = o.to + o.bcc;
            o.subject = subject->fill(subjectValues);
            o.body = body->fill(bodyValues);
            if (perMinute > 0 && lastSent.isValid()) {
                const qint64 interval = (60000 + perMinute - 1) / perMinute;
                const qint64 waited = lastSent.msecsTo(observer.now());
                if (waited < interval) observer.wait(int(interval - waited));
                if (observer.cancelRequested()) {
                    result.cancelled = true;
                    return;
                }
            }
            outbox.hand(o);
            lastSent = observer.now();
            ++result.sent;
            packet.clear();
            observer.sent(result.sent);
            if (observer.cancelRequested()) result.cancelled = true;
        };

        const qint64 total = people->recordCount();
        qint64 walked = 0;
        observer.progress(0, total);
        if (!people->bof() || !people->eof()) people->moveFirst();
        while (!people->eof()) {
            ++walked;
            const QString email = text_rules::Texto_Campo(people->value(emailColumn)).trimmed();
            if (text_rules::Verif_Email_Estrito(email)) {
                packet.append(email);
                for (int k = 0; k < subject->columns().size(); ++k)
                    subjectValues[k] = placeholderText(people->value(subject->columns().at(k)));
                for (int k = 0; k < body->columns().size(); ++k)
                    bodyValues[k] = placeholderText(people->value(body->columns().at(k)));
                if (packet.size() >= n) {
                    handPacket();
                    if (result.cancelled) break;
                    observer.progress(walked, total);
                }
            }
            if (walked % kObserveEvery == 0) {
                observer.progress(walked, total);
                if (observer.cancelRequested()) {
                    result.cancelled = true;
                    break;
                }
            }
            people->moveNext();
        }
        // The last, partial packet, filled with the last person who joined it.
        if (!result.cancelled && !packet.isEmpty()) handPacket();
        observer.progress(walked, total);
    } catch (const MailError& e) {
        result.error = e.description;
    } catch (const db::Error& e) {
        result.error = e.description();
    }
    return result;
}

}  // namespace mail
