#pragma once
// "Desfazer": the last operations (kind, description, who, when, counts), the people a later
// operation changed, and the undo of the chosen one with progress and cancel.
#include <QDialog>
#include <functional>

#include "history/history_engine.h"
#include "middle/theme/theme.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace ui {
class Ui;
}

namespace history {

class frmDesfazer : public QDialog {
    Q_OBJECT
  public:
    frmDesfazer(db::Database& db, ui::Ui& ui, const theme::Cores& cores, QWidget* parent = nullptr);

    // Heard after an undo changed the registry: the selection and the person shown are stale.
    std::function<void()> undone;

    // The registry's images folder: the photos an undone deletion took come back there.
    void setImagesFolder(const QString& folder) { imagesFolder_ = folder; }

    void reload();
    void cmdDesfazer();
    bool running() const { return running_; }

  protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void currentChanged();
    const db::journal::OperationRow* chosen() const;

    HistoryEngine engine_;
    ui::Ui& ui_;
    QList<db::journal::OperationRow> operations_;
    QString imagesFolder_;
    bool running_ = false;
    bool cancel_ = false;
    QLabel* lblOperacoes_ = nullptr;
    QTreeWidget* lstOperacoes_ = nullptr;
    QLabel* lblConflitos_ = nullptr;
    QListWidget* lstConflitos_ = nullptr;
    QCheckBox* chkConflitos_ = nullptr;
    QLabel* lblProgresso_ = nullptr;
    QProgressBar* prgDesfazer_ = nullptr;
    QPushButton* cmdDesfazer_ = nullptr;
    QPushButton* cmdCancelar_ = nullptr;
    QPushButton* cmdFechar_ = nullptr;
};

}  // namespace history
