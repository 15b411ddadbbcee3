#pragma once
// frmSenhaServidor: the password of a database on a server, asked when the server wants one.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace startup {

class frmSenhaServidor : public QDialog {
    Q_OBJECT
  public:
    // database: the server database as it may be shown (no password in it); login: the user the
    // server is asked for; notice: why it is asked again (empty the first time).
    frmSenhaServidor(const QString& database, const QString& login, const QString& notice,
                     QWidget* parent = nullptr);

    QString password() const;
    // Whether the password is to be kept in the desktop's keyring.
    bool keep() const;

  private:
    QLabel* lblBanco_ = nullptr;
    QLabel* lblAviso_ = nullptr;
    QLabel* lblSenha_ = nullptr;
    QLineEdit* txtSenha_ = nullptr;
    QCheckBox* chkGuardar_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancelar_ = nullptr;
};

}  // namespace startup
