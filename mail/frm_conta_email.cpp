/*
 * A dialog for editing the mail account. The constructor loads the saved account into account_
 * before any widget exists, builds a grid of captioned fields and fills them from it. It also asks
 * the password store for a kept password, which is never shown. accept() builds a new Account from
 * the fields and checks it, stopping at the first bad field. It then saves the account, keeps a
 * newly typed password and replaces account_ and password_, which callers read after the dialog
 * closes.
 */
#include "mail/frm_conta_email.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "ground/text_rules/text_rules.h"
#include "middle/frame/frame.h"
#include "middle/keyring/password_store.h"
#include "middle/theme/theme.h"
#include "middle/ui/ui.h"

namespace mail {

namespace {

// Serves as the window title, the title of every refusal message and the tail of the form caption.
const QString kTitle = QStringLiteral("Conta de e-mail");

}  // namespace

// Adds one captioned line edit to the given grid row and returns it. name must carry a
// three-letter prefix, because the label is named "lbl" plus the rest of name.
QLineEdit* frmContaEmail::field(const char* name, const QString& caption, QGridLayout* grid,
                                int row) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    auto* label = new QLabel(caption, this);
    // For example "txtServidor" gives "lblServidor": mid(3) drops the first three characters.
    label->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(name).mid(3));
    label->setBuddy(edit);
    // Only the first call sets the sample. That is the server's caption, since txtServidor is
    // created first, and theme::Aplica_Cores later takes its colours from it.
    if (!sample_) sample_ = label;
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

