/*
 * Sends one message to many people in two stages. planRun walks the selection once and freezes a
 * RunPlan: the addresses that pass the strict check and, for each person, the text of every
 * placeholder column. MailRun holds that plan with a served state per person. When given a folder,
 * it keeps the run on disk as a plan file plus an append-only log, so pending can resume it after
 * a kill. sendRun takes the unserved people in packets, fills each message, hands it to an Outbox
 * and logs the outcome before going on, retrying some failures after pauses.
 */
#include "mail/bulk_mail.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "db/engine.h"
#include "db/recordset.h"
#include "ground/text_rules/text_rules.h"
#include "mail/mail_error.h"
#include "mail/placeholders.h"
#include "mail/smtp_sender.h"

namespace mail {

bool hasPlaceholders(const Job& job) {
    // True when the subject or the body uses at least one placeholder name.
    return !Template::names(job.subject).isEmpty() || !Template::names(job.body).isEmpty();
}

// ---- Outboxes -------------------------------------------------------------------------------

SmtpOutbox::SmtpOutbox(SmtpSender& sender, const Account& account, const QString& attachmentPath,
                       std::function<QDateTime()> now)
    : sender_(sender), from_{account.senderName, account.senderEmail}, now_(std::move(now)) {
    // Read and encoded once for the whole run.
    if (!attachmentPath.isEmpty()) attachment_ = readAttachment(attachmentPath);
}

void SmtpOutbox::hand(const Outgoing& o, const std::function<void()>& handedOver) {
    Message m;
    m.from = from_;
    // The visible name is used only when the message has a single To address. Otherwise every To
    // address goes without a name.
    if (o.to.size() == 1 && !o.visibleName.isEmpty())
        m.to.append({o.visibleName, o.to.first()});
    else
        for (const QString& a : o.to) m.to.append({QString(), a});
    m.subject = o.subject;
    m.body = o.body;
    // Without a clock, the message date is left null.
    m.date = now_ ? now_() : QDateTime();
    m.messageId = newMessageId(from_.address);
    // handedOver is passed on to the sender. sendRun relies on it to log the packet as Unsure once
    // the message has been handed over.
    sender_.send(o.envelope, buildMessage(m, attachment_), handedOver);
}

void SmtpOutbox::reconnect() {
    sender_.reconnect();
}

ComposerOutbox::ComposerOutbox(QString attachmentPath,
                               std::function<bool(const QString&, const QStringList&)> start)
    : attachmentPath_(std::move(attachmentPath)), start_(std::move(start)) {}

QStringList ComposerOutbox::arguments(const Outgoing& o, const QString& attachmentPath) {
    // xdg-email refuses an option with an empty text: an empty subject or body is left out.
    QStringList args{QStringLiteral("--utf8")};
    // The subject goes through oneLine before being passed.
    if (!o.subject.isEmpty()) args << QStringLiteral("--subject") << oneLine(o.subject);
    if (!o.body.isEmpty()) args << QStringLiteral("--body") << o.body;
    if (!attachmentPath.isEmpty()) args << QStringLiteral("--attach") << attachmentPath;
    // The recipients as one mailto: address, so no address is ever read as an option.
    QString to = QStringLiteral("mailto:") + o.to.join(u',');
    if (!o.bcc.isEmpty()) to += QStringLiteral("?bcc=") + o.bcc.join(u',');
    args << to;
    return args;
}

void ComposerOutbox::hand(const Outgoing& o, const std::function<void()>&) {
    // handedOver is never called here, so sendRun never logs these people as Unsure. A successful
    // start marks them Yes directly.
    if (!start_(QStringLiteral("xdg-email"), arguments(o, attachmentPath_)))
        throw MailError{
            QStringLiteral("Não foi possível abrir o programa de e-mail do sistema (xdg-email).")};
}

// ---- Planning -------------------------------------------------------------------------------

namespace {

// Progress is reported, and cancellation checked, once every 256 people walked, so the check costs
// little on large selections.
constexpr int kObserveEvery = 256;  // people between progress reports while planning

}  // namespace

std::optional<RunPlan> planRun(const db::Recordset& selection, const Job& job,
                               RunObserver& observer, const QDateTime& created) {
    std::unique_ptr<db::Recordset> people = selection.clone();
    const int emailColumn = people->fieldIndex(QStringLiteral("email"));
    // Without an email column no plan can be made. Without a numero column, every person's number
    // is 0.
    if (emailColumn < 0)
        throw MailError{QStringLiteral("A seleção atual não tem a coluna de e-mail.")};
    const int numeroColumn = people->fieldIndex(QStringLiteral("numero"));
    RunPlan plan;
    plan.job = job;
    // A packet size below 1 becomes 1.
    plan.job.packetSize = std::max(1, job.packetSize);
    plan.created = created;
    // The subject's names come first, then those of the body not yet listed, each only once. A
    // name missing from the selection throws before any person is read.
    plan.columns = Template::names(job.subject);
    for (const QString& name : Template::names(job.body))
        if (!plan.columns.contains(name)) plan.columns.append(name);
    QList<int> indexes;
    for (const QString& name : plan.columns) {
        const int index = people->fieldIndex(name);
        if (index < 0)
            throw MailError{QStringLiteral("O campo ||%1|| não existe no cadastro.").arg(name)};
        indexes.append(index);
    }

    const qint64 total = people->recordCount();
    qint64 walked = 0;
    observer.progress(0, total);
    // Moves to the first record unless the set is empty, which is when it is both at bof and at
    // eof.
    if (!people->bof() || !people->eof()) people->moveFirst();
    while (!people->eof()) {
        ++walked;
        const QString email = text_rules::Texto_Campo(people->value(emailColumn)).trimmed();
        // An address that fails the strict check is skipped without a report. walked still counts
        // it, so progress reaches total.
        if (text_rules::Verif_Email_Estrito(email)) {
            Recipient r;
            r.numero = numeroColumn < 0 ? 0 : people->value(numeroColumn).toInt();
            r.email = email;
            r.values.reserve(indexes.size());
            // Values are stored in the order of plan.columns, so the index Template uses for a
            // column is also its index here.
            for (int index : indexes) r.values.append(placeholderText(people->value(index)));
            plan.people.append(std::move(r));
        }
        if (walked % kObserveEvery == 0) {
            observer.progress(walked, total);
            // A cancel gives nullopt, and no partial plan is returned.
            if (observer.cancelRequested()) return std::nullopt;
        }
        people->moveNext();
    }
    observer.progress(walked, total);
    return plan;
}

// ---- The run kept on disk -------------------------------------------------------------------

namespace {

const QString kPlanFile = QStringLiteral("envio_email.plano");
const QString kLogFile = QStringLiteral("envio_email.log");

QByteArray compact(const QJsonValue& v) {
    if (v.isArray()) return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// The first line of the plan file. pessoas records how many recipient lines follow, so readPlan
// can tell a file that was cut short.
QJsonObject jobJson(const RunPlan& p) {
    QJsonObject o;
    o.insert(QStringLiteral("versao"), 1);
    o.insert(QStringLiteral("criado"), p.created.toString(Qt::ISODate));
    o.insert(QStringLiteral("assunto"), p.job.subject);
    o.insert(QStringLiteral("mensagem"), p.job.body);
    o.insert(QStringLiteral("anexo"), p.job.attachmentPath);
    o.insert(QStringLiteral("pacote"), p.job.packetSize);
    o.insert(QStringLiteral("bcc"), p.job.useBcc);
    o.insert(QStringLiteral("email_visivel"), p.job.visibleEmail);
    o.insert(QStringLiteral("nome_visivel"), p.job.visibleName);
    o.insert(QStringLiteral("colunas"), QJsonArray::fromStringList(p.columns));
    o.insert(QStringLiteral("pessoas"), int(p.people.size()));
    return o;
}

// The plan as written by writePlan; nullopt when the file is not whole.
std::optional<RunPlan> readPlan(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
    // A header that is unreadable, or of any other version, rejects the whole file.
    if (o.value(QStringLiteral("versao")).toInt() != 1) return std::nullopt;
    RunPlan p;
    p.created = QDateTime::fromString(o.value(QStringLiteral("criado")).toString(), Qt::ISODate);
    p.job.subject = o.value(QStringLiteral("assunto")).toString();
    p.job.body = o.value(QStringLiteral("mensagem")).toString();
    p.job.attachmentPath = o.value(QStringLiteral("anexo")).toString();
    // The packet size is held at 1 or more, as planRun also ensures.
    p.job.packetSize = std::max(1, o.value(QStringLiteral("pacote")).toInt());
    p.job.useBcc = o.value(QStringLiteral("bcc")).toBool();
    p.job.visibleEmail = o.value(QStringLiteral("email_visivel")).toString();
    p.job.visibleName = o.value(QStringLiteral("nome_visivel")).toString();
    for (const auto& c : o.value(QStringLiteral("colunas")).toArray())
        p.columns.append(c.toString());
    // A missing count reads as -1 and rejects the file.
    const int count = o.value(QStringLiteral("pessoas")).toInt(-1);
    if (count < 0) return std::nullopt;
    p.people.reserve(count);
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        // Every recipient line must end with a newline, so a last line cut short rejects the whole
        // plan.
        if (!line.endsWith('\n')) return std::nullopt;
        const QJsonArray a = QJsonDocument::fromJson(line).array();
        // Each line holds the number, then the e-mail, then the column values in plan order.
        if (a.size() < 2) return std::nullopt;
        Recipient r;
        r.numero = a.at(0).toInt();
        r.email = a.at(1).toString();
        for (qsizetype i = 2; i < a.size(); ++i) r.values.append(a.at(i).toString());
        p.people.append(std::move(r));
    }
    // More or fewer lines than the header counted means the file was not fully written.
    if (p.people.size() != count) return std::nullopt;
    return p;
}

void writePlan(const QString& path, const RunPlan& p) {
    // QSaveFile writes to a temporary file and replaces the target only on commit. A kill
    // mid-write leaves the previous file or none, never half a plan.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw MailError{QStringLiteral("Não foi possível gravar o controle do envio em \"%1\": %2")
                            .arg(path, f.errorString())};
    f.write(compact(jobJson(p)) + '\n');
    for (const Recipient& r : p.people) {
        QJsonArray a{r.numero, r.email};
        for (const QString& v : r.values) a.append(v);
        f.write(compact(a) + '\n');
    }
    if (!f.commit())
        throw MailError{QStringLiteral("Não foi possível gravar o controle do envio em \"%1\": %2")
                            .arg(path, f.errorString())};
}

QByteArray listLine(char kind, const QList<int>& people) {
    QByteArray line(1, kind);
    // For example, kind S with people 3 and 7 gives "S 3 7" followed by a newline.
    for (int p : people) line += ' ' + QByteArray::number(p);
    return line + '\n';
}

}  // namespace

