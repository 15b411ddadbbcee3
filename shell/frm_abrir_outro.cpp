/*
 * Dialog choosing between a database file and a server address. The two radio buttons share one
 * exclusive group. update() enables the address label, field and example only for the server
 * option, and enables OK only for a file or a non-blank address; it runs again on each toggle and
 * keystroke. After the dialog closes, callers read server() and address().
 */
#include "shell/frm_abrir_outro.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "db/address.h"

namespace shell {

frmAbrirOutro::frmAbrirOutro(const db::Address& current, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbrirOutro"));
    setWindowTitle(QStringLiteral("Abrir (Outro)"));

    optArquivo_ = new QRadioButton(QStringLiteral("Um &arquivo de banco de dados (.dbk)"), this);
    optArquivo_->setObjectName(QStringLiteral("optArquivo"));
    optServidor_ =
        new QRadioButton(QStringLiteral("Um banco de dados em um &servidor PostgreSQL"), this);
    optServidor_->setObjectName(QStringLiteral("optServidor"));
    auto* group = new QButtonGroup(this);
    group->addButton(optArquivo_);
    group->addButton(optServidor_);

    lblEndereco_ = new QLabel(QStringLiteral("&Endereço do servidor:"), this);
    lblEndereco_->setObjectName(QStringLiteral("lblEndereco"));
    txtEndereco_ = new QLineEdit(this);
    txtEndereco_->setObjectName(QStringLiteral("txtEndereco"));
    txtEndereco_->setPlaceholderText(QStringLiteral("postgresql://usuario@servidor:5432/banco"));
    // With the buddy set, the "&E" mnemonic on the label moves focus to the address field.
    lblEndereco_->setBuddy(txtEndereco_);
    lblExemplo_ = new QLabel(QStringLiteral("Por exemplo: postgresql://secretaria@servidor/"
                                            "cadastro. A senha, quando o servidor pedir, é "
                                            "perguntada ao abrir."),
                             this);
    lblExemplo_->setObjectName(QStringLiteral("lblExemplo"));
    lblExemplo_->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    cmdOK_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setDefault(true);
    cmdCancelar_ = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cmdCancelar_->setObjectName(QStringLiteral("cmdCancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* address = new QHBoxLayout;
    address->addSpacing(24);
    auto* addressColumn = new QVBoxLayout;
    addressColumn->addWidget(lblEndereco_);
    addressColumn->addWidget(txtEndereco_);
    addressColumn->addWidget(lblExemplo_);
    address->addLayout(addressColumn);
    auto* all = new QVBoxLayout(this);
    all->addWidget(optArquivo_);
    all->addWidget(optServidor_);
    all->addLayout(address);
    all->addWidget(buttons);
    setMinimumWidth(460);

    // A server database open now is proposed again; otherwise a file, as always.
    const bool onServer = current.isServer();
    (onServer ? optServidor_ : optArquivo_)->setChecked(true);
    // The field is filled only for a server; for a file it starts empty.
    if (onServer) txtEndereco_->setText(current.shown());
    // Only the server button is connected: in an exclusive group it toggles whenever the choice
    // changes in either direction, which covers both cases.
    connect(optServidor_, &QRadioButton::toggled, this, [this] {
        update();
        if (optServidor_->isChecked()) txtEndereco_->setFocus();
    });
    connect(txtEndereco_, &QLineEdit::textChanged, this, [this] { update(); });
    // The first update sets the enabled states for the preselected option before the dialog is
    // shown.
    update();
}

void frmAbrirOutro::update() {
    const bool onServer = optServidor_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(lblEndereco_), static_cast<QWidget*>(txtEndereco_),
                       static_cast<QWidget*>(lblExemplo_)})
        w->setEnabled(onServer);
    // Example: server chosen and the field holding only spaces means OK stays disabled.
    cmdOK_->setEnabled(!onServer || !txtEndereco_->text().trimmed().isEmpty());
}

bool frmAbrirOutro::server() const {
    return optServidor_->isChecked();
}

QString frmAbrirOutro::address() const {
    if (!server()) return {};
    const QString typed = txtEndereco_->text().trimmed();
    if (typed.isEmpty() || db::isServerAddress(typed)) return typed;
    return QStringLiteral("postgresql://") + typed;
}

}  // namespace shell
