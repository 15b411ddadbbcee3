// The main window's entries that open the batch windows: the menu entry "&Operações em Lote"
// and its key Ctrl+5.
#include <QAction>
#include <QComboBox>
#include <QLabel>

#include "batch/frm_massa.h"
#include "db/recordset.h"
#include "middle/ui/ui.h"
#include "people/person_screen.h"
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

namespace {

// The marked filter, as its toolbar key runs it (owned by the selection windows).
void filterMarked(frmEntrada& w) {
    if (QAction* a = w.frameWidgets().tools.value(QStringLiteral("FILTRAMARCADOS"));
        a && a->isEnabled())
        a->trigger();
}

QList<db::ChooserItem> groupsOf(frmEntrada& w) {
    QList<db::ChooserItem> out;
    const QComboBox* c = w.screen().widgets().cmbGrupos;
    for (int i = 0; i < c->count(); ++i) {
        if (c->itemText(i).isEmpty() && !c->itemData(i).isValid()) continue;
        out << db::ChooserItem{c->itemText(i), c->itemData(i).toInt()};
    }
    return out;
}

void openBatch(frmEntrada& w) {
    if (!w.connection().isOpen() || !w.Verifica_Alteracoes()) return;
    frmEntrada* win = &w;
    batch::MassaLink link{
        w.connection(), w.selection(), w.context().ui, w.context().settings, w.context().folders,
        groupsOf(w), frame::Catalogo_Campos(w.connection().database()),
        frame::Pasta_Imagens(w.connection().path(), w.context().folders.dataFolder),
        [win] { win->screen().Verif_tot_reg(); }, [win] { showCurrentAgain(*win); },
        [win] { filterMarked(*win); },
        // The label mode: the labels window of the menu, over the current selection.
        [win] {
            if (QAction* a = win->frameWidgets().mnu_opc_EtiqMala; a->isEnabled()) a->trigger();
        }};
    batch::frmMassa dlg(std::move(link), &w);
    w.context().ui.runModal(dlg);
    // Back on the main window at the selection's first person.
    if (db::Recordset* rs = w.selection().recordset(); rs && rs->recordCount() > 0) {
        rs->moveFirst();
        showCurrentAgain(w);
    }
}

}  // namespace

// The current person shown again even when it is the number already on screen: a batch run may
// have changed its memberships, occurrences or mark, and a stale screen would write them back at
// the next save. An emptied selection shows nobody.
void showCurrentAgain(frmEntrada& w) {
    db::Recordset* rs = w.selection().recordset();
    if (!rs || rs->recordCount() == 0) {
        w.screen().Mostra_Campos(false);
        return;
    }
    if (rs->eof() || rs->bof()) rs->moveFirst();
    w.screen().Carrega_Pessoa(/*force=*/true);
}

void wireBatch(frmEntrada& w) {
    frmEntrada* win = &w;
    w.onCommand(QStringLiteral("mnu_opc_mover"), [win] { openBatch(*win); });
    w.onKey(Qt::Key_5, Qt::ControlModifier, [win] {
        if (QAction* a = win->frameWidgets().mnu_opc_mover; a->isVisible() && a->isEnabled())
            a->trigger();
        return true;
    });
}

}  // namespace shell
