#pragma once
// frmGrupos, the groups editor: add, rename, disable or delete, enable again, and bind groups
// to the keys F5 to F8 of the main window (stored in the settings when the window closes).
#include <QHash>
#include <array>

#include "reference/editor_base.h"
#include "reference/reference_tables.h"

namespace settings {
struct Settings;
}

namespace reference {

class frmGrupos : public EditorBase {
    Q_OBJECT
  public:
    frmGrupos(db::Database& db, settings::Settings& settings, ui::Ui& ui,
              QWidget* parent = nullptr);

    // The key slots as the window holds them (written to the settings on close).
    const std::array<int, 4>& keySlots() const { return slots_; }

  protected:
    void reload() override { load(); }
    void lineChosen(int row) override;
    void novo() override;
    void salvar() override;
    void excluir() override;
    void closing() override;

  private:
    void load();
    void assignKey(int slot);
    void showPicture(bool enable);
    void showMembers(int row);
    QListWidgetItem* addLine(const Entry& e);
    void refreshLine(QListWidgetItem* item);

    settings::Settings& settingsRw_;
    GroupsTable table_;
    std::array<int, 4> slots_{};
    std::array<QPushButton*, 4> cmdF_{};
    QLabel* lblMembros_ = nullptr;
    QHash<int, qint64> members_;
};

}  // namespace reference
