#pragma once
// What the three reference editors share: a list of rows, a name box, the new/save/delete/back
// buttons, a guard that tells the user's edits from the window's own fills, and the report of a
// failing statement. Each editor adds its own rules.
#include <QDialog>
#include <functional>
#include <optional>

#include "db/engine.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QGridLayout;
class QVBoxLayout;
namespace settings {
struct Settings;
}
namespace ui {
class Ui;
}

namespace reference {

class NamedTable;

inline constexpr int kNumberRole = Qt::UserRole;  // the row's number, carried by each line
// A line that shows more than the name (its state before it) carries the name and the state.
inline constexpr int kNameRole = Qt::UserRole + 1;
inline constexpr int kDisabledRole = Qt::UserRole + 2;

class EditorBase : public QDialog {
    Q_OBJECT
  public:
    struct Captions {
        const char* objectName;  // the window's name
        QString banner;          // the window title
        QString instruction;     // lblGrupos
        const char* listName;    // lstgrupos, lstLogradouros, lstOcorrencias
        QString novo, gravar, excluir, voltar;
        int nameSize = 50;  // the longest name the table keeps
    };
    EditorBase(const Captions& captions, db::Database& db, const settings::Settings& settings,
               ui::Ui& ui, QWidget* parent);

    // Closing (the back button, Esc or the window's close box) runs the editor's closing steps.
    void done(int result) override;
    // Which picture the delete button shows: "enable" or "disable".
    QString excluirPicture() const;
    // The rows read again (another desk changed the table), the chosen line chosen again when
    // it is still there; a name being typed or a new row being added is left as it stands.
    void refreshList();

  protected:
    // Reads the table's rows into the list (each editor's own load).
    virtual void reload() {}
    // The editor's handlers.
    virtual void novo() = 0;
    virtual void salvar() = 0;
    virtual void excluir() = 0;
    virtual void closing() = 0;
    // What an editor shows beside a line once it is chosen (its state, its count).
    virtual void lineChosen(int row) { (void)row; }
    // Whether the name box holds a change not saved (by default: the save button is enabled),
    // and forgetting it once it was saved or dropped.
    virtual bool nameUnsaved() const;
    virtual void nameSettled();

    // A line chosen in the list: its name in the box, to be edited or deleted.
    void lineSelected(int row);
    // The name typed and not saved, before it is left: asked about, saved or dropped. False when
    // the question was closed with Esc: the name stays as typed and nothing else happens.
    bool pendingChange();
    // A change of the name box typed by the user (not by a fill of the window).
    virtual void nameEdited();

    // The delete button as "enable" (tip enableTip) or as "disable" (tip disableTip).
    void showExcluirPicture(bool enable, const QString& enableTip, const QString& disableTip);
    // Puts a text in the name box as the window's own fill: no edit is recorded.
    void setNameQuietly(const QString& text);
    // Clears the list's selection (and current line) without raising a selection.
    void clearSelectionQuietly();
    // Work on the list that must not raise a selection (reloads, removals).
    void quietly(const std::function<void()>& work);
    int selectedRow() const;
    int numberAt(int row) const;
    void centre();
    // The last step of an editor's construction, once every widget is in place: its size,
    // centred on the screen, and the colour theme.
    void finish(QSize size);
    // Runs a statement's work; a failing statement is reported and false returned.
    bool run(const std::function<void()>& work);
    // The messages of saveName, in the editor's words.
    struct NameTexts {
        QString fill;         // the name box is empty
        QString chooseFirst;  // not adding, and no row is being edited
        QString exists;       // another row has the name
    };
    // Saves the name box into table: a new row when adding, else the edited row renamed. An
    // empty name, no row chosen, a name another row has and a failing statement are refused
    // with their messages and write nothing. Returns the row's number (added tells which way),
    // or -1 when nothing was written.
    int saveName(NamedTable& table, const NameTexts& texts, bool* added);
    // The question asked before a pending change is lost: true for Yes, false for No, nothing
    // for Esc.
    std::optional<bool> askSaveChanges();

    db::Database& db_;
    const settings::Settings& settings_;
    ui::Ui& ui_;
    QLabel* lblGrupos_ = nullptr;
    QListWidget* list_ = nullptr;
    QLineEdit* txtgr_ = nullptr;
    QLabel* lblLimite_ = nullptr;  // shown when typing or pasting went past the name's size
    QPushButton* cmdNovo_ = nullptr;
    QPushButton* cmdGravar_ = nullptr;
    QPushButton* cmdExcluir_ = nullptr;
    QPushButton* cmdVoltar_ = nullptr;
    QVBoxLayout* buttons_ = nullptr;  // the editors add their own buttons here
    QVBoxLayout* listColumn_ = nullptr;
    bool newMode_ = false;
    int editedRow_ = -1;

  private:
    bool quiet_ = false;
    int shownRow_ = -1;  // the line whose name the box shows, to come back to after Esc
    bool closing_ = false;
};

}  // namespace reference
