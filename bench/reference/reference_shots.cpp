// Opens the occurrence panels and the three reference editors of the real program on a registry
// file and saves a picture of each, as a user would see them: reference_shots FILE OUTFOLDER
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include "bench/common/program_world.h"
#include "db/connection.h"
#include "ground/settings/settings.h"
#include "middle/ui/ui.h"
#include "people/person_screen.h"
#include "reference/frm_grupos.h"
#include "reference/frm_logradouros.h"
#include "reference/frm_ocorrencias.h"
#include "shell/frm_entrada.h"
#include "shell/startup.h"

namespace {

// Shows the widget, then gives the event loop five passes so the layout and painting it has queued
// are done before the picture is grabbed.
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
    // Writes two settings through the lambda before the main window is used; if the program does
    // not start, the exit code is 1.
    if (!world.startProgram(file, [] {
            settings::writeInt(QStringLiteral("mostra_ocorrencias2"), 1);
            settings::writeInt(QStringLiteral("FKey1"), 2);
        }))
        return 1;
    shell::frmEntrada* w = world.w;
    db::Database& d = *w->connection().database();

    // The first person with three or more occurrences, its list panel open too.
    auto* total = w->findChild<QLabel*>(QStringLiteral("lblTotOcorr"));
    // Walks the first 500 people of the selection: the total label reads like "1/4", and the part
    // after the slash is the count, so 4 stops the loop. If nobody reaches 3, the person at
    // position 499 stays loaded and is the one pictured.
    db::Recordset* rs = w->selection().recordset();
    for (int i = 0; i < 500; ++i) {
        rs->setAbsolutePosition(i);
        w->screen().Carrega_Pessoa();
        if (total->text().section(QLatin1Char('/'), 1).toInt() >= 3) break;
    }
    // One step back through the occurrences before the first picture is taken.
    w->findChild<QPushButton*>(QStringLiteral("cmdOcorrenciasAnt"))->click();
    settle(w);
    w->grab().save(out + QStringLiteral("/frmEntrada_ocorrencias.png"));
    // One click opens the list panel; a second click would hide it again.
    w->findChild<QPushButton*>(QStringLiteral("cmdOcorrencias2"))->click();
    settle(w);
    w->grab().save(out + QStringLiteral("/frmEntrada_lista_ocorrencias.png"));

    {
        // Each editor lives in its own block, so it is destroyed before the next one is built.
        reference::frmGrupos g(d, w->context().settings, world.ui, w);
        auto* list = g.findChild<QListWidget*>();
        // Chooses the last group; on an empty list count() - 1 is -1, which leaves no row current.
        list->setCurrentRow(list->count() - 1);
        settle(&g);
        g.grab().save(out + QStringLiteral("/frmGrupos.png"));
    }
    {
        reference::frmLogradouros l(d, w->context().settings, world.ui, w);
        l.findChild<QListWidget*>()->setCurrentRow(1);
        settle(&l);
        l.grab().save(out + QStringLiteral("/frmLogradouros.png"));
    }
    {
        reference::frmOcorrencias o(d, w->context().settings, world.ui, w);
        o.findChild<QListWidget*>()->setCurrentRow(0);
        settle(&o);
        o.grab().save(out + QStringLiteral("/frmOcorrencias.png"));
    }
    // Returns 0 even when a picture fails to save.
    return 0;
}
