// The selection of the real program on a 1,000,000-person demo file (TELMORA_BENCH_DB, made by
// `telmora-db demo FILE 1000000`), offscreen, on a copy of the file; or on a registry on a
// PostgreSQL server (TELMORA_BENCH_PG, the demo copied there by `telmora-db copiar`), used as it
// is: the marks benchmarks mark and unmark in turn, an even number of times, and leave the marks
// as they found them.
//
//   MarkAllMenu            "Marcar Todos" / "Desmarcar Todos" of the menu, in turn
//   MarkingWholeListing    the marking window over everybody: "Toda listagem", then "Marcar
//                          Todos" / "Desmarcar Todos" in turn (one statement each)
//   OpenMarkingWindow      the marking window over everybody, up to its list drawn
//   FirstPersonAfter/...   after a filter's statement has run: the new selection installed,
//                          recounted and its first person shown
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include "bench/common/program_world.h"
#include "bench/common/silent_ui.h"
#include "db/recordset.h"
#include "ground/settings/settings.h"
#include "middle/ui/ui.h"
#include "people/person_screen.h"
#include "people/screen_layout.h"
#include "selection/frm_marcar.h"
#include "selection/frm_nomes.h"
#include "selection/marking.h"
#include "shell/frm_entrada.h"
#include "shell/startup.h"

namespace {

using bench::SilentUi;

struct World : bench::ProgramWorld {
    bool start() {
        const QString server = qEnvironmentVariable("TELMORA_BENCH_PG");
        if (!server.isEmpty()) return startProgram(server);
        return startOn(QStringLiteral("bench-selection.dbk"));
    }
};

World* world = nullptr;

void MarkAllMenu(benchmark::State& state) {
    bool mark = true;
    for (auto _ : state) {
        world->w
            ->findChild<QAction*>(mark ? QStringLiteral("mnu_opc_marcar_todos")
                                       : QStringLiteral("mnu_opc_marcar_desmarcar"))
            ->trigger();
        mark = !mark;
    }
}
BENCHMARK(MarkAllMenu)->Unit(benchmark::kMillisecond)->Iterations(4);

void MarkingWholeListing(benchmark::State& state) {
    selection::frmMarcar dlg(world->db(), world->w->selection().recordset(), world->ui, {},
                             world->w);
    dlg.findChild<QRadioButton*>(QStringLiteral("optAplicar_1"))->click();
    bool mark = true;
    for (auto _ : state) {
        dlg.findChild<QPushButton*>(mark ? QStringLiteral("cmdTodos") : QStringLiteral("cmdNenhum"))
            ->click();
        mark = !mark;
    }
    state.SetLabel(std::to_string(dlg.model().rowCount()) + " lines");
}
BENCHMARK(MarkingWholeListing)->Unit(benchmark::kMillisecond)->Iterations(4);

void OpenMarkingWindow(benchmark::State& state) {
    for (auto _ : state) {
        selection::frmMarcar dlg(world->db(), world->w->selection().recordset(), world->ui, {},
                                 world->w);
        dlg.show();
        dlg.list()->repaint();
        dlg.hide();
    }
}
BENCHMARK(OpenMarkingWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

void FirstPersonAfter(benchmark::State& state, const char* statement) {
    for (auto _ : state) {
        state.PauseTiming();
        auto rs = world->db().openRecordset(QString::fromUtf8(statement));
        state.ResumeTiming();
        // What the window does once the statement has run.
        world->w->selection().replace(std::move(rs));
        world->w->screen().Verif_tot_reg();
        world->w->screen().widgets().lblNseq->clear();
        world->w->screen().Carrega_Pessoa();
        world->w->repaint();
    }
}
BENCHMARK_CAPTURE(FirstPersonAfter, marked_filter,
                  "select * from CLIENTES where sel='S' order by nome")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(FirstPersonAfter, groups_1_2_marked,
                  "select DISTINCTROW numero,nome,sel from CLIENTES inner join CLIENTES_GRUPOS on "
                  "CLIENTES.numero = CLIENTES_GRUPOS.numero_cliente where sel='S' and ( "
                  "numero_grupo=1 or  numero_grupo=2)")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(FirstPersonAfter, everybody_by_name, "select * from CLIENTES order by nome")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The marked filter as the user gives it (the toolbar's button), everybody marked, up to the
// window idle again: the statement, the recount, the first person, and whatever the event loop
// does next.
void MarkedFilterEverybodyMarked(benchmark::State& state) {
    world->w->findChild<QAction*>(QStringLiteral("mnu_opc_marcar_todos"))->trigger();
    QAction* filter = world->w->findChild<QAction*>(QStringLiteral("FILTRAMARCADOS"));
    QAction* none = world->w->findChild<QAction*>(QStringLiteral("DESFILTRAR"));
    for (auto _ : state) {
        filter->trigger();
        world->w->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        none->trigger();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(world->rs()->recordCount()) + " people");
    world->w->findChild<QAction*>(QStringLiteral("mnu_opc_marcar_desmarcar"))->trigger();
}
BENCHMARK(MarkedFilterEverybodyMarked)->Unit(benchmark::kMillisecond)->Iterations(3);

// A few letters typed on the name picker's list over everybody by name, each a new search
// from the line the list stands on: the list's key search, as the keyboard starts it.
void NamePickerKeySearch(benchmark::State& state, const char* typed) {
    world->w->findChild<QAction*>(QStringLiteral("DESFILTRAR"))->trigger();
    selection::frmNomes picker(world->w->selection(), world->ui, world->w);
    picker.activate({});
    picker.show();
    QApplication::processEvents();
    QListView* list = picker.list();
    list->setCurrentIndex(picker.model()->index(500000));
    const QString text = QString::fromUtf8(typed);
    QString found;
    for (auto _ : state) {
        list->keyboardSearch(text);
        state.PauseTiming();
        found = picker.model()->line(list->currentIndex().row());
        QThread::msleep(QApplication::keyboardInputInterval() + 50);  // the next: a new search
        list->setCurrentIndex(picker.model()->index(500000));
        state.ResumeTiming();
    }
    state.SetLabel(found.toStdString());
}

// For comparison: the same search as a list model answers it by itself, reading line after line
// from the one the list stands on.
void NamePickerKeySearchLineByLine(benchmark::State& state) {
    world->w->findChild<QAction*>(QStringLiteral("DESFILTRAR"))->trigger();
    selection::frmNomes picker(world->w->selection(), world->ui, world->w);
    picker.activate({});
    selection::SelectionModel* model = picker.model();
    QModelIndexList hit;
    for (auto _ : state)
        hit = model->QAbstractListModel::match(model->index(500000), Qt::DisplayRole,
                                               QStringLiteral("Q"), 1,
                                               Qt::MatchStartsWith | Qt::MatchWrap);
    state.SetLabel(hit.isEmpty() ? "none" : model->line(hit[0].row()).toStdString());
}
BENCHMARK(NamePickerKeySearchLineByLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(NamePickerKeySearch, one_letter_M, "M")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(NamePickerKeySearch, jose_accents_left_out, "jose")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(NamePickerKeySearch, wraps_to_the_top_A, "ADRIANA")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(NamePickerKeySearch, nobody_Q, "Q")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    World w;
    if (!w.start()) {
        fprintf(stderr,
                "TELMORA_BENCH_DB must name a demo file (telmora-db demo FILE 1000000), or "
                "TELMORA_BENCH_PG a copy of it on a server (telmora-db copiar FILE ADDRESS)\n");
        return 1;
    }
    world = &w;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world = nullptr;
    return 0;
}
