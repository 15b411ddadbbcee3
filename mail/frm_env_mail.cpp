#include "mail/frm_env_mail.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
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

#include "db/recordset.h"
#include "ground/text_rules/text_rules.h"
#include "mail/frm_conta_email.h"
#include "mail/mail_error.h"
#include "mail/placeholders.h"
#include "mail/smtp_sender.h"
#include "middle/keyring/password_store.h"
#include "middle/theme/theme.h"
#include "middle/ui/ui.h"

namespace mail {

namespace {

const QString kCaption = QStringLiteral("Envio de e-mail");
const QString kDone = QStringLiteral("Enviado (para o seu programa de mensagens)");
const QString kFailed = QStringLiteral("03-Não foi possível enviar.");
// The catalogue entries offered as placeholders: from the registration number to the twelfth
// free field (groups, photos and occurrences are not columns).
constexpr int kPlaceholderEntries = 37;
constexpr int kRepaintMs = 40;

QLabel* buddyLabel(const QString& caption, const char* name, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    return l;
}

}  // namespace

frmEnvMail::frmEnvMail(ui::Ui& ui, PasswordStore& passwords, Sources sources, QWidget* parent)
    : QDialog(parent), ui_(ui), passwords_(passwords), sources_(std::move(sources)) {
    build();
}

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
    for (int i = 0; i < std::min<int>(kPlaceholderEntries, sources_.catalogue.size()); ++i) {
        auto* item = new QListWidgetItem(sources_.catalogue.at(i).label.trimmed(), lstCampos_);
        item->setData(Qt::UserRole, sources_.catalogue.at(i).column);
        item->setToolTip(QStringLiteral("||%1||").arg(sources_.catalogue.at(i).column));
    }

    auto* packetRow = new QHBoxLayout;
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
    connect(chkUsarBcc_, &QCheckBox::toggled, frmDestinatario_, &QWidget::setVisible);
    connect(lstCampos_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { insertPlaceholder(lstCampos_->row(item)); });
    connect(cmdBrowse_, &QPushButton::clicked, this, [this] { browse(); });
    connect(cmdConta_, &QPushButton::clicked, this, [this] { editAccount(); });
    connect(cmdEnviar_, &QPushButton::clicked, this, [this] { enviar(); });
    connect(cmdCancelar_, &QPushButton::clicked, this, [this] { cancel_ = true; });
    connect(cmdVoltar_, &QPushButton::clicked, this, [this] { reject(); });

    // Packets of one: no Bcc to offer, no visible recipient.
    chkUsarBcc_->setVisible(false);
    chkUsarBcc_->setEnabled(false);
    frmDestinatario_->setVisible(false);

    theme::Aplica_Cores(this, lblFromName_, sources_.cores);
    lblFormCaption_->setText(frame::kProductName + QStringLiteral(" - ") + kCaption);
    QPalette white = lblFormCaption_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    lblFormCaption_->setPalette(white);
    showSender();
    resize(760, 520);
}

void frmEnvMail::showSender() {
    const Account a = loadAccount();
    lblRemetente_->setText(a.configured() && !a.senderEmail.isEmpty()
                               ? a.senderText() + QStringLiteral("  (") + a.server +
                                     QStringLiteral(")")
                               : QStringLiteral("(conta de e-mail não configurada)"));
}

void frmEnvMail::packetChanged() {
    const QString text = txtPacote_->text();
    if (text.isEmpty()) return;
    const bool many = packetValue(text) > 1;
    chkUsarBcc_->setVisible(many);
    chkUsarBcc_->setEnabled(many);
    chkUsarBcc_->setChecked(many);
}

void frmEnvMail::insertPlaceholder(int row) {
    QListWidgetItem* item = lstCampos_->item(row);
    if (!item) return;
    QTextCursor cursor = txtMsg_->textCursor();
    cursor.insertText(QStringLiteral("||%1||").arg(item->data(Qt::UserRole).toString()));
    txtMsg_->setTextCursor(cursor);
    txtMsg_->setFocus();
}

void frmEnvMail::browse() {
    ui::FileRequest r;
    r.folder = sources_.dataFolder;
    r.filter = QStringLiteral("*.*|*");
    r.defaultExt = QStringLiteral("*");
    const QString name = ui_.openFileName(r);
    if (!name.isEmpty()) txtAttach_->setText(name);
}

void frmEnvMail::editAccount() {
    frmContaEmail dlg(ui_, passwords_, sources_.cores, this);
    ui_.runModal(dlg);
    showSender();
}

