#pragma once
// frmAbrirOutro: what "Abrir (Outro)" opens: a database file (chosen next in the file dialog) or a
// database on a server, by its address.
#include <QDialog>

#include "db/address.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace shell {

class frmAbrirOutro : public QDialog {
    Q_OBJECT
  public:
    // current: the open database; a server's address is proposed again (without a password).
    explicit frmAbrirOutro(const db::Address& current, QWidget* parent = nullptr);

    bool server() const;
    // The address typed, "postgresql://" added when the user left it out; empty for a file.
    QString address() const;

  private:
    void update();

    QRadioButton* optArquivo_ = nullptr;
    QRadioButton* optServidor_ = nullptr;
    QLabel* lblEndereco_ = nullptr;
    QLineEdit* txtEndereco_ = nullptr;
    QLabel* lblExemplo_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancelar_ = nullptr;
};

}  // namespace shell
