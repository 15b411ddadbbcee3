// The main window's entry that opens the duplicate finder, and what the finder borrows of it:
// the current selection, the photos' folder, and the person shown again after a merge (the
// removed person may be the one on screen, and a stale screen would write it back).
#include "shell/wire_dedupe.h"

#include <QAction>
#include <QMenu>

#include "db/recordset.h"
#include "dedupe/frm_duplicados.h"
#include "middle/frame/frame.h"
#include "middle/theme/theme.h"
#include "middle/ui/ui.h"
#include "people/person_screen.h"
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

namespace {

class MainWindowHost : public dedupe::DedupeHost {
  public:
    explicit MainWindowHost(frmEntrada& w) : w_(w) {}
    const db::Recordset* currentSelection() override { return w_.selection().recordset(); }
    QString imagesFolder() override {
        return frame::Pasta_Imagens(w_.connection().path(), w_.context().folders.dataFolder);
    }
    void registryChanged() override {
        db::Recordset* rs = w_.selection().recordset();
        if (rs) rs->requery();
        w_.screen().Verif_tot_reg();
        if (!rs || rs->recordCount() == 0) {
            w_.screen().Mostra_Campos(false);
            return;
        }
        if (rs->eof() || rs->bof()) rs->moveFirst();
        w_.screen().Carrega_Pessoa(/*force=*/true);
    }

  private:
    frmEntrada& w_;
};

}  // namespace

void openDuplicates(frmEntrada& w) {
    if (!w.connection().isOpen() || !w.connection().database() || !w.Verifica_Alteracoes()) return;
    MainWindowHost host(w);
    dedupe::frmDuplicados dlg(
        *w.connection().database(), w.context().ui, host,
        theme::Cores::of(w.context().settings.cor_fundo, w.context().settings.cor_frente), &w);
    w.context().ui.runModal(dlg);
}

void wireDedupe(frmEntrada& w) {
    // The entry goes right after the panel's, or at the end of the Options menu.
    if (QMenu* opc = w.frameWidgets().mnu_opc) {
        QAction* before = nullptr;
        const QList<QAction*> actions = opc->actions();
        for (int i = 0; i + 1 < actions.size(); ++i)
            if (actions[i]->objectName() == QLatin1String("mnu_opc_painel"))
                before = actions[i + 1];
        auto* entry = new QAction(QStringLiteral("Pessoas &repetidas..."), opc);
        entry->setObjectName(QStringLiteral("mnu_opc_duplicados"));
        opc->insertAction(before, entry);
        w.addEntry(entry);
    }
    frmEntrada* win = &w;
    w.onCommand(QStringLiteral("mnu_opc_duplicados"), [win] { openDuplicates(*win); });
}

}  // namespace shell
