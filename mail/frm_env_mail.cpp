/*
 * Sends one message, with ||column|| placeholders filled in, to the current selection, either
 * through the desktop's composer or over SMTP on a worker thread. build lays out the form and
 * wires its signals, and enviar drives a run. enviar may first resume an unfinished SMTP run kept
 * in runFolder; otherwise it builds a Job from the form, checks the attachment and placeholder
 * use, gets the account through readyAccount, and then calls sendToSelection for the composer or
 * planRun plus sendOnThread for SMTP. The dialog is itself the RunObserver for work on the
 * window's thread, while ThreadObserver relays the worker's reports as queued calls. running_,
 * cancel_, closeAfterRun_ and sendingCancel_ are shared by the run, the Cancel button and the
 * close paths.
 */
#include "mail/frm_env_mail.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <thread>

#include "db/recordset.h"
#include "ground/text_rules/text_rules.h"
#include "mail/frm_conta_email.h"
#include "mail/mail_error.h"
#include "mail/mime.h"
#include "mail/placeholders.h"
#include "mail/smtp_sender.h"
#include "middle/keyring/password_store.h"
#include "middle/theme/theme.h"
#include "middle/ui/ui.h"

namespace mail {

namespace {

const QString kCaption = QStringLiteral("Envio de e-mail");
const QString kDone = QStringLiteral("Enviado (para o seu programa de mensagens)");
// Prefixes every failure message, both in enviar (unreadable attachment) and in showResult.
const QString kFailed = QStringLiteral("03-Não foi possível enviar.");
// The catalogue entries offered as placeholders: from the registration number to the twelfth
// free field (groups, photos and occurrences are not columns).
constexpr int kPlaceholderEntries = 37;
// keepAlive pumps events at most once per this many milliseconds, so a walk on the window's thread
// stays responsive without repainting on every call.
constexpr int kRepaintMs = 40;

// The label's & mnemonic moves focus to buddy; the label is owned by parent.
QLabel* buddyLabel(const QString& caption, const char* name, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    return l;
}

}  // namespace

// Sources is moved in and build runs at once, so the catalogue and colours must already be filled
// when the dialog is constructed.
frmEnvMail::frmEnvMail(ui::Ui& ui, PasswordStore& passwords, Sources sources, QWidget* parent)
    : QDialog(parent), ui_(ui), passwords_(passwords), sources_(std::move(sources)) {
    build();
}

// Lays out a sender row, two columns (form and fields, stretch 3:2) and a bottom row with the
// counter and the buttons, then connects the signals and shows the stored sender.
void frmEnvMail::build() {
    setObjectName(QStringLiteral("frmEnvMail"));
    setWindowTitle(frame::kProductName + QStringLiteral(" - ") + kCaption);
    auto* root = new QVBoxLayout(this);
    lblFormCaption_ = theme::formCaption(this);
    root->addWidget(lblFormCaption_);

    // The sender: the account messages go through.
    auto* senderRow = new QHBoxLayout;
    lblFromName_ = new QLabel(QStringLiteral("Nome e e-mail do Remetente:"), this);
    lblFromName_->setObjectName(QStringLiteral("lblFromName"));
    lblRemetente_ = new QLabel(this);
    lblRemetente_->setObjectName(QStringLiteral("lblRemetente"));
    lblRemetente_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cmdConta_ = new QPushButton(QStringLiteral("C&onta de e-mail..."), this);
    cmdConta_->setObjectName(QStringLiteral("cmdConta"));
    cmdConta_->setAutoDefault(false);
    senderRow->addWidget(lblFromName_);
    senderRow->addWidget(lblRemetente_, 1);
    senderRow->addWidget(cmdConta_);
    root->addLayout(senderRow);

    auto* columns = new QHBoxLayout;
    root->addLayout(columns, 1);
    auto* left = new QGridLayout;
    columns->addLayout(left, 3);

    txtSubject_ = new QLineEdit(this);
    txtSubject_->setObjectName(QStringLiteral("txtSubject"));
    left->addWidget(buddyLabel(QStringLiteral("&Assunto:"), "lblSubject", txtSubject_, this), 0, 0);
    left->addWidget(txtSubject_, 0, 1, 1, 2);
    txtMsg_ = new QPlainTextEdit(this);
    txtMsg_->setObjectName(QStringLiteral("txtMsg"));
    txtMsg_->setTabChangesFocus(true);
    left->addWidget(buddyLabel(QStringLiteral("&Mensagem:"), "lblMsg", txtMsg_, this), 1, 0,
                    Qt::AlignTop);
    left->addWidget(txtMsg_, 1, 1, 1, 2);
    // The message row takes all the spare height of the left column.
    left->setRowStretch(1, 1);
    txtAttach_ = new QLineEdit(this);
    txtAttach_->setObjectName(QStringLiteral("txtAttach"));
    cmdBrowse_ = new QPushButton(QStringLiteral("..."), this);
    cmdBrowse_->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse_->setToolTip(QStringLiteral("Procurar arquivo"));
    cmdBrowse_->setAccessibleName(QStringLiteral("Procurar arquivo"));
    cmdBrowse_->setAutoDefault(false);
    cmdBrowse_->setMaximumWidth(40);
    left->addWidget(buddyLabel(QStringLiteral("A&nexo"), "lblAttach", txtAttach_, this), 2, 0);
    left->addWidget(txtAttach_, 2, 1);
    left->addWidget(cmdBrowse_, 2, 2);

    auto* right = new QVBoxLayout;
    columns->addLayout(right, 2);
    lstCampos_ = new QListWidget(this);
    lstCampos_->setObjectName(QStringLiteral("lstCampos"));
    right->addWidget(
        buddyLabel(QStringLiteral("Campos &disponíveis:"), "lblCampos", lstCampos_, this));
    right->addWidget(lstCampos_, 1);
    // Offers at most the first kPlaceholderEntries catalogue entries; with 20 entries, all 20 are
    // listed. Each item keeps its column name under Qt::UserRole, which insertPlaceholder reads
    // back.
    for (int i = 0; i < std::min<int>(kPlaceholderEntries, sources_.catalogue.size()); ++i) {
        auto* item = new QListWidgetItem(sources_.catalogue.at(i).label.trimmed(), lstCampos_);
        item->setData(Qt::UserRole, sources_.catalogue.at(i).column);
        item->setToolTip(QStringLiteral("||%1||").arg(sources_.catalogue.at(i).column));
    }

    auto* packetRow = new QHBoxLayout;
    // Starts at packets of one, which matches the hidden Bcc box and recipient group set below.
    txtPacote_ = new QLineEdit(QStringLiteral("1"), this);
    txtPacote_->setObjectName(QStringLiteral("txtPacote"));
    // Digits and one comma, as the box always took; the number is what stands before the comma.
    txtPacote_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,9}(,[0-9]*)?")), txtPacote_));
    txtPacote_->setMaximumWidth(80);
    packetRow->addWidget(
        buddyLabel(QStringLiteral("Número de e-mails &por envio:"), "lblPacote", txtPacote_, this));
    packetRow->addWidget(txtPacote_);
    packetRow->addStretch(1);
    right->addLayout(packetRow);
    chkUsarBcc_ = new QCheckBox(QStringLiteral("Usar Cópia Oculta (Bcc)"), this);
    chkUsarBcc_->setObjectName(QStringLiteral("chkUsarBcc"));
    right->addWidget(chkUsarBcc_);
    frmDestinatario_ = new QGroupBox(this);
    frmDestinatario_->setObjectName(QStringLiteral("frmDestinatário"));
    auto* dest = new QGridLayout(frmDestinatario_);
    txtEmailDest_ = new QLineEdit(frmDestinatario_);
    txtEmailDest_->setObjectName(QStringLiteral("txtEmailDest"));
    txtNomeDest_ = new QLineEdit(frmDestinatario_);
    txtNomeDest_->setObjectName(QStringLiteral("txtNomeDest"));
    dest->addWidget(buddyLabel(QStringLiteral("&E-mail Destinatário:"), "lblEmailDest",
                               txtEmailDest_, frmDestinatario_),
                    0, 0);
    dest->addWidget(txtEmailDest_, 0, 1);
    dest->addWidget(buddyLabel(QStringLiteral("Nome Des&tinatário:"), "lblNomeDest", txtNomeDest_,
                               frmDestinatario_),
                    1, 0);
    dest->addWidget(txtNomeDest_, 1, 1);
    right->addWidget(frmDestinatario_);
    chkAbrirMens_ = new QCheckBox(QStringLiteral("Abrir mensagem ao enviar"), this);
    chkAbrirMens_->setObjectName(QStringLiteral("chkAbrirMens"));
    right->addWidget(chkAbrirMens_);

