#pragma once
// The occurrence panel fraOcorrencias of the person screen (one occurrence at a time: paging,
// new, edit and save) and the list panel fraOcorrencias2 with every occurrence of the person.
// The panel works on the connection's occurrence set, which always belongs to the person shown:
// a set opened for someone else (a person saved just now, a panel left untouched by a load) is
// reopened before it is read or written.
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "db/connection.h"
#include "people/panel_widgets.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;
namespace settings {
struct Settings;
}
namespace ui {
class Ui;
}

namespace people {

class MaskedEdit;

class OccurrencePanel : public QObject {
    Q_OBJECT
  public:
    // What the panel asks of the person screen.
    struct Person {
        std::function<bool()> isNew;        // a new person not saved yet
        std::function<void()> save;         // saves it as its save button does
        std::function<bool()> savePending;  // its save button is still enabled
        std::function<int()> defaultType;   // the database's default occurrence type
    };

    // Works the panels' controls in widgets, beside the person's number lblNseq; a missing one
    // is a programming error (std::logic_error).
    OccurrencePanel(QWidget* window, const OccurrenceWidgets& widgets, QLabel* lblNseq,
                    db::Connection& connection, const settings::Settings& settings, ui::Ui& ui,
                    Person person);

    void Mostra_Ocorrencia(bool show, bool force);
    bool Verifica_Alteracoes_Ocorr();  // false: Esc, keep the edit and stop
    void Todas_ocorr();

    void cmdOcorrenciasAnt();
    void cmdOcorrenciasProx();
    void cmdOcorrenciasNova();
    void cmdOcorrenciasSalvar();
    void cmdOcorrencias();   // show or hide the occurrence panel
    void cmdOcorrencias2();  // show or hide the list of every occurrence
    void cmdEsconderListaOcorr();

    // The person screen's moments: a person was loaded; a new person is being typed.
    void personLoaded(bool show);
    void newPerson();
    // A new person was saved: the set of its number is opened (and shown when nothing is being
    // typed on the panel). The person screen's personSaved signal calls it.
    void personSaved();

    bool isNewOccurrence() const { return newOccurrence_; }
    // The occurrences the panel moves through; null before it needed them.
    const db::Recordset* occurrenceSet() const { return set_.get(); }

  private:
    // The shown person's number; nullopt for a new person not saved yet.
    std::optional<qint64> shownPerson() const;
    // The occurrence set of the shown person (reopened when it belongs to someone else);
    // nullptr when no person is shown.
    db::Recordset* currentSet(bool* reopened = nullptr);
    void setInputsEnabled(bool on);
    void clearInputs();
    void edited();
    void move(bool forward);

    QWidget* window_;
    db::Connection& connection_;
    const settings::Settings& settings_;
    ui::Ui& ui_;
    Person person_;

    QGroupBox* fraOcorrencias_;
    QGroupBox* fraOcorrencias2_;
    QComboBox* cmbTipoOcorrencia_;
    MaskedEdit* txtDtOcorr_;
    MaskedEdit* txtHoraOcorr_;
    QPlainTextEdit* txtOcorr_;
    QPlainTextEdit* txtOcorr2_;
    QLabel* lblTotOcorr_;
    QLabel* lblNseq_;
    QPushButton* cmdOcorrenciasAnt_;
    QPushButton* cmdOcorrenciasProx_;
    QPushButton* cmdOcorrenciasNova_;
    QPushButton* cmdOcorrenciasSalvar_;
    QPushButton* cmdFecharOcorr_;
    QPushButton* cmdOcorrencias_;
    QPushButton* cmdOcorrencias2_;
    QPushButton* cmdEsconderListaOcorr_;

    std::unique_ptr<db::Recordset> set_;  // the shown person's occurrences, opened on demand
    QString shownSource_;                 // the set and row the panel shows
    QByteArray shownRow_;
    bool newOccurrence_ = false;
    bool filling_ = false;
};

}  // namespace people
