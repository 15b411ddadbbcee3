#pragma once
// frmEnvMail, the e-mail window: one message, personalised by placeholders, to every person of
// the current selection with a valid e-mail, in packets of N, through the SMTP account or the
// desktop's composer.
#include <QDialog>
#include <QElapsedTimer>
#include <QList>

#include "mail/bulk_mail.h"
#include "mail/cancel_flag.h"
#include "middle/frame/frame.h"
#include "middle/theme/theme.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace db {
class Recordset;
}
namespace ui {
class Ui;
}

namespace keyring {
class PasswordStore;
}

namespace mail {

using keyring::PasswordStore;

class frmEnvMail : public QDialog, private RunObserver {
    Q_OBJECT
  public:
    struct Sources {
        const db::Recordset* selection = nullptr;  // the current selection (never moved)
        QList<frame::CatalogEntry> catalogue;      // Catalogo_Campos
        theme::Cores cores;
        QString dataFolder;  // where the attachment browser starts
    };
    frmEnvMail(ui::Ui& ui, PasswordStore& passwords, Sources sources, QWidget* parent = nullptr);

    bool isRunning() const { return running_; }
    // How long a silent server is waited for (60 s unless set; tests set it short).
    void setStallSeconds(int seconds) { stallSeconds_ = seconds; }
    // Where the run in progress is kept, so that an interrupted one can go on.
    QString runFolder() const;

    void reject() override;

  signals:
    // The counter changed during a run (after each message the server took).
    void sentChanged(int count);
    // The sending thread started (the run's messages are on their way from now on).
    void sendingStarted();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void build();
    void packetChanged();
    void insertPlaceholder(int row);
    void browse();
    void editAccount();
    void showSender();
    void enviar();
    // Makes sure the account and its password are known; false when the user cancelled.
    bool readyAccount(Account& account, QString& password);
    void setRunning(bool on);
    // The run over SMTP on a thread of its own; the window keeps answering meanwhile.
    RunResult sendOnThread(MailRun& run, const Account& account, const QString& password);
    void showResult(const RunResult& result, const Account& account);
    void cancelRun();

    // RunObserver
    void progress(qint64 done, qint64 total) override;
    bool cancelRequested() override;
    void sent(int count) override;
    QDateTime now() override;
    void keepAlive();

    ui::Ui& ui_;
    PasswordStore& passwords_;
    Sources sources_;
    bool running_ = false;
    bool cancel_ = false;
    bool closeAfterRun_ = false;
    int stallSeconds_ = 60;
    CancelFlag* sendingCancel_ = nullptr;  // the run on its thread, while there is one
    QElapsedTimer sinceRepaint_;

    QLabel* lblFormCaption_ = nullptr;
    QLabel* lblFromName_ = nullptr;
    QLabel* lblRemetente_ = nullptr;
    QPushButton* cmdConta_ = nullptr;
    QLineEdit* txtSubject_ = nullptr;
    QPlainTextEdit* txtMsg_ = nullptr;
    QLineEdit* txtAttach_ = nullptr;
    QPushButton* cmdBrowse_ = nullptr;
    QListWidget* lstCampos_ = nullptr;
    QLineEdit* txtPacote_ = nullptr;
    QCheckBox* chkUsarBcc_ = nullptr;
    QGroupBox* frmDestinatario_ = nullptr;
    QLineEdit* txtEmailDest_ = nullptr;
    QLineEdit* txtNomeDest_ = nullptr;
    QCheckBox* chkAbrirMens_ = nullptr;
    QGroupBox* fraAlterados_ = nullptr;
    QLabel* lblTotal_ = nullptr;
    QLabel* lblProgresso_ = nullptr;
    QPushButton* cmdEnviar_ = nullptr;
    QPushButton* cmdCancelar_ = nullptr;
    QPushButton* cmdVoltar_ = nullptr;
};

}  // namespace mail