    auto* bottom = new QHBoxLayout;
    root->addLayout(bottom);
    fraAlterados_ = new QGroupBox(QStringLiteral("Enviados:"), this);
    fraAlterados_->setObjectName(QStringLiteral("fraAlterados"));
    auto* counter = new QHBoxLayout(fraAlterados_);
    lblTotal_ = new QLabel(QStringLiteral("0"), fraAlterados_);
    lblTotal_->setObjectName(QStringLiteral("lblTotal"));
    lblTotal_->setMinimumWidth(80);
    counter->addWidget(lblTotal_);
    bottom->addWidget(fraAlterados_);
    lblProgresso_ = new QLabel(this);
    lblProgresso_->setObjectName(QStringLiteral("lblProgresso"));
    bottom->addWidget(lblProgresso_, 1);
    // Every button is made non-auto-default, so Enter in a line edit does not press one of them.
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    cmdEnviar_ = button("cmdEnviar", QStringLiteral("&Enviar"));
    cmdCancelar_ = button("cmdCancelar", QStringLiteral("&Cancelar Envio"));
    cmdCancelar_->setEnabled(false);
    cmdVoltar_ = button("cmdVoltar", QStringLiteral("&Voltar"));
    cmdVoltar_->setToolTip(QStringLiteral("Voltar para tela principal"));
    bottom->addWidget(cmdEnviar_);
    bottom->addWidget(cmdCancelar_);
    bottom->addWidget(cmdVoltar_);