frmContaEmail::frmContaEmail(ui::Ui& ui, PasswordStore& passwords, const theme::Cores& cores,
                             QWidget* parent)
    : QDialog(parent), ui_(ui), passwords_(passwords), account_(loadAccount()) {
    setObjectName(QStringLiteral("frmContaEmail"));
    setWindowTitle(kTitle);
    auto* root = new QVBoxLayout(this);
    lblFormCaption_ = theme::formCaption(this);
    root->addWidget(lblFormCaption_);

    auto* grid = new QGridLayout;
    root->addLayout(grid);
    int row = 0;
    txtServidor_ = field("txtServidor", QStringLiteral("&Servidor SMTP:"), grid, row++);
    txtServidor_->setPlaceholderText(QStringLiteral("smtp.exemplo.com.br"));
    txtServidor_->setMinimumWidth(300);
    txtPorta_ = field("txtPorta", QStringLiteral("&Porta:"), grid, row++);
    // The validator still lets the box be empty or partly typed, and toInt turns empty text into
    // 0. That is why accept() checks the range 1 to 65535 again.
    txtPorta_->setValidator(new QIntValidator(1, 65535, txtPorta_));
    cmbSeguranca_ = new QComboBox(this);
    cmbSeguranca_->setObjectName(QStringLiteral("cmbSeguranca"));
    cmbSeguranca_->addItem(QStringLiteral("Nenhuma"), securityText(Security::None));
    cmbSeguranca_->addItem(QStringLiteral("STARTTLS"), securityText(Security::StartTls));
    cmbSeguranca_->addItem(QStringLiteral("TLS"), securityText(Security::Tls));
    auto* lblSeguranca = new QLabel(QStringLiteral("Se&gurança:"), this);
    lblSeguranca->setObjectName(QStringLiteral("lblSeguranca"));
    lblSeguranca->setBuddy(cmbSeguranca_);
    grid->addWidget(lblSeguranca, row, 0);
    grid->addWidget(cmbSeguranca_, row++, 1);
    txtUsuario_ = field("txtUsuario", QStringLiteral("&Usuário:"), grid, row++);
    txtUsuario_->setPlaceholderText(QStringLiteral("vazio: sem autenticação"));
    txtSenha_ = field("txtSenha", QStringLiteral("S&enha:"), grid, row++);
    txtSenha_->setEchoMode(QLineEdit::Password);
    lblChaveiro_ = new QLabel(this);
    lblChaveiro_->setObjectName(QStringLiteral("lblChaveiro"));
    lblChaveiro_->setWordWrap(true);
    grid->addWidget(lblChaveiro_, row++, 1);
    txtRemetenteNome_ =
        field("txtRemetenteNome", QStringLiteral("&Nome do remetente:"), grid, row++);
    txtRemetenteEmail_ =
        field("txtRemetenteEmail", QStringLiteral("E-&mail do remetente:"), grid, row++);
    txtPorMinuto_ = field("txtPorMinuto", QStringLiteral("Mensagens por mi&nuto (0 = sem limite):"),
                          grid, row++);
    // Up to six digits, or nothing at all. accept() reads an empty box as 0, meaning no limit.
    txtPorMinuto_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), this));
    // A server whose certificate the system does not know (its own, or of a private
    // authority): trusted for this account only, the system's store still trusted too.
    txtCertificado_ = new QLineEdit(this);
    txtCertificado_->setObjectName(QStringLiteral("txtCertificado"));
    txtCertificado_->setPlaceholderText(QStringLiteral("vazio: só os certificados do sistema"));
    auto* lblCertificado = new QLabel(QStringLiteral("Certificado con&fiável:"), this);
    lblCertificado->setObjectName(QStringLiteral("lblCertificado"));
    lblCertificado->setBuddy(txtCertificado_);
    cmdCertificado_ = new QPushButton(QStringLiteral("..."), this);
    cmdCertificado_->setObjectName(QStringLiteral("cmdCertificado"));
    cmdCertificado_->setToolTip(QStringLiteral("Procurar certificado"));
    cmdCertificado_->setAccessibleName(QStringLiteral("Procurar certificado"));
    cmdCertificado_->setAutoDefault(false);
    cmdCertificado_->setMaximumWidth(40);
    auto* certRow = new QHBoxLayout;
    certRow->addWidget(txtCertificado_, 1);
    certRow->addWidget(cmdCertificado_);
    grid->addWidget(lblCertificado, row, 0);
    grid->addLayout(certRow, row++, 1);
    connect(cmdCertificado_, &QPushButton::clicked, this, [this] { browseCertificate(); });

    auto* buttons = new QDialogButtonBox(this);
    cmdOk_ = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    cmdOk_->setObjectName(QStringLiteral("cmdOk"));
    cmdOk_->setDefault(true);
    cmdCancelar_ = buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    cmdCancelar_->setObjectName(QStringLiteral("cmdCancelar"));
    root->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &frmContaEmail::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &frmContaEmail::reject);

    txtServidor_->setText(account_.server);
    txtPorta_->setText(QString::number(account_.port));
    cmbSeguranca_->setCurrentIndex(cmbSeguranca_->findData(securityText(account_.security)));
    txtUsuario_->setText(account_.user);
    txtRemetenteNome_->setText(account_.senderName);
    txtRemetenteEmail_->setText(account_.senderEmail);
    txtPorMinuto_->setText(QString::number(account_.perMinute));
    txtCertificado_->setText(account_.certificate);

    // A password already kept is not shown: an empty box keeps it.
    if (account_.needsPassword()) {
        // When a password is found, password_ holds it from the start. password() then gives it
        // even if the user leaves the box empty and presses OK.
        if (const auto known = passwords_.find(account_.passwordKey())) {
            passwordKnown_ = true;
            password_ = *known;
            txtSenha_->setPlaceholderText(QStringLiteral("(guardada; deixe vazio para manter)"));
        }
    }
    // The text depends only on whether the store reports a working system keyring.
    lblChaveiro_->setText(passwords_.keyringRuns() == false
                              ? QStringLiteral("Sem chaveiro do sistema: a senha fica só na "
                                               "memória, até o programa fechar.")
                              : QStringLiteral("A senha fica no chaveiro do sistema, nunca no "
                                               "arquivo de configuração."));

    // The white text colour for the caption is set only after the colours are applied to the whole
    // dialog.
    theme::Aplica_Cores(this, sample_, cores);
    lblFormCaption_->setText(frame::kProductName + QStringLiteral(" - ") + kTitle);
    QPalette white = lblFormCaption_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    lblFormCaption_->setPalette(white);
    // Focus goes to the first thing the user must supply. With no server configured it goes to the
    // server box. When a password is needed and none is kept, it goes to the password box.
    if (!account_.configured())
        txtServidor_->setFocus();
    else if (account_.needsPassword() && !passwordKnown_)
        txtSenha_->setFocus();
}

