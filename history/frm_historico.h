#pragma once
// "Histórico": one person's changes, the newest first (operation, who, when, what, field,
// before, after), and a field's earlier value put back as a new change.
#include <QDialog>
#include <functional>

#include "history/history_engine.h"
#include "middle/theme/theme.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace ui {
class Ui;
}

namespace history {

class frmHistorico : public QDialog {
    Q_OBJECT
  public:
    frmHistorico(db::Database& db, ui::Ui& ui, qint64 numero, const QString& nome,
                 const theme::Cores& cores, QWidget* parent = nullptr);

    // Heard after a field was put back: the person on screen must be shown again.
    std::function<void()> restored;

    // Reads the person's changes again.
    void reload();
    void cmdRestaurar();

  private:
    void currentChanged();

    HistoryEngine engine_;
    ui::Ui& ui_;
    qint64 numero_;
    QList<db::journal::ChangeRow> changes_;
    QLabel* lblMudancas_ = nullptr;
    QTreeWidget* lstMudancas_ = nullptr;
    QPushButton* cmdRestaurar_ = nullptr;
    QPushButton* cmdFechar_ = nullptr;
};

}  // namespace history
