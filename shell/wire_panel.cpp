// The main window's entry and key that open the panel of charts, and the selection it lends
// the panel: a bar chosen there replaces the selection as the filter window's result does.
#include "shell/wire_panel.h"

#include <QAction>
#include <QMenu>

#include "middle/theme/theme.h"
#include "middle/ui/ui.h"
#include "panel/frm_painel.h"
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

namespace {

class MainWindowHost : public panel::PanelHost {
  public:
    explicit MainWindowHost(frmEntrada& w) : w_(w) {}
    const db::Recordset* currentSelection() override { return w_.selection().recordset(); }
    bool makeSelection(const QString& statement) override {
        return Seleciona_Pessoas(w_, statement,
                                 QStringLiteral("Aguarde: separando as pessoas escolhidas..."));
    }

  private:
    frmEntrada& w_;
};

}  // namespace

void openPanel(frmEntrada& w) {
    if (!w.connection().isOpen() || !w.connection().database() || !w.Verifica_Alteracoes()) return;
    MainWindowHost host(w);
    // The first opening on a large registry makes the panel's indexes: the wait says so.
    w.beginWait(QStringLiteral("Aguarde: preparando o painel..."));
    panel::frmPainel dlg(
        *w.connection().database(), w.context().ui, host,
        theme::Cores::of(w.context().settings.cor_fundo, w.context().settings.cor_frente), &w);
    w.endWait();
    w.context().ui.runModal(dlg);
}

void wirePanel(frmEntrada& w) {
    // The entry goes after the marking entries of the Options menu.
    if (QMenu* opc = w.frameWidgets().mnu_opc) {
        QAction* before = nullptr;
        const QList<QAction*> actions = opc->actions();
        for (int i = 0; i + 1 < actions.size(); ++i)
            if (actions[i]->menu() &&
                actions[i]->menu()->objectName() == QLatin1String("mnu_opc_marcar"))
                before = actions[i + 1];
        auto* entry = new QAction(QStringLiteral("&Painel"), opc);
        entry->setObjectName(QStringLiteral("mnu_opc_painel"));
        entry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
        entry->setShortcutContext(Qt::WidgetShortcut);  // the key table below runs the key
        opc->insertAction(before, entry);
        w.addEntry(entry);
    }
    frmEntrada* win = &w;
    w.onCommand(QStringLiteral("mnu_opc_painel"), [win] { openPanel(*win); });
    w.onKey(Qt::Key_P, Qt::ControlModifier, [win] {
        openPanel(*win);
        return true;
    });
}

}  // namespace shell
