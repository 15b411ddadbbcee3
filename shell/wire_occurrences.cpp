// The occurrence panels of the main window: the panel object over their controls, the person
// screen's moments handed to it, and the keys of the key table that press its buttons.
#include <QPushButton>

#include "people/occurrences_panel.h"
#include "people/person_screen.h"
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

void wireOccurrences(frmEntrada& w) {
    people::OccurrencePanel::Person person;
    person.isNew = [&w] { return w.screen().isNew(); };
    person.save = [&w] { w.screen().cmdGravar(); };
    QPushButton* gravar = w.screen().widgets().cmdGravar;
    person.savePending = [gravar] { return gravar->isEnabled(); };
    person.defaultType = [&w] { return w.parameters().tipoOcorrencia; };
    const people::OccurrenceWidgets& o = w.frameWidgets().occurrences;
    auto* panel =
        new people::OccurrencePanel(&w, o, w.screen().widgets().lblNseq, w.connection(),
                                    w.context().settings, w.context().ui, std::move(person));
    panel->setObjectName(QStringLiteral("occurrencePanel"));
    w.screen().occurrencesLoaded = [panel](bool show) { panel->personLoaded(show); };
    w.screen().clearOccurrencePanel = [panel] { panel->newPerson(); };
    // However the save was reached (its button, Alt+S, the unsaved-changes question, an
    // occurrence of a new person), a person saved for the first time owns the set from now on.
    QObject::connect(&w.screen(), &people::PersonScreen::personSaved, panel,
                     [panel](qint64, bool wasNew) {
                         if (wasNew) panel->personSaved();
                     });

    // Keys that press a button of the panels when it can be used; consumed either way.
    auto press = [&w](QPushButton* b) {
        return [&w, b] {
            if (b->isEnabled() && b->isVisibleTo(&w)) b->click();
            return true;
        };
    };
    w.onKey(Qt::Key_PageDown, Qt::ControlModifier, press(o.cmdOcorrenciasProx));
    w.onKey(Qt::Key_PageUp, Qt::ControlModifier, press(o.cmdOcorrenciasAnt));
    w.onKey(Qt::Key_F9, Qt::ControlModifier, press(o.cmdOcorrencias));
    w.onKey(Qt::Key_F10, Qt::ControlModifier, press(o.cmdOcorrenciasNova));
    w.onKey(Qt::Key_F11, Qt::ControlModifier, press(o.cmdOcorrenciasSalvar));
    w.onKey(Qt::Key_F12, Qt::ControlModifier, press(o.cmdOcorrencias2));
}

}  // namespace shell
