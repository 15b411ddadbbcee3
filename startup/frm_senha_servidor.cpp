/*
 * Builds a modal password dialog for a server database. It shows a rich-text line naming the user
 * and the database, an optional red notice, a masked password field and a keep-in-keyring box that
 * starts checked. OK and Cancel map to accept and reject; the caller reads password and keep once
 * it closes.
 */
#include "startup/frm_senha_servidor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace startup {

frmSenhaServidor::frmSenhaServidor(const QString& database, const QString& login,
                                   const QString& notice, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmSenhaServidor"));
    setWindowTitle(QStringLiteral("Senha do banco de dados"));

    // Both values are HTML-escaped because the label renders rich text, so a login or name
    // containing < or & shows as written.
    lblBanco_ = new QLabel(QStringLiteral("O servidor pede a senha do usuário <b>%1</b> para "
                                          "abrir o banco de dados<br>%2")
                               .arg(login.toHtmlEscaped(), database.toHtmlEscaped()),
                           this);
    lblBanco_->setObjectName(QStringLiteral("lblBanco"));
    lblBanco_->setTextFormat(Qt::RichText);
    lblBanco_->setWordWrap(true);

    lblAviso_ = new QLabel(notice, this);
    lblAviso_->setObjectName(QStringLiteral("lblAviso"));
    lblAviso_->setWordWrap(true);
    lblAviso_->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold"));
    // An empty notice hides the label, so it takes no room the first time the password is asked.
    lblAviso_->setVisible(!notice.isEmpty());

    lblSenha_ = new QLabel(QStringLiteral("&Senha:"), this);
    lblSenha_->setObjectName(QStringLiteral("lblSenha"));
    txtSenha_ = new QLineEdit(this);
    txtSenha_->setObjectName(QStringLiteral("txtSenha"));
    txtSenha_->setEchoMode(QLineEdit::Password);
    // These hints ask input methods not to show, predict or remember what is typed.
    txtSenha_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                   Qt::ImhNoPredictiveText);
    // The buddy makes the label's S mnemonic move focus to the field.
    lblSenha_->setBuddy(txtSenha_);

    chkGuardar_ = new QCheckBox(QStringLiteral("&Guardar a senha neste computador (no chaveiro "
                                               "da área de trabalho)"),
                                this);
    chkGuardar_->setObjectName(QStringLiteral("chkGuardar"));
    chkGuardar_->setChecked(true);

    auto* buttons = new QDialogButtonBox(this);
    cmdOK_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    // As the default button, OK is pressed by Enter in the password field.
    cmdOK_->setDefault(true);
    cmdCancelar_ = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cmdCancelar_->setObjectName(QStringLiteral("cmdCancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QGridLayout;
    form->addWidget(lblSenha_, 0, 0);
    form->addWidget(txtSenha_, 0, 1);
    auto* all = new QVBoxLayout(this);
    all->addWidget(lblBanco_);
    all->addWidget(lblAviso_);
    all->addLayout(form);
    all->addWidget(chkGuardar_);
    all->addWidget(buttons);
    setMinimumWidth(420);
    // Focus starts in the password field so the user can type at once.
    txtSenha_->setFocus();
}

QString frmSenhaServidor::password() const {
    return txtSenha_->text();
}

bool frmSenhaServidor::keep() const {
    return chkGuardar_->isChecked();
}

}  // namespace startup
