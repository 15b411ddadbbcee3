// The four moves through the current record set, the searches and the recount.
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "db/engine.h"
#include "middle/ui/ui.h"
#include "people/person_screen.h"

namespace people {

// A db::Error thrown by the command is shown as an exclamation message and does not leave this
// method; other exceptions pass through.
void PersonScreen::guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const db::Error& e) {
        ui_.inform(e.description(), QString(), ui::Icon::Exclamation);
    }
}

// Each move asks about unsaved changes first; an empty selection moves nowhere.
bool PersonScreen::CmdNavegPri() {
    // False means the user kept unsaved changes and nothing moved; true is answered even when the
    // move found no row and no person was loaded.
    if (!host_.Verifica_Alteracoes()) return false;
    guarded([this] {
        if (selection_.moveFirst()) Carrega_Pessoa();
    });
    return true;
}

bool PersonScreen::CmdNavegAnt() {
    if (!host_.Verifica_Alteracoes()) return false;
    guarded([this] {
        if (selection_.movePrevious()) Carrega_Pessoa();
    });
    return true;
}

bool PersonScreen::CmdNavegProx() {
    if (!host_.Verifica_Alteracoes()) return false;
    guarded([this] {
        if (selection_.moveNext()) Carrega_Pessoa();
    });
    return true;
}

bool PersonScreen::CmdNavegUlt() {
    if (!host_.Verifica_Alteracoes()) return false;
    guarded([this] {
        if (selection_.moveLast()) Carrega_Pessoa();
    });
    return true;
}

void PersonScreen::Verif_tot_reg() {
    // An empty selection shows 0 of 0 and leaves the person count unraised.
    if (selection_.count() == 0) {
        total_ = 0;
        showCounter(0, 0);
        return;
    }
    // The position is zero-based, so the third row of ten shows 3 of 10.
    const int position = selection_.position();
    selection_.moveLast();
    selection_.moveFirst();
    total_ = selection_.count();
    connection_.raisePersonCount(total_);
    showCounter(position + 1, total_);
}

// ---- Searching --------------------------------------------------------------------------------

int PersonScreen::searchColumn() const {
    // The first checked of the four column buttons wins; -1 when none is checked.
    for (int i = 0; i < 4; ++i)
        if (w_.optProcurarCampo[size_t(i)]->isChecked()) return i;
    return -1;
}

int PersonScreen::matchMode() const {
    // 1 searches anywhere in the text, 0 from its start.
    return w_.optProcurar[1]->isChecked() ? 1 : 0;
}

void PersonScreen::chooseSearchColumn(int index) {
    QRadioButton* start = w_.optProcurar[0];
    QRadioButton* anywhere = w_.optProcurar[1];
    // Observations and registration numbers are searched anywhere in the text.
    if (index == 1 || index == 3) {
        anywhere->setChecked(true);
        start->setEnabled(false);
    } else {
        // Other columns only enable "start" again; the chosen match mode stays as it was.
        start->setEnabled(true);
    }
}

void PersonScreen::search(const QString& criterion, const QString& typed) {
    // Without a record set there is nothing to search and no message.
    if (!selection_.recordset()) return;
    bool found = false;
    try {
        found = selection_.findFirst(criterion);
    } catch (const db::Error& e) {
        // Only a criterion the engine refuses finds nobody; a lock, a read error or damage is
        // shown in the engine's words.
        if (!e.refused()) {
            ui_.inform(e.description(), QString(), ui::Icon::Exclamation);
            return;
        }
        found = false;
    }
    // A refused criterion reaches here as not found and gets the same message as a search that
    // matched nobody.
    if (found) {
        guarded([this] { Carrega_Pessoa(); });
        return;
    }
    // When nothing is found, the fields are hidden, the typed text is named in the message and
    // focus returns to the search input.
    Mostra_Campos(false);
    host_.Mens(typed + QStringLiteral(" não encontrado !"));
    w_.txtProcurar->setFocus();
}

void PersonScreen::cmdBuscar() {
    if (!host_.Verifica_Alteracoes()) return;
    const QString typed = w_.txtProcurar->text();
    const QString criterion = searchCriterion(typed, searchColumn(), matchMode());
    // Stored so that cmdProcurarProximo repeats this same criterion.
    host_.lastCriterion() = criterion;
    search(criterion, typed);
}

void PersonScreen::cmdProcurar() {
    if (!host_.Verifica_Alteracoes()) return;
    const QString typed = w_.txtProcurar->text();
    // Always searches column 1, whichever column button is checked.
    const QString criterion = searchCriterion(typed, 1, matchMode());
    host_.lastCriterion() = criterion;
    search(criterion, typed);
}

void PersonScreen::cmdProcurarProximo() {
    if (selection_.count() == 0) return;
    try {
        // No further match leaves the shown person; a refused criterion ends silently.
        if (!selection_.findNext(host_.lastCriterion())) return;
    } catch (const db::Error& e) {
        if (!e.refused()) ui_.inform(e.description(), QString(), ui::Icon::Exclamation);
        return;
    }
    guarded([this] { Carrega_Pessoa(); });
}

}  // namespace people
