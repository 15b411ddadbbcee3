#pragma once
// The main window as the person screen: the current record set shown in the person inputs, the
// counter, the show/hide of the inputs, the choosers filled from the database, and the commands
// that keep a person: new, save, move, search, delete, groups, mark and contact.
//
// One class, its procedures spread over one source file per concern:
//   person_screen.cpp  binding of a row to the inputs, change tracking
//   person_binding.cpp the inputs read into a person and a person shown in them
//   saving.cpp         new person, save, the checks while typing, the copy buttons
//   navigation.cpp     the four moves, searches and the recount
//   deleting.cpp       deletion of the shown person and of its photo files
//   groups.cpp         joining and leaving groups, the group keys, the quick mark
//   contact.cpp        e-mail, dialler and help
//   screen_layout.cpp  the widgets, built once and held as typed members
//   column_limits.cpp  the inputs' maximum lengths from the open database's columns
// What is done with a person (reading, checking, saving, deleting, groups, mark) is the person
// engine's (people/person.h); the moves are the selection's (middle/selection).
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "db/connection.h"
#include "middle/selection/selection.h"
#include "people/person.h"
#include "people/screen_host.h"
#include "people/screen_layout.h"

class QComboBox;
class QListWidget;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace settings {
struct Settings;
}
namespace ui {
class Ui;
}

namespace people {

// The help page of this screen, opened in the browser.
inline const QString kHelpPage =
    QStringLiteral("https://www.zarn.com.br/zarn/sistemas/telmora/ajuda.htm?haba=HELP");
// The dialler beside the program.
inline const QString kDialerProgram = QStringLiteral("zoridova");

class PersonScreen : public QObject {
    Q_OBJECT
  public:
    // Builds the screen's widgets on the frame's area and panels.
    PersonScreen(QWidget* window, const ScreenFrame& frame, ScreenHost& host,
                 db::Connection& connection, selection::Selection& selection,
                 const settings::Settings& settings, ui::Ui& ui);

    const ScreenWidgets& widgets() const { return w_; }
    // The person engine under the screen (the shell sets its hooks).
    PersonEngine& engine() { return engine_; }

    // The counter text: "p / t" padded on the left with spaces to 14 characters.
    static QString counterText(int position, int total);
    // The counter's words for a screen reader: "Pessoa 1 de 200", or no person at all.
    static QString counterSpoken(int position, int total);
    // Shows position / total on the counter, and says it to a screen reader too.
    void showCounter(int position, int total);

    // ---- Binding -----------------------------------------------------------------------------
    // Shows the current row of the current record set. The row already on screen (same number
    // and name) is left as it stands, edits included, unless force is true: then it is read
    // again, as after work that changed it in the database behind the screen (a mark, its
    // groups, its occurrences), so that the next save does not write the old values back.
    void Carrega_Pessoa(bool force = false);
    void Limpa_Tela();
    void Mostra_Campos(bool visible);
    void Habilita_Salvar();
    void Habilita_Salvar_Ocorr();
    // The choosers and labels that follow the open database.
    void fillChoosers();
    void applyParameters(const db::DbParameters& parameters);
    // Every input bound to a column takes that column's size as its maximum length.
    void applyColumnSizes(const db::TableDef& clientes);
    // The maximum length of the observation input (it has no limit of its own).
    int observationLimit() const { return observationLimit_; }
    // Puts the focus where moving goes on from (the next button, or the search input with
    // sempre_mover on); used after a load and when the window becomes active.
    void focusForMoving();

    // ---- Saving ------------------------------------------------------------------------------
    void cmdNovo();
    // Saves the shown or new person; the save button stays enabled when the save was refused.
    void cmdGravar();
    void cmdT1();
    void cmdT2();

    // ---- Navigation and search ---------------------------------------------------------------
    // Each move first asks about unsaved changes; false when the answer kept the person.
    bool CmdNavegPri();
    bool CmdNavegAnt();
    bool CmdNavegProx();
    bool CmdNavegUlt();
    void cmdBuscar();
    void cmdProcurar();
    void cmdProcurarProximo();
    // Recounts the current record set, moves it to its first row and shows the counter.
    void Verif_tot_reg();
    // The criterion a search builds for a typed text, by column index (-1: no column chosen)
    // and match mode (0: from the start, 1: anywhere).
    static QString searchCriterion(const QString& typed, int column, int mode) {
        return PersonEngine::searchCriterion(typed, column, mode);
    }