    connect(txtPacote_, &QLineEdit::textChanged, this, [this] { packetChanged(); });
    // The visible-recipient group follows the Bcc box directly, including when packetChanged
    // checks or unchecks the box.
    connect(chkUsarBcc_, &QCheckBox::toggled, frmDestinatario_, &QWidget::setVisible);
    connect(lstCampos_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { insertPlaceholder(lstCampos_->row(item)); });
    connect(cmdBrowse_, &QPushButton::clicked, this, [this] { browse(); });
    connect(cmdConta_, &QPushButton::clicked, this, [this] { editAccount(); });
    connect(cmdEnviar_, &QPushButton::clicked, this, [this] { enviar(); });
    connect(cmdCancelar_, &QPushButton::clicked, this, [this] { cancelRun(); });
    // Goes through the overridden reject, so a click during a run cancels it instead of closing
    // the window.
    connect(cmdVoltar_, &QPushButton::clicked, this, [this] { reject(); });

    // Packets of one: no Bcc to offer, no visible recipient.
    chkUsarBcc_->setVisible(false);
    chkUsarBcc_->setEnabled(false);
    frmDestinatario_->setVisible(false);

    theme::Aplica_Cores(this, lblFromName_, sources_.cores);
    lblFormCaption_->setText(frame::kProductName + QStringLiteral(" - ") + kCaption);
    // The caption's text is forced to white after the theme's colours have been applied.
    QPalette white = lblFormCaption_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    lblFormCaption_->setPalette(white);
    showSender();
    resize(760, 520);
}

// Shows the sender text and the server only when the account is configured and has a sender
// address. It is called again after each account dialog, so the label follows edits.
void frmEnvMail::showSender() {
    const Account a = loadAccount();
    lblRemetente_->setText(a.configured() && !a.senderEmail.isEmpty()
                               ? a.senderText() + QStringLiteral("  (") + a.server +
                                     QStringLiteral(")")
                               : QStringLiteral("(conta de e-mail não configurada)"));
}

