// The main window's entries that open the selection windows: the filter window, the marking
// window and the whole-database marks, the marked filter and its removal, the name picker.
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <memory>

#include "db/recordset.h"
#include "middle/theme/theme.h"
#include "middle/ui/ui.h"
#include "people/person_screen.h"
#include "people/screen_layout.h"
#include "selection/frm_filtrar.h"
#include "selection/frm_marcar.h"
#include "selection/frm_nomes.h"
#include "selection/marking.h"
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

namespace {

theme::Cores colours(frmEntrada& w) {
    return theme::Cores::of(w.context().settings.cor_fundo, w.context().settings.cor_frente);
}

// Shows the selection's current person even when it is the number already on screen: marks
// and memberships may have changed underneath, and a stale mark box would be written back by
// the next save.
void reloadShownPerson(frmEntrada& w) {
    db::Recordset* rs = w.selection().recordset();
    if (!rs || rs->recordCount() == 0 || rs->eof() || rs->bof()) return;
    w.screen().Carrega_Pessoa(/*force=*/true);
}

// After the selection was replaced: recount, show its first person (or nobody), and tell the
// name picker its list is stale.
void selectionReplaced(frmEntrada& w) {
    people::PersonScreen& s = w.screen();
    db::Recordset* rs = w.selection().recordset();
    w.selection().setNameListStale(true);
    if (!rs || rs->recordCount() == 0) {
        s.Mostra_Campos(false);
        s.Verif_tot_reg();
        return;
    }
    s.Verif_tot_reg();
    reloadShownPerson(w);
}

void setIndicator(frmEntrada& w, bool shown) {
    if (QLabel* sign = w.frameWidgets().imgFiltrando) sign->setVisible(shown);
}

// Opens statement as the new selection; false (after the message) when the engine refused. On a
// large registry the statement takes seconds: the wait says what is being done.
bool replaceSelection(frmEntrada& w, const QString& statement, const QString& waitText) {
    ui::Ui& ui = w.context().ui;
    w.beginWait(waitText);
    try {
        w.selection().replace(
            w.connection().database()->openRecordset(statement, db::RecordsetType::Dynaset));
    } catch (const db::Error& e) {
        w.endWait();
        ui.inform(e.description(), QString(), ui::Icon::Exclamation);
        return false;
    }
    w.endWait();
    return true;
}

bool usable(frmEntrada& w) {
    return w.connection().isOpen() && w.connection().database();
}

void openFilter(frmEntrada& w) {
    if (!usable(w) || !w.Verifica_Alteracoes()) return;
    db::Connection& c = w.connection();
    selection::FilterSources src;
    if (QComboBox* groups = w.screen().widgets().cmbGrupos) {
        for (int i = 0; i < groups->count(); ++i)
            src.groups.append({groups->itemText(i), groups->itemData(i).toInt()});
    } else {
        src.groups = db::groupChoices(*c.database());
    }
    src.occurrenceTypes = db::occurrenceTypeChoices(*c.database());
    src.catalogue = frame::Catalogo_Campos(c.database());
    if (db::Recordset* rs = w.selection().recordset())
        for (int i = 0; i < rs->fieldCount(); ++i) src.columns << rs->field(i).name;
    else
        for (const db::Field& f : c.database()->tableDef(QStringLiteral("CLIENTES")).fields)
            src.columns << f.name;
    src.cores = colours(w);

    selection::frmFiltrar dlg(*c.database(), w.context().ui, std::move(src), &w);
    if (w.context().ui.runModal(dlg) != QDialog::Accepted) return;  // the selection stays
    std::unique_ptr<db::Recordset> result = dlg.takeSelection();
    if (!result) return;
    setIndicator(w, false);
    w.selection().replace(std::move(result));
    setIndicator(w, dlg.indicator());
    selectionReplaced(w);
}

void openMarking(frmEntrada& w) {
    if (!usable(w) || !w.Verifica_Alteracoes()) return;
    db::Connection& c = w.connection();
    selection::frmMarcar dlg(*c.database(), w.selection().recordset(), w.context().ui, colours(w),
                             &w);
    w.context().ui.runModal(dlg);
    if (dlg.toggled()) reloadShownPerson(w);
}

void markAll(frmEntrada& w, bool mark) {
    if (!usable(w) || !w.Verifica_Alteracoes()) return;
    ui::Ui& ui = w.context().ui;
    w.beginWait(mark ? QStringLiteral("Aguarde: marcando todas as pessoas...")
                     : QStringLiteral("Aguarde: desmarcando todas as pessoas..."));
    try {
        selection::markWholeDatabase(*w.connection().database(), mark);
    } catch (const db::Error& e) {
        w.endWait();
        ui.inform(e.description(), QString(), ui::Icon::Exclamation);
        return;
    }
    w.endWait();
    db::Recordset* rs = w.selection().recordset();
    if (rs && rs->recordCount() > 0) {
        rs->moveFirst();
        reloadShownPerson(w);
    }
}

// A control where Ctrl+A selects the typed text.
bool selectsItsText(const QWidget* w) {
    if (!w) return false;
    if (auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable();
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

}  // namespace

void Filtrar_Marcados(frmEntrada& w) {
    if (!usable(w) || !w.Verifica_Alteracoes()) return;
    if (!replaceSelection(w, selection::kMarkedFilter,
                          QStringLiteral("Aguarde: separando as pessoas marcadas...")))
        return;
    setIndicator(w, true);
    selectionReplaced(w);
}

bool Seleciona_Pessoas(frmEntrada& w, const QString& statement, const QString& waitText) {
    if (!usable(w)) return false;
    if (!replaceSelection(w, statement, waitText)) return false;
    setIndicator(w, true);
    selectionReplaced(w);
    return true;
}

void Desfiltrar(frmEntrada& w) {
    if (!usable(w) || !w.Verifica_Alteracoes()) return;
    setIndicator(w, false);
    if (!replaceSelection(w, selection::kNoFilter,
                          QStringLiteral("Aguarde: voltando a todas as pessoas...")))
        return;
    selectionReplaced(w);
}

void wireSelection(frmEntrada& w) {
    frmEntrada* win = &w;
    w.onCommand(QStringLiteral("mnu_opc_filtro"), [win] { openFilter(*win); });
    w.onCommand(QStringLiteral("FILTRAR"), [win] { openFilter(*win); });
    w.onCommand(QStringLiteral("mnu_opc_marcar_individual"), [win] { openMarking(*win); });
    w.onCommand(QStringLiteral("MARCAR"), [win] { openMarking(*win); });
    w.onCommand(QStringLiteral("mnu_opc_marcar_todos"), [win] { markAll(*win, true); });
    w.onCommand(QStringLiteral("mnu_opc_marcar_desmarcar"), [win] { markAll(*win, false); });
    w.onCommand(QStringLiteral("FILTRAMARCADOS"), [win] { Filtrar_Marcados(*win); });
    w.onCommand(QStringLiteral("DESFILTRAR"), [win] { Desfiltrar(*win); });

    // The name picker lives from its first use on, hidden between uses.
    auto picker = std::make_shared<selection::frmNomes*>(nullptr);
    auto openPicker = [win, picker] {
        if (!usable(*win)) return;
        if (!*picker) {
            *picker = new selection::frmNomes(win->selection(), win->context().ui, win);
            (*picker)->verificaAlteracoes = [win] { return win->Verifica_Alteracoes(); };
            (*picker)->showPerson = [win] { reloadShownPerson(*win); };
        }
        (*picker)->activate(colours(*win));
        win->context().ui.runModal(**picker);
    };
    if (QPushButton* listar = w.screen().widgets().cmdListar)
        QObject::connect(listar, &QPushButton::clicked, &w, openPicker);

    // The keys of the key table that open these.
    auto key = [&w](int k, Qt::KeyboardModifiers m, std::function<void()> run) {
        w.onKey(k, m, [run] {
            run();
            return true;
        });
    };
    key(Qt::Key_F, Qt::ControlModifier, [win] { openFilter(*win); });
    key(Qt::Key_M, Qt::ControlModifier, [win] { openMarking(*win); });
    // Inside a text input Ctrl+A selects its text and Ctrl+E goes to the end of its line, as
    // everywhere on the desktop; from anywhere else they mark and unmark everybody.
    w.onKey(Qt::Key_A, Qt::ControlModifier, [win] {
        if (selectsItsText(win->focusWidget())) return false;
        markAll(*win, true);
        return true;
    });
    w.onKey(Qt::Key_E, Qt::ControlModifier, [win] {
        if (selectsItsText(win->focusWidget())) return false;
        markAll(*win, false);
        return true;
    });
    key(Qt::Key_Q, Qt::ControlModifier, [win] { Filtrar_Marcados(*win); });
    key(Qt::Key_D, Qt::ControlModifier, [win] { Desfiltrar(*win); });
    w.onKey(Qt::Key_F12, Qt::NoModifier, [win] {
        QPushButton* listar = win->screen().widgets().cmdListar;
        if (!listar || !listar->isEnabled() || !listar->isVisibleTo(win)) return false;
        listar->click();
        return true;
    });
}

}  // namespace shell
