// The main window's entries that open the reference windows: the groups, street types and
// occurrence types editors. When one closes, the chooser of the main window it feeds is filled
// again (and the group keys, which the groups editor stores, are already in the settings).
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include "db/connection.h"
#include "middle/ui/ui.h"
#include "people/person_screen.h"
#include "reference/frm_grupos.h"
#include "reference/frm_logradouros.h"
#include "reference/frm_ocorrencias.h"
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

namespace {
// Fills a chooser of the main window again, keeping an empty first entry when it has one.
void refill(QComboBox* c, const QList<reference::Entry>& items, bool emptyFirst = false) {
    c->clear();
    if (emptyFirst) c->addItem(QString());
    for (const reference::Entry& i : items) c->addItem(i.name, i.number);
    c->setCurrentIndex(-1);
}

void run(frmEntrada& w, QDialog& window) {
    w.context().ui.runModal(window);
}

// Runs work on the open database; an engine error is shown and the window stays usable.
void guarded(frmEntrada& w, const std::function<void()>& work) {
    try {
        work();
    } catch (const db::Error& e) {
        w.context().ui.inform(
            QStringLiteral("Não foi possível ler o banco de dados.") + QChar(13) + e.description(),
            QString(), ui::Icon::Exclamation);
    }
}

void refillGroups(frmEntrada& w, db::Database& d) {
    QComboBox* chooser = w.screen().widgets().cmbGrupos;
    refill(chooser, reference::GroupsTable(d).enabled());
    // The shown person's groups take their new names.
    QListWidget* mine = w.screen().widgets().lstGrupos;
    for (int i = 0; i < mine->count(); ++i) {
        const int at = chooser->findData(mine->item(i)->data(Qt::UserRole));
        if (at >= 0) mine->item(i)->setText(chooser->itemText(at));
    }
}

void refillStreetTypes(frmEntrada& w, db::Database& d) {
    // The shown person keeps the word typed into its address.
    QComboBox* c = w.screen().widgets().cmbLogr;
    const QString shown = c->currentText();
    refill(c, reference::StreetTypesTable(d).load(), true);
    c->setCurrentIndex(c->findText(shown, Qt::MatchExactly));
}

void refillOccurrenceTypes(frmEntrada& w, db::Database& d) {
    QComboBox* c = w.frameWidgets().cmbTipoOcorrencia;
    const QVariant shown = c->currentIndex() >= 0 ? c->currentData() : QVariant();
    QPushButton* save = w.frameWidgets().cmdOcorrenciasSalvar;
    const bool pending = save->isEnabled();
    refill(c, reference::OccurrenceTypesTable(d).enabled());
    // The shown occurrence keeps its type when it is still offered.
    if (shown.isValid()) c->setCurrentIndex(c->findData(shown));
    save->setEnabled(pending);
}
}  // namespace

void refreshChoosers(frmEntrada& w) {
    db::Database* d = w.connection().database();
    if (!d || !w.connection().isOpen()) return;
    guarded(w, [&] {
        refillGroups(w, *d);
        refillStreetTypes(w, *d);
        refillOccurrenceTypes(w, *d);
    });
}

void wireReference(frmEntrada& w) {
    w.onCommand(QStringLiteral("mnu_opc_grupos"), [&w] {
        db::Database* d = w.connection().database();
        if (!d) return;
        guarded(w, [&] {
            reference::frmGrupos window(*d, w.context().settings, w.context().ui, &w);
            run(w, window);
            refillGroups(w, *d);
        });
    });
    w.onCommand(QStringLiteral("mnu_opc_logradouros"), [&w] {
        db::Database* d = w.connection().database();
        if (!d) return;
        guarded(w, [&] {
            reference::frmLogradouros window(*d, w.context().settings, w.context().ui, &w);
            run(w, window);
            refillStreetTypes(w, *d);
        });
    });
    w.onCommand(QStringLiteral("mnu_opc_tipos_ocorrencias"), [&w] {
        db::Database* d = w.connection().database();
        if (!d) return;
        guarded(w, [&] {
            reference::frmOcorrencias window(*d, w.context().settings, w.context().ui, &w);
            run(w, window);
            refillOccurrenceTypes(w, *d);
        });
    });
}

}  // namespace shell