    // ---- Deleting ----------------------------------------------------------------------------
    void cmdExcluir();
    // The photo files of a person in the images folder: 00012P??.jpg for person 12.
    static QStringList photoFiles(const QString& imagesFolder, qint64 number);

    // ---- Groups and mark ---------------------------------------------------------------------
    void cmdGrupoEntrar();
    void cmdGrupoSair();
    // F5..F8 (index 0..3): join the group of the key; leave it with leave.
    void groupKey(int index, bool leave);
    static int Posicao_Grupo(const QComboBox* list, int group);
    static int Posicao_Grupo(const QListWidget* list, int group);
    void Marcar_Desmarcar_Este();

    // ---- Contact -----------------------------------------------------------------------------
    void cmdContatoEnvEmail();
    void cmdDiscar(int which);  // 1 telephone, 2 second telephone, 3 mobile
    void cmdAjuda();

    // ---- What the panels of photos and occurrences attach --------------------------------------
    // Photos and occurrences are drawn by their own panels: the photo panel shows photo 1 of
    // the shown person, the occurrence panel its last occurrence or nothing (it reads them again
    // at every load, and shows the newest when show is true).
    std::function<void()> showPhoto1;
    std::function<void()> photosDeleted;
    std::function<void(bool show)> occurrencesLoaded;
    std::function<void()> clearOccurrencePanel;

    // A new person is on screen, not saved yet.
    bool isNew() const { return Novo; }
    // The name or the registration number was typed since the person was shown.
    bool nameChanged() const { return Alterou_Nome; }
    bool registrationChanged() const { return Alterou_Matricula; }
    // What was typed into the name and registration number counts as shown (no check of
    // repetition at the next save).
    void forgetNameEdits() { Alterou_Nome = Alterou_Matricula = false; }
    // The screen no longer counts as holding a new person (another registry was opened).
    void leaveNew() { Novo = false; }
    // The people of the selection, as last counted.
    int total() const { return total_; }
    // The person the inputs hold, as the engine takes it.
    Person personOnScreen() const;

  signals:
    // A save went through (after the memberships were written and the record set returned to
    // the saved row); wasNew when the person was saved for the first time and got its number.
    void personSaved(qint64 number, bool wasNew);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void wireChangeTracking();
    void wireCommands();
    void installInputChecks();
    void limitObservation();
    // The line inputs bound to a column of CLIENTES, with the column's name.
    QList<std::pair<QString, QLineEdit*>> boundInputs() const { return boundInputsOf(w_); }
    static QList<std::pair<QString, QLineEdit*>> boundInputsOf(const ScreenWidgets& w);
    // Every input, chooser, text and button shown, hidden, enabled or cleared with the person:
    // the screen's own and the occurrence and photo panels'.
    struct Controls {
        QList<QLineEdit*> lines;
        QList<QPlainTextEdit*> texts;
        QList<QComboBox*> choosers;
        QList<QPushButton*> buttons;
    };
    static Controls controlsOf(const ScreenWidgets& w, const ScreenFrame& frame);
    // A typed key that would pass the input's limit does nothing; true when it was stopped.
    bool stopTypingAtLimit(QObject* input, QEvent* event);

    // Binding steps.
    void showPerson(const Person& person);
    void showGroups(const QList<int>& groups);
    // The dates and the telephone the engine rewrote (the year with four digits, "0").
    void showNormalised(const Person& person);

    // Saving steps.
    // Another desk changed or deleted the shown person since it was shown: it is shown again as it
    // is now (deleted: the person now at its place), without what was typed here.
    void showAgainAfterConflict();
    void dateLostFocus(MaskedEdit* input, const QString& message);
    void emailLostFocus();
    bool filterKey(QObject* input, QEvent* event);

    // Navigation steps.
    void search(const QString& criterion, const QString& typed);
    // Runs a command; an engine error is shown and leaves the window usable.
    void guarded(const std::function<void()>& command);
    void chooseSearchColumn(int index);
    int searchColumn() const;
    int matchMode() const;

    QWidget* window_;
    ScreenFrame frame_;
    ScreenWidgets w_;
    ScreenHost& host_;
    db::Connection& connection_;
    selection::Selection& selection_;
    const settings::Settings& settings_;
    ui::Ui& ui_;
    PersonEngine engine_;
    bool Novo = false;
    bool Alterou_Matricula = false;
    bool Alterou_Nome = false;
    int total_ = 0;
    Controls controls_;
    int observationLimit_ = 50;
    bool observationCut_ = false;
};

}  // namespace people
