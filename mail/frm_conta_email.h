#pragma once
// The account dialog: the SMTP server, its security, the user and password, the sender and the
// throttle. Reached from the e-mail window, and shown at the start of a run when no server is
// configured or the password is not known.
#include <QDialog>

#include "mail/account.h"
#include "middle/theme/theme.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class Ui;
}

namespace keyring {
class PasswordStore;
}

namespace mail {

using keyring::PasswordStore;

class frmContaEmail : public QDialog {
    Q_OBJECT
  public:
    // Shows the account in the settings; OK checks and saves it, and keeps the password.
    frmContaEmail(ui::Ui& ui, PasswordStore& passwords, const theme::Cores& cores,
                  QWidget* parent = nullptr);

    // The account and password as saved (after OK).
    const Account& account() const { return account_; }
    const QString& password() const { return password_; }

    void accept() override;

  private:
    QLineEdit* field(const char* name, const QString& caption, QGridLayout* grid, int row);
    void browseCertificate();

    ui::Ui& ui_;
    PasswordStore& passwords_;
    Account account_;
    QString password_;
    bool passwordKnown_ = false;
    QLabel* lblFormCaption_ = nullptr;
    QLabel* sample_ = nullptr;  // the first caption: the colours' sample
    QLineEdit* txtServidor_ = nullptr;
    QLineEdit* txtPorta_ = nullptr;
    QComboBox* cmbSeguranca_ = nullptr;
    QLineEdit* txtUsuario_ = nullptr;
    QLineEdit* txtSenha_ = nullptr;
    QLabel* lblChaveiro_ = nullptr;
    QLineEdit* txtRemetenteNome_ = nullptr;
    QLineEdit* txtRemetenteEmail_ = nullptr;
    QLineEdit* txtPorMinuto_ = nullptr;
    QLineEdit* txtCertificado_ = nullptr;
    QPushButton* cmdCertificado_ = nullptr;
    QPushButton* cmdOk_ = nullptr;
    QPushButton* cmdCancelar_ = nullptr;
};

}  // namespace mail