// Empty text is ignored, so the Bcc state holds while the user retypes. A value above one shows,
// enables and checks Bcc, and through the toggled connection shows the recipient group; "5" checks
// it, and "1" hides and unchecks it.
void frmEnvMail::packetChanged() {
    const QString text = txtPacote_->text();
    if (text.isEmpty()) return;
    const bool many = packetValue(text) > 1;
    chkUsarBcc_->setVisible(many);
    chkUsarBcc_->setEnabled(many);
    chkUsarBcc_->setChecked(many);
}

// Inserts ||column|| at the caret, replacing any selected text, then gives focus back to the
// message. A row with no item is ignored.
void frmEnvMail::insertPlaceholder(int row) {
    QListWidgetItem* item = lstCampos_->item(row);
    if (!item) return;
    QTextCursor cursor = txtMsg_->textCursor();
    cursor.insertText(QStringLiteral("||%1||").arg(item->data(Qt::UserRole).toString()));
    txtMsg_->setTextCursor(cursor);
    txtMsg_->setFocus();
}

// Browses all files starting in the data folder. A cancelled dialog gives an empty name, and the
// field is then left as it was.
void frmEnvMail::browse() {
    ui::FileRequest r;
    r.folder = sources_.dataFolder;
    r.filter = QStringLiteral("*.*|*");
    r.defaultExt = QStringLiteral("*");
    const QString name = ui_.openFileName(r);
    if (!name.isEmpty()) txtAttach_->setText(name);
}

// The label is refreshed whether the dialog was accepted or not.
void frmEnvMail::editAccount() {
    frmContaEmail dlg(ui_, passwords_, sources_.cores, this);
    ui_.runModal(dlg);
    showSender();
}

// Returns at once when the account is configured, has a sender address, and either needs no
// password or has one in the store under its key. Otherwise it opens the account dialog and, on
// acceptance, uses the dialog's account and password as given. When no password is needed,
// password is an empty string.
bool frmEnvMail::readyAccount(Account& account, QString& password) {
    account = loadAccount();
    std::optional<QString> known;
    // The store is consulted only for accounts that need a password.
    if (account.configured() && account.needsPassword())
        known = passwords_.find(account.passwordKey());
    if (account.configured() && !account.senderEmail.isEmpty() &&
        (!account.needsPassword() || known)) {
        password = known.value_or(QString());
        return true;
    }
    // The logon: the account dialog; cancelling it ends the run with nothing shown.
    frmContaEmail dlg(ui_, passwords_, sources_.cores, this);
    const bool ok = ui_.runModal(dlg) == QDialog::Accepted;
    showSender();
    if (!ok) return false;
    account = dlg.account();
    password = dlg.password();
    return true;
}

// Cancel is enabled only while running. After a run, Bcc is enabled again only when the packet
// value is above one.
void frmEnvMail::setRunning(bool on) {
    running_ = on;
    cmdEnviar_->setEnabled(!on);
    cmdCancelar_->setEnabled(on);
    cmdConta_->setEnabled(!on);
    txtPacote_->setReadOnly(on);
    chkUsarBcc_->setEnabled(!on && packetValue(txtPacote_->text()) > 1);
    chkAbrirMens_->setEnabled(!on);
}

// Empty when there is no data folder; otherwise the envio_email folder inside it, which
// MailRun::pending and MailRun::discard use.
QString frmEnvMail::runFolder() const {
    if (sources_.dataFolder.isEmpty()) return QString();
    return QDir(sources_.dataFolder).filePath(QStringLiteral("envio_email"));
}

namespace {

// Singular only for exactly one; 3 gives "3 pessoas".
QString people(qint64 n) {
    return n == 1 ? QStringLiteral("1 pessoa") : QStringLiteral("%1 pessoas").arg(n);
}

// At most this many addresses are listed in a closing message; the rest are counted.
constexpr int kListed = 10;

// Each line goes on its own indented line, with any \r inside it turned into a space so one entry
// cannot break the list. With 13 lines, 10 are listed and "... e mais 3" follows.
QString listed(const QStringList& lines) {
    QString out;
    for (int i = 0; i < std::min<int>(kListed, lines.size()); ++i)
        out += QStringLiteral("\r   ") + QString(lines.at(i)).replace(u'\r', u' ');
    if (lines.size() > kListed)
        out += QStringLiteral("\r   ... e mais %1").arg(lines.size() - kListed);
    return out;
}

}  // namespace