// Opens the file chooser in the folder of the path already typed. The filter is given as caption
// and pattern pairs separated by "|". An empty result, as when the chooser is closed without a
// choice, leaves the box as it was.
void frmContaEmail::browseCertificate() {
    ui::FileRequest r;
    r.title = QStringLiteral("Certificado confiável");
    r.folder = QFileInfo(txtCertificado_->text().trimmed()).path();
    r.filter = QStringLiteral("Certificados (*.pem, *.crt)|*.pem;*.crt|Todos os arquivos|*");
    const QString name = ui_.openFileName(r);
    if (!name.isEmpty()) txtCertificado_->setText(name);
}

// The checks run in order: server, port, sender e-mail, certificate, password. The first failure
// shows a message, moves focus to that field and returns, so the dialog stays open and nothing is
// saved.
void frmContaEmail::accept() {
    Account a;
    a.server = txtServidor_->text().trimmed();
    a.port = txtPorta_->text().toInt();
    a.security = securityFromText(cmbSeguranca_->currentData().toString());
    a.user = txtUsuario_->text().trimmed();
    a.senderName = txtRemetenteNome_->text().trimmed();
    a.senderEmail = txtRemetenteEmail_->text().trimmed();
    // Six digits at most, so toInt cannot overflow. An empty box means no limit.
    a.perMinute = txtPorMinuto_->text().isEmpty() ? 0 : txtPorMinuto_->text().toInt();
    a.certificate = txtCertificado_->text().trimmed();
    // refuse returns void, so the checks below can both call it and leave accept() with a single
    // return.
    auto refuse = [this](const QString& text, QLineEdit* where) {
        ui_.message(text, ui::Buttons::Ok, ui::Icon::Exclamation, kTitle);
        where->setFocus();
    };
    // A server name with spaces or a slash would be read as part of an address.
    if (a.server.isEmpty() || a.server.contains(u' ') || a.server.contains(u'/') ||
        a.server.contains(u'@'))
        return refuse(QStringLiteral("Informe o servidor SMTP (por exemplo smtp.exemplo.com.br)."),
                      txtServidor_);
    if (a.port < 1 || a.port > 65535)
        return refuse(QStringLiteral("Informe a porta do servidor, de 1 a 65535."), txtPorta_);
    if (!text_rules::Verif_Email_Estrito(a.senderEmail))
        return refuse(QStringLiteral("Informe um e-mail válido para o remetente."),
                      txtRemetenteEmail_);
    // Only the first 1 << 20 bytes (1,048,576) are read. A PEM file whose BEGIN CERTIFICATE line
    // comes later is refused too, as is a file that cannot be opened.
    if (!a.certificate.isEmpty()) {
        QFile f(a.certificate);
        if (!f.open(QIODevice::ReadOnly) ||
            !f.read(1 << 20).contains("-----BEGIN CERTIFICATE-----"))
            return refuse(QStringLiteral("Não foi possível ler um certificado em \"%1\": indique "
                                         "um arquivo de certificado no formato PEM (um texto que "
                                         "começa com -----BEGIN CERTIFICATE-----).")
                              .arg(a.certificate),
                          txtCertificado_);
    }
    const QString typed = txtSenha_->text();
    // Compares the password key of the new account with that of the account the dialog was opened
    // with. A kept password only counts when both keys are equal.
    const bool samePlace = a.passwordKey() == account_.passwordKey();
    // Worked case: a password is kept and the key is unchanged, so an empty box passes and
    // password_ keeps the stored one. If the key changed, for instance through another user name,
    // the kept password belongs to a different key and a new one must be typed.
    if (a.needsPassword() && typed.isEmpty() && !(passwordKnown_ && samePlace))
        return refuse(QStringLiteral("Informe a senha do usuário."), txtSenha_);
    // The account is saved first. The password is then kept under the new account's key, and only
    // when one was typed.
    saveAccount(a);
    if (a.needsPassword()) {
        if (!typed.isEmpty()) {
            password_ = typed;
            passwords_.keep(a.passwordKey(), password_);
        }
    } else {
        // With no password needed, password() returns empty text for the saved account.
        password_.clear();
    }
    // account_ is replaced only after every check has passed. A refusal or Cancel leaves account()
    // as it was loaded.
    account_ = a;
    QDialog::accept();
}

}  // namespace mail
