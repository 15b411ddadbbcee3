// Opens the selection windows of the real program on a registry file and saves a picture of
// each, as a user would see them: selection_shots FILE OUTFOLDER
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "bench/common/program_world.h"
#include "db/connection.h"
#include "ground/settings/settings.h"
#include "middle/frame/frame.h"
#include "middle/ui/ui.h"
#include "selection/frm_filtrar.h"
#include "selection/frm_marcar.h"
#include "selection/frm_nomes.h"
#include "shell/frm_entrada.h"
#include "shell/startup.h"

namespace {

// Shows the window and lets the event loop run five times, so the pending layout and paint work is
// done before grab().
void settle(QWidget* w) {
    w->show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    bench::ProgramWorld world;
    if (!world.startProgram(file)) return 1;
    shell::frmEntrada* w = world.w;
    db::Connection& c = w->connection();
    // One default colour set, passed to the filter, marking and names windows.
    const theme::Cores cores;

    {
        // Gathers what the filter window offers: groups, occurrence types, the field catalogue and
        // the column names of the current selection's recordset.
        selection::FilterSources src;
        src.groups = db::groupChoices(*c.database());
        src.occurrenceTypes = db::occurrenceTypeChoices(*c.database());
        src.catalogue = frame::Catalogo_Campos(c.database());
        for (int i = 0; i < w->selection().recordset()->fieldCount(); ++i)
            src.columns << w->selection().recordset()->field(i).name;
        src.cores = cores;
        selection::frmFiltrar f(*c.database(), world.ui, src);
        // Fills the filter as a user might: the first option, the first two groups, two birth
        // dates with the month box ticked, and the first sort field.
        f.findChild<QRadioButton*>(QStringLiteral("Option1_1"))->setChecked(true);
        auto* groups = f.findChild<QListWidget*>(QStringLiteral("lstGrupos3"));
        groups->item(0)->setSelected(true);
        groups->item(1)->setSelected(true);
        f.findChild<QLineEdit*>(QStringLiteral("txtNascimento1"))
            ->setText(QStringLiteral("01032000"));
        f.findChild<QLineEdit*>(QStringLiteral("txtNascimento2"))
            ->setText(QStringLiteral("31032000"));
        f.findChild<QCheckBox*>(QStringLiteral("chkUsarMes"))->setChecked(true);
        f.findChild<QComboBox*>(QStringLiteral("cmbCamposClassificacao1"))->setCurrentIndex(0);
        settle(&f);
        f.grab().save(out + QStringLiteral("/frmFiltrar.png"));
    }
    {
        // The marking window over the current selection, built without a parent.
        selection::frmMarcar m(*c.database(), w->selection().recordset(), world.ui, cores);
        settle(&m);
        m.findChild<QLineEdit*>(QStringLiteral("txtIrLinha"))->setText(QStringLiteral("500000"));
        m.cmdIrLinha();
        auto* list = m.list();
        list->selectionModel()->select(m.model().index(500001), QItemSelectionModel::Select);
        list->selectionModel()->select(m.model().index(500003), QItemSelectionModel::Select);
        // Settled a second time so the new selection is painted before the grab.
        settle(&m);
        m.grab().save(out + QStringLiteral("/frmMarcar.png"));
    }
    {
        // Filters to the marked people first, so the names window lists only them and stands on
        // its fourth line.
        w->findChild<QAction*>(QStringLiteral("FILTRAMARCADOS"))->trigger();
        selection::frmNomes n(w->selection(), world.ui);
        n.activate(cores);
        n.list()->setCurrentIndex(n.model()->index(3));
        settle(&n);
        n.grab().save(out + QStringLiteral("/frmNomes.png"));
    }
    // The main window is pictured while the marked filter is still on.
    w->resize(1024, 700);
    settle(w);
    w->grab().save(out + QStringLiteral("/frmEntrada_marcados.png"));
    {
        // Everybody by name, and "zel" typed on the list: it stands on the first ZÉLIA.
        w->findChild<QAction*>(QStringLiteral("DESFILTRAR"))->trigger();
        selection::frmNomes n(w->selection(), world.ui);
        n.activate(cores);
        settle(&n);
        // The list takes focus before the key search; the hit becomes the current index and is
        // then selected on its own, so it shows highlighted.
        n.list()->setFocus();
        n.list()->keyboardSearch(QStringLiteral("zel"));
        n.list()->selectionModel()->select(n.list()->currentIndex(),
                                           QItemSelectionModel::ClearAndSelect);
        settle(&n);
        n.grab().save(out + QStringLiteral("/frmNomes_todos.png"));
    }
    // Returns 0 whatever the saves returned.
    return 0;
}