// Runs one send from start to finish on the window's thread; the SMTP part waits in a nested event
// loop inside sendOnThread.
void frmEnvMail::enviar() {
    if (running_) return;  // one run at a time
    // An empty or zero packet value becomes 40, so "0" and "" both send 40 people per message.
    if (txtPacote_->text().isEmpty() || packetValue(txtPacote_->text()) == 0)
        txtPacote_->setText(QStringLiteral("40"));
    const bool composer = chkAbrirMens_->isChecked();

    // A run over SMTP that did not reach its end goes on, if the user wants, with the people
    // it has not served yet; it is never sent again to the others.
    std::unique_ptr<MailRun> run;
    // Only SMTP runs are kept and resumed; the composer path never looks for a pending run.
    if (!composer) {
        if (std::unique_ptr<MailRun> left = MailRun::pending(runFolder())) {
            const int missing = int(left->notServed().size());
            // A kept run in which every person has been served is deleted silently.
            if (missing == 0) {
                MailRun::discard(runFolder());
            } else {
                const RunPlan& p = left->plan();
                // With a total of 50 and 12 not served, the question reads "38 de 50 pessoas".
                const int done = left->total() - missing;
                const QString when =
                    p.created.isValid() ? QStringLiteral(", começado em ") +
                                              p.created.toString(QStringLiteral("dd/MM/yyyy hh:mm"))
                                        : QString();
                const ui::Answer a = ui_.message(
                    QStringLiteral(
                        "Um envio anterior não chegou ao fim (assunto \"%1\"%2): %3 de %4 já "
                        "foram atendidas e %5 ainda não receberam a mensagem.\r\r"
                        "Sim: continua esse envio, só com as %5 que faltam (com o assunto, a "
                        "mensagem e o anexo dele).\r"
                        "Não: começa um novo envio, para todas as pessoas da seleção atual.\r"
                        "Cancelar: não envia nada agora.")
                        .arg(oneLine(p.job.subject), when, QString::number(done),
                             people(left->total()), people(missing)),
                    ui::Buttons::YesNoCancel, ui::Icon::Question, QString(), ui::Answer::Yes);
                if (a == ui::Answer::Cancel) return;
                // Yes resumes with the kept run's own plan and job. No deletes it, and a new run
                // is planned from the form.
                if (a == ui::Answer::Yes)
                    run = std::move(left);
                else
                    MailRun::discard(runFolder());
            }
        }
    }

    Job job;
    // When resuming, the form is not read at all: the kept plan carries the subject, body and
    // attachment.
    if (!run) {
        if (!sources_.selection) {
            ui_.message(QStringLiteral("Não há banco de dados aberto."), ui::Buttons::Ok,
                        ui::Icon::Exclamation);
            return;
        }
        job.subject = txtSubject_->text();
        job.body = txtMsg_->toPlainText();
        job.attachmentPath = txtAttach_->text().trimmed();
        // The packet is at least one, whatever packetValue returns.
        job.packetSize = std::max(1, packetValue(txtPacote_->text()));
        job.useBcc = chkUsarBcc_->isChecked() && job.packetSize > 1;
        if (job.useBcc) {
            job.visibleEmail = txtEmailDest_->text().trimmed();
            job.visibleName = txtNomeDest_->text().trimmed();
            // An empty visible address is accepted; only a non-empty one must pass the strict
            // check.
            if (!job.visibleEmail.isEmpty() && !text_rules::Verif_Email_Estrito(job.visibleEmail)) {
                ui_.message(QStringLiteral("O e-mail do destinatário não é válido."),
                            ui::Buttons::Ok, ui::Icon::Exclamation);
                txtEmailDest_->setFocus();
                return;
            }
        }
        // An attachment that cannot be read stops the run before anything is planned or kept.
        if (!job.attachmentPath.isEmpty() && !composer) {
            QFile f(job.attachmentPath);
            if (!QFileInfo(job.attachmentPath).isFile() || !f.open(QIODevice::ReadOnly)) {
                ui_.message(kFailed + QStringLiteral("\rNão foi possível ler o anexo \"%1\".")
                                          .arg(job.attachmentPath),
                            ui::Buttons::Ok, ui::Icon::Exclamation);
                txtAttach_->setFocus();
                return;
            }
        }
        // Everybody of a packet gets the values of one of them: said before anything goes.
        if (job.packetSize > 1 && hasPlaceholders(job)) {
            const ui::Answer a = ui_.message(
                QStringLiteral(
                    "O assunto ou a mensagem tem campos entre || (como ||nome||), e cada envio "
                    "vai para até %1 pessoas juntas: todas as pessoas de um envio recebem os "
                    "valores de uma só delas (a última do grupo), por exemplo o nome dela.\r\r"
                    "Sim: envia uma mensagem para cada pessoa (1 e-mail por envio), cada uma com "
                    "os próprios valores.\r"
                    "Não: envia assim mesmo, até %1 pessoas por mensagem.\r"
                    "Cancelar: não envia nada agora.")
                    .arg(job.packetSize),
                ui::Buttons::YesNoCancel, ui::Icon::Exclamation, QString(), ui::Answer::Yes);
            if (a == ui::Answer::Cancel) return;
            if (a == ui::Answer::Yes) {
                txtPacote_->setText(QStringLiteral("1"));
                job.packetSize = 1;
                job.useBcc = false;
                job.visibleEmail.clear();
                job.visibleName.clear();
            }
        }
    }
    Account account;
    QString password;
    // The composer needs no account, so the account stays default with an empty server, and
    // showResult then uses the generic summary.
    if (!composer && !readyAccount(account, password)) return;

    // A cancel from an earlier run, or one pressed before Enviar, must not stop this run.
    cancel_ = false;
    setRunning(true);
    lblTotal_->setText(QStringLiteral("0"));
    ui_.setBusy(true);
    RunResult result;
    try {
        // The composer run walks the selection on this thread, with the dialog as observer;
        // keepAlive lets the Cancel button be seen meanwhile.
        if (composer) {
            ComposerOutbox outbox(job.attachmentPath,
                                  [this](const QString& program, const QStringList& args) {
                                      return ui_.startProgram(program, args);
                                  });
            result = sendToSelection(*sources_.selection, job, outbox, *this);
        } else {
            if (!run) {
                // The people and their values are read here, where the database lives.
                std::optional<RunPlan> plan = planRun(*sources_.selection, job, *this, ui_.now());
                // When planRun gives no plan, no MailRun is made and the run is reported as
                // cancelled. Otherwise the new run is kept in runFolder.
                if (plan) run = std::make_unique<MailRun>(std::move(*plan), runFolder());
            }
            if (run)
                result = sendOnThread(*run, account, password);
            else
                result.cancelled = true;
        }
    } catch (const MailError& e) {
        result.error = e.description;
        if (run) result.notSent = run->count(Served::No);
    } catch (const db::Error& e) {
        result.error = e.description();
    }
    ui_.setBusy(false);
    setRunning(false);
    // The counter ends on the result's figure, not on the last queued update.
    lblTotal_->setText(QString::number(result.sent));
    if (composer && !result.error && !result.cancelled)
        ui_.message(kDone, ui::Buttons::Ok, ui::Icon::Information);
    else
        showResult(result, account);
    // Set by reject or closeEvent during the run. The window closes only after the result has been
    // shown, and running_ is already false here.
    if (closeAfterRun_) QDialog::reject();
}