bool frmEnvMail::readyAccount(Account& account, QString& password) {
    account = loadAccount();
    std::optional<QString> known;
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

void frmEnvMail::setRunning(bool on) {
    running_ = on;
    cmdEnviar_->setEnabled(!on);
    cmdCancelar_->setEnabled(on);
    cmdConta_->setEnabled(!on);
    txtPacote_->setReadOnly(on);
    chkUsarBcc_->setEnabled(!on && packetValue(txtPacote_->text()) > 1);
    chkAbrirMens_->setEnabled(!on);
}

void frmEnvMail::enviar() {
    if (running_) return;  // one run at a time
    if (txtPacote_->text().isEmpty() || packetValue(txtPacote_->text()) == 0)
        txtPacote_->setText(QStringLiteral("40"));
    if (!sources_.selection) {
        ui_.message(QStringLiteral("Não há banco de dados aberto."), ui::Buttons::Ok,
                    ui::Icon::Exclamation);
        return;
    }
    Job job;
    job.subject = txtSubject_->text();
    job.body = txtMsg_->toPlainText();
    job.attachmentPath = txtAttach_->text().trimmed();
    job.packetSize = std::max(1, packetValue(txtPacote_->text()));
    job.useBcc = chkUsarBcc_->isChecked() && job.packetSize > 1;
    if (job.useBcc) {
        job.visibleEmail = txtEmailDest_->text().trimmed();
        job.visibleName = txtNomeDest_->text().trimmed();
        if (!job.visibleEmail.isEmpty() && !text_rules::Verif_Email_Estrito(job.visibleEmail)) {
            ui_.message(QStringLiteral("O e-mail do destinatário não é válido."), ui::Buttons::Ok,
                        ui::Icon::Exclamation);
            txtEmailDest_->setFocus();
            return;
        }
    }
    const bool composer = chkAbrirMens_->isChecked();
    Account account;
    QString password;
    if (!composer && !readyAccount(account, password)) return;

    cancel_ = false;
    setRunning(true);
    lblTotal_->setText(QStringLiteral("0"));
    ui_.setBusy(true);
    RunResult result;
    try {
        if (composer) {
            ComposerOutbox outbox(job.attachmentPath,
                                  [this](const QString& program, const QStringList& args) {
                                      return ui_.startProgram(program, args);
                                  });
            result = sendToSelection(*sources_.selection, job, outbox, *this);
        } else {
            SmtpSender sender(account, password, [this] { keepAlive(); });
            SmtpOutbox outbox(sender, account, job.attachmentPath, [this] { return ui_.now(); });
            result = sendToSelection(*sources_.selection, job, outbox, *this, account.perMinute);
        }
    } catch (const MailError& e) {
        result.error = e.description;
    }
    ui_.setBusy(false);
    setRunning(false);
    lblTotal_->setText(QString::number(result.sent));
    const QString count = QStringLiteral("Mensagens enviadas: %1").arg(result.sent);
    if (result.error)
        ui_.message(kFailed + QStringLiteral("\r") + *result.error + QStringLiteral("\r\r") + count,
                    ui::Buttons::Ok, ui::Icon::Exclamation);
    else if (result.cancelled)
        ui_.message(QStringLiteral("Envio cancelado.\r") + count, ui::Buttons::Ok,
                    ui::Icon::Information);
    else
        ui_.message(kDone, ui::Buttons::Ok, ui::Icon::Information);
    if (closeAfterRun_) QDialog::reject();
}

// ---- During a run ---------------------------------------------------------------------------

void frmEnvMail::keepAlive() {
    if (!sinceRepaint_.isValid() || sinceRepaint_.elapsed() >= kRepaintMs) {
        QApplication::processEvents();
        sinceRepaint_.restart();
    }
}

void frmEnvMail::progress(qint64 done, qint64 total) {
    lblProgresso_->setText(QStringLiteral("Pessoa %1 de %2").arg(done).arg(total));
    keepAlive();
}

bool frmEnvMail::cancelRequested() {
    keepAlive();
    return cancel_;
}

void frmEnvMail::sent(int count) {
    lblTotal_->setText(QString::number(count));
    emit sentChanged(count);
}

QDateTime frmEnvMail::now() {
    return ui_.now();
}

void frmEnvMail::wait(int ms) {
    // In short steps, so a cancel does not wait for the whole pause.
    while (ms > 0 && !cancel_) {
        const int step = std::min(ms, 200);
        ui_.pause(step);
        QApplication::processEvents();
        ms -= step;
    }
}

void frmEnvMail::reject() {
    if (running_) {
        // Closing stops the run after the message on its way; the window goes when it ends.
        cancel_ = true;
        closeAfterRun_ = true;
        return;
    }
    QDialog::reject();
}

void frmEnvMail::closeEvent(QCloseEvent* event) {
    if (running_) {
        cancel_ = true;
        closeAfterRun_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace mail