MailRun::MailRun(RunPlan plan, const QString& folder)
    : plan_(std::move(plan)), state_(plan_.people.size(), Served::No), folder_(folder) {
    // With no folder, the run is kept in memory only: no files, and nothing to resume.
    if (folder_.isEmpty()) return;
    QDir().mkpath(folder_);
    // Any earlier plan and log are removed before the new plan is written, so the new log never
    // mixes with lines from another run.
    discard(folder_);
    writePlan(QDir(folder_).filePath(kPlanFile), plan_);
    // The log is opened for appending and readable by its owner alone. Each later mark adds one
    // line to it.
    log_ = ::open(QFile::encodeName(QDir(folder_).filePath(kLogFile)).constData(),
                  O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (log_ < 0)
        throw MailError{
            QStringLiteral("Não foi possível gravar o controle do envio em \"%1\".").arg(folder_)};
}

MailRun::~MailRun() {
    if (log_ >= 0) ::close(log_);
}

std::unique_ptr<MailRun> MailRun::pending(const QString& folder) {
    // No folder or no plan file gives null, which means nothing to resume.
    if (folder.isEmpty()) return nullptr;
    const QDir dir(folder);
    if (!QFile::exists(dir.filePath(kPlanFile))) return nullptr;
    std::optional<RunPlan> plan = readPlan(dir.filePath(kPlanFile));
    if (!plan) {
        // Never half read: a plan that is not whole is set aside and nobody is sent anything
        // from it.
        QFile::remove(dir.filePath(kPlanFile + QStringLiteral(".invalido")));
        QFile::rename(dir.filePath(kPlanFile),
                      dir.filePath(kPlanFile + QStringLiteral(".invalido")));
        return nullptr;
    }
    // Built without a folder, so the constructor neither discards nor rewrites the files being
    // read. The folder is set afterwards.
    std::unique_ptr<MailRun> run(new MailRun(std::move(*plan)));
    run->folder_ = folder;
    QFile log(dir.filePath(kLogFile));
    if (log.open(QIODevice::ReadOnly)) {
        const int n = run->total();
        while (!log.atEnd()) {
            const QByteArray line = log.readLine();
            // Reading stops at the first line without a newline, and nothing after it is used.
            if (!line.endsWith('\n') || line.size() < 2) break;  // a line cut by the kill
            const char kind = line.at(0);
            // A refusal line is "R <index> <reason as a JSON string>". Wrapping the reason in
            // brackets parses it as a one-element array.
            if (kind == 'R') {
                const QByteArray rest = line.mid(2).trimmed();
                const int space = int(rest.indexOf(' '));
                const int p = rest.left(space).toInt();
                // Indexes outside the plan are ignored.
                if (p < 0 || p >= n) continue;
                run->state_[p] = Served::Refused;
                run->reasons_.insert(p, QJsonDocument::fromJson("[" + rest.mid(space + 1) + "]")
                                            .array()
                                            .at(0)
                                            .toString());
                continue;
            }
            // Later lines override earlier ones for the same person: "F 3" followed by "S 3"
            // leaves person 3 as Yes. P, or any other letter, means No.
            const Served s = kind == 'S' ? Served::Yes : kind == 'F' ? Served::Unsure : Served::No;
            for (const QByteArray& word : line.mid(1).trimmed().split(' ')) {
                bool ok = false;
                const int p = word.toInt(&ok);
                if (ok && p >= 0 && p < n) run->state_[p] = s;
            }
        }
    }
    // Reopened for appending, so new marks follow the lines just read. If this open fails, log_
    // stays negative and marks only change memory.
    run->log_ = ::open(QFile::encodeName(dir.filePath(kLogFile)).constData(),
                       O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    return run;
}

void MailRun::discard(const QString& folder) {
    const QDir dir(folder);
    // The plan first: a log without its plan is never read.
    QFile::remove(dir.filePath(kPlanFile));
    QFile::remove(dir.filePath(kLogFile));
}

int MailRun::count(Served s) const {
    return int(std::count(state_.cbegin(), state_.cend(), s));
}

QList<int> MailRun::notServed() const {
    QList<int> out;
    // Ascending indexes of the people still No. Yes, Unsure and Refused people are all left out.
    for (int i = 0; i < state_.size(); ++i)
        if (state_.at(i) == Served::No) out.append(i);
    return out;
}

void MailRun::writeLine(const QByteArray& line) {
    // Without an open log, marks change only the state in memory.
    if (log_ < 0) return;
    // One write per change: a kill leaves the line whole or absent.
    if (::write(log_, line.constData(), size_t(line.size())) != line.size())
        throw MailError{
            QStringLiteral("Não foi possível gravar o controle do envio em \"%1\".").arg(folder_)};
}

void MailRun::mark(const QList<int>& people, Served s) {
    if (people.isEmpty()) return;
    const char kind = s == Served::Yes ? 'S' : s == Served::Unsure ? 'F' : 'P';
    // The line is written before the state changes. If the write throws, memory still matches the
    // log.
    writeLine(listLine(kind, people));
    for (int p : people) state_[p] = s;
}

void MailRun::markRefused(int person, const QString& reason) {
    writeLine("R " + QByteArray::number(person) + ' ' +
              QJsonDocument(QJsonArray{reason}).toJson(QJsonDocument::Compact).mid(1).chopped(1) +
              '\n');
    state_[person] = Served::Refused;
    reasons_.insert(person, reason);
}

void MailRun::finishIfDone() {
    // Yes, Unsure and Refused all count as finished. Once nobody is left No, the run's files are
    // removed, so Unsure people are never resent.
    if (!folder_.isEmpty() && count(Served::No) == 0) {
        if (log_ >= 0) ::close(log_);
        log_ = -1;
        discard(folder_);
    }
}

// ---- Sending --------------------------------------------------------------------------------

RunResult sendRun(MailRun& run, Outbox& outbox, RunObserver& observer, const RunOptions& options) {
    RunResult result;
    const RunPlan& plan = run.plan();
    const Job& job = plan.job;
    try {
        // A placeholder's column is its position in plan.columns, which is also its index in each
        // person's values.
        auto column = [&plan](const QString& name) { return int(plan.columns.indexOf(name)); };
        const Template subject(job.subject, column);
        const Template body(job.body, column);
        const int n = std::max(1, job.packetSize);
        const QString visible = job.visibleEmail.trimmed();
        // Only people still No are sent to. After a resume, those already served or refused count
        // as done from the start.
        const QList<int> todo = run.notServed();
        const qint64 total = run.total();
        qint64 done = total - todo.size();
        qsizetype next = 0;
        QList<int> packet;
        int failures = 0;        // of the message now on its way
        bool quickUsed = false;  // its one new connection without a pause
        QDateTime lastSent;
        observer.progress(done, total);

        // The loop goes on while people remain or while a packet is waiting. A packet survives a
        // failed attempt and is tried again as it is.
        while (next < todo.size() || !packet.isEmpty()) {
            if (packet.isEmpty()) {
                while (packet.size() < n && next < todo.size()) packet.append(todo.at(next++));
                failures = 0;
                quickUsed = false;
            }
            if (observer.cancelRequested()) {
                result.cancelled = true;
                break;
            }
            Outgoing o;
            QStringList addresses;
            for (int p : packet) addresses.append(plan.people.at(p).email);
            if (job.useBcc) {
                // With Bcc, To holds only the visible address, if there is one, and every address
                // of the packet goes in Bcc. The envelope always carries them all.
                if (!visible.isEmpty()) o.to.append(visible);
                o.visibleName = job.visibleName.trimmed();
                o.bcc = addresses;
            } else {
                o.to = addresses;
            }
            o.envelope = o.to + o.bcc;
            // The values of the person who completed the packet.
            const QStringList& row = plan.people.at(packet.last()).values;
            o.subject = subject.fillFrom(row);
            o.body = body.fillFrom(row);
            if (options.perMinute > 0 && lastSent.isValid()) {
                // The interval is rounded up: 7 per minute gives (60000 + 6) / 7 = 8572 ms between
                // messages.
                const qint64 interval = (60000 + options.perMinute - 1) / options.perMinute;
                // Only the part of the interval not already spent since the last message is
                // waited.
                const qint64 waited = lastSent.msecsTo(observer.now());
                if (waited < interval) observer.wait(int(interval - waited));
                if (observer.cancelRequested()) {
                    result.cancelled = true;
                    break;
                }
            }
            bool handed = false;
            std::optional<MailError> unrecorded;
            try {
                // Called from inside the transfer: nothing may be thrown through it.
                outbox.hand(o, [&] {
                    handed = true;
                    try {
                        // Marked Unsure as soon as the message is handed over. After a kill before
                        // the answer, pending leaves these people out of any resend.
                        run.mark(packet, Served::Unsure);
                    } catch (const MailError& e) {
                        unrecorded = e;
                    }
                });
                // A log failure caught inside the callback is thrown here, once the transfer has
                // returned.
                if (unrecorded) throw *unrecorded;
                run.mark(packet, Served::Yes);
                lastSent = observer.now();
                ++result.sent;
                result.served += int(packet.size());
                done += packet.size();
                packet.clear();
                observer.sent(result.sent);
                observer.progress(done, total);
                continue;
            } catch (const MailError& e) {
                // The server answered: it did not take the message, whatever went out.
                if (handed && !e.reply.isEmpty()) run.mark(packet, Served::No);
                if (e.kind == MailError::Kind::Recipient) {
                    // A refused recipient is dropped from the packet and the rest are retried at
                    // once, without counting as a failure of the message.
                    qsizetype at = -1;
                    for (qsizetype i = 0; i < packet.size() && at < 0; ++i)
                        if (plan.people.at(packet.at(i))
                                .email.compare(e.recipient, Qt::CaseInsensitive) == 0)
                            at = i;
                    if (at >= 0) {
                        const int p = packet.takeAt(at);
                        // The server's reply when there is one, otherwise the error's description.
                        const QString reason = e.reply.isEmpty() ? e.description : e.reply;
                        run.markRefused(p, reason);
                        result.refused.append(plan.people.at(p).email + QStringLiteral(": ") +
                                              reason);
                        observer.refused(plan.people.at(p).email, reason);
                        ++done;
                        observer.progress(done, total);
                        continue;  // the others of the packet at once
                    }
                    // The visible recipient of every message: nothing can go.
                    result.error = e.description;
                    break;
                }
                if (e.kind == MailError::Kind::Cancelled) {
                    result.cancelled = true;
                    break;
                }
                // Temporary errors are retried. An unreachable server is retried only once a
                // message of this run has already gone.
                const bool again = e.kind == MailError::Kind::Temporary ||
                                   (e.kind == MailError::Kind::Unreachable && result.sent > 0);
                // The first failure on a connection that carried other messages is most likely
                // its end (the server's limit): a new one at once, once.
                const bool quick = !quickUsed && failures == 0 && e.afterOthers;
                // With 3 retry pauses, a message gets one quick retry (when it applies) plus three
                // paused retries, 5 attempts in all. The next failure stops the run.
                if (!again || (!quick && failures >= options.retryPauses.size())) {
                    result.error = e.description;
                    if (again)
                        result.error = *result.error +
                                       QStringLiteral("\r(%1 tentativas para a mesma mensagem.)")
                                           .arg(failures + (quickUsed ? 2 : 1));
                    break;
                }
                int pause = 0;
                if (quick)
                    quickUsed = true;
                else
                    pause = options.retryPauses.at(failures++);
                observer.retrying(failures + (quickUsed ? 1 : 0),
                                  int(options.retryPauses.size()) + 1, pause, e.description);
                // The connection is renewed before the pause, not after it.
                outbox.reconnect();
                if (pause > 0) observer.wait(pause);
            }
        }
    } catch (const MailError& e) {
        // Errors outside a single attempt, such as a log write or a reconnect, stop the run here.
        result.error = e.description;
    } catch (const UnknownColumn& u) {
        // A placeholder that cannot be resolved while building the templates is reported by its
        // name.
        result.error = QStringLiteral("O campo ||%1|| não existe no cadastro.").arg(u.name);
    }
    for (int p = 0; p < run.total(); ++p)
        if (run.state(p) == Served::Unsure) result.unsure.append(plan.people.at(p).email);
    result.notSent = run.count(Served::No);
    // Errors while cleaning up are swallowed, so the result is still returned.
    try {
        run.finishIfDone();
    } catch (...) {
    }
    return result;
}

RunResult sendToSelection(const db::Recordset& selection, const Job& job, Outbox& outbox,
                          RunObserver& observer, const RunOptions& options) {
    RunResult result;
    try {
        std::optional<RunPlan> plan = planRun(selection, job, observer);
        if (!plan) {
            result.cancelled = true;
            return result;
        }
        // The run is built from the plan alone, with no folder given.
        MailRun run(std::move(*plan));
        return sendRun(run, outbox, observer, options);
    } catch (const MailError& e) {
        result.error = e.description;
    } catch (const db::Error& e) {
        // A database error from walking the selection is reported as its description.
        result.error = e.description();
    }
    return result;
}

}  // namespace mail