// Names the server when the account has one, which is the SMTP path. "(para N pessoas)" is added
// when served differs from sent; 3 messages serving 100 people read "3 (para 100 pessoas)".
void frmEnvMail::showResult(const RunResult& r, const Account& account) {
    QString summary;
    if (!account.server.isEmpty())
        summary = QStringLiteral("Mensagens aceitas pelo servidor de e-mail %1: %2")
                      .arg(account.server)
                      .arg(r.sent);
    else
        summary = QStringLiteral("Mensagens enviadas: %1").arg(r.sent);
    if (r.served != r.sent) summary += QStringLiteral(" (para %1)").arg(people(r.served));
    if (!r.refused.isEmpty())
        summary += QStringLiteral("\rRecusadas pelo servidor, não enviadas: ") +
                   people(r.refused.size()) + listed(r.refused);
    if (!r.unsure.isEmpty())
        summary += QStringLiteral(
                       "\rSem resposta do servidor (a mensagem pode ter chegado e não "
                       "será enviada de novo): ") +
                   people(r.unsure.size()) + listed(r.unsure);
    if (r.notSent > 0)
        summary += QStringLiteral("\rNão enviadas: %1 (clique em Enviar para continuar com elas)")
                       .arg(people(r.notSent));
    // An error shows the Exclamation icon and a cancel shows Information. A finished run shows
    // Exclamation only when some addresses were refused or got no answer.
    if (r.error)
        ui_.message(kFailed + QStringLiteral("\r") + *r.error + QStringLiteral("\r\r") + summary,
                    ui::Buttons::Ok, ui::Icon::Exclamation);
    else if (r.cancelled)
        ui_.message(QStringLiteral("Envio cancelado.\r") + summary, ui::Buttons::Ok,
                    ui::Icon::Information);
    else
        ui_.message(QStringLiteral("Envio concluído.\r") + summary, ui::Buttons::Ok,
                    r.refused.isEmpty() && r.unsure.isEmpty() ? ui::Icon::Information
                                                              : ui::Icon::Exclamation);
}

namespace {

// Hears the run on its own thread and passes what the window shows to the window's thread.
class ThreadObserver : public RunObserver {
  public:
    // progress, sent and retrying post copies of their arguments to the window's thread.
    // cancelRequested, now and wait run directly on the worker's thread.
    ThreadObserver(CancelFlag& cancel, std::function<QDateTime()> clock,
                   std::function<void(std::function<void()>)> post)
        : cancel_(cancel), clock_(std::move(clock)), post_(std::move(post)) {}
    void progress(qint64 done, qint64 total) override {
        // Arguments are copied into the lambda because it runs later, after this call has
        // returned. It also holds this, which is why sendOnThread drops any leftover posted calls
        // before the observer goes away.
        post_([=, this] { onProgress(done, total); });
    }
    bool cancelRequested() override { return cancel_.requested(); }
    void sent(int count) override {
        post_([=, this] { onSent(count); });
    }
    void retrying(int attempt, int maxAttempts, int waitMs, const QString& reason) override {
        post_([=, this] { onRetry(attempt, maxAttempts, waitMs, reason); });
    }
    QDateTime now() override { return clock_(); }
    void wait(int ms) override { cancel_.waitFor(ms); }

    // Set before the worker starts; they run only on the window's thread, through post_.
    std::function<void(qint64, qint64)> onProgress;
    std::function<void(int)> onSent;
    std::function<void(int, int, int, const QString&)> onRetry;

  private:
    CancelFlag& cancel_;
    std::function<QDateTime()> clock_;
    std::function<void(std::function<void()>)> post_;
};

}  // namespace

// Runs the SMTP run on a std::thread while a nested event loop keeps the window answering. All
// locals here outlive the thread, because the thread is joined before the function returns.
RunResult frmEnvMail::sendOnThread(MailRun& run, const Account& account, const QString& password) {
    CancelFlag cancel;
    // A cancel pressed before the thread starts, for example during planRun, carries over to the
    // thread's flag.
    if (cancel_) cancel.request();
    // Lets cancelRun reach the thread's flag; it is cleared again before the flag goes out of
    // scope.
    sendingCancel_ = &cancel;
    QEventLoop loop;
    bool finished = false;
    RunResult result;
    // Everything the thread has to say reaches the window as a queued call.
    auto post = [this](std::function<void()> f) {
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
    };
    // The seam's clock dates the messages; it only reads the time, from any thread.
    ThreadObserver observer(
        cancel, [this] { return ui_.now(); }, post);
    observer.onProgress = [this](qint64 done, qint64 total) {
        lblProgresso_->setText(QStringLiteral("Enviando: %1 de %2 pessoas").arg(done).arg(total));
    };
    observer.onSent = [this](int count) { sent(count); };
    // The reason is not shown. A positive wait is rounded up to whole seconds, so 1500 ms shows "2
    // s" and 1000 ms shows "1 s"; a zero wait shows the reconnecting text.
    observer.onRetry = [this](int attempt, int maxAttempts, int waitMs, const QString&) {
        lblProgresso_->setText(
            waitMs > 0
                ? QStringLiteral("Servidor indisponível; nova tentativa (%1 de %2) em %3 s...")
                      .arg(attempt)
                      .arg(maxAttempts)
                      .arg((waitMs + 999) / 1000)
                : QStringLiteral("Reconectando ao servidor de e-mail..."));
    };
    // Copied so that the thread does not read the member.
    const int stall = stallSeconds_;
    // Captures the locals by reference, which is sound only because of the join below. The sender
    // and the outbox are created and used on the worker's thread alone.
    std::thread worker([&, stall] {
        RunResult r;
        try {
            SenderOptions options;
            options.stallSeconds = stall;
            options.cancel = &cancel;
            SmtpSender sender(account, password, options);
            SmtpOutbox outbox(sender, account, run.plan().job.attachmentPath,
                              [&observer] { return observer.now(); });
            RunOptions how;
            how.perMinute = account.perMinute;
            r = sendRun(run, outbox, observer, how);
        } catch (const MailError& e) {
            r.error = e.description;
            r.notSent = run.count(Served::No);
        }
        // The result travels by copy and is written only on the window's thread, in the same call
        // that ends the wait.
        post([&finished, &result, &loop, r] {
            result = r;
            finished = true;
            loop.quit();
        });
    });
    emit sendingStarted();
    while (!finished) loop.exec();
    // The worker's last act is posting, so this join does not block for long.
    worker.join();
    sendingCancel_ = nullptr;
    // The counter's last queued updates may follow the end: the result has the last word.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    return result;
}

// cancel_ serves walks on the window's thread through cancelRequested. The thread's flag is raised
// too when a threaded run is live.
void frmEnvMail::cancelRun() {
    cancel_ = true;
    if (sendingCancel_) sendingCancel_->request();
}

// ---- During a run ---------------------------------------------------------------------------

void frmEnvMail::keepAlive() {
    // The first call always pumps events, because the timer has not started. With calls at 0, 10
    // and 45 ms, events are processed at 0 and at 45.
    if (!sinceRepaint_.isValid() || sinceRepaint_.elapsed() >= kRepaintMs) {
        QApplication::processEvents();
        sinceRepaint_.restart();
    }
}

void frmEnvMail::progress(qint64 done, qint64 total) {
    // The walk of the selection (and the composer's run), on the window's thread.
    lblProgresso_->setText(QStringLiteral("Pessoa %1 de %2").arg(done).arg(total));
    // Pumping events here keeps the label painted and the Cancel button clickable during the walk.
    keepAlive();
}

bool frmEnvMail::cancelRequested() {
    // Events are pumped first, so a click on Cancel made since the last check is seen in this
    // answer.
    keepAlive();
    return cancel_;
}

// Reached from the worker through onSent as well as directly on the window's thread.
void frmEnvMail::sent(int count) {
    lblTotal_->setText(QString::number(count));
    emit sentChanged(count);
}

// The same clock that planRun and the composer path use to date the run.
QDateTime frmEnvMail::now() {
    return ui_.now();
}

void frmEnvMail::reject() {
    // The run is cancelled and closing is deferred; enviar closes the window once the result has
    // been shown.
    if (running_) {
        // Closing stops the run at once; the window goes when it has ended.
        cancelRun();
        closeAfterRun_ = true;
        return;
    }
    QDialog::reject();
}

void frmEnvMail::closeEvent(QCloseEvent* event) {
    if (running_) {
        cancelRun();
        closeAfterRun_ = true;
        // The event is ignored, so the window stays open until the run has ended.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace mail
