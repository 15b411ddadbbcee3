// The selection of the real program on a 1,000,000-person demo file (TELMORA_BENCH_DB, made by
// `telmora-db demo FILE 1000000`), offscreen, on a copy of the file.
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

#include "bench/common/program_world.h"
#include "bench/common/silent_ui.h"
#include "db/recordset.h"
#include "ground/settings/settings.h"
#include "middle/ui/ui.h"
#include "people/person_screen.h"
#include "people/screen_layout.h"
#include "selection/frm_marcar.h"
#include "selection/marking.h"
#include "shell/frm_entrada.h"
#include "shell/startup.h"

namespace {

using bench::SilentUi;

struct World : bench::ProgramWorld {
    bool start() { return startOn(QStringLiteral("bench-selection.dbk")); }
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
    selection::frmMarcar dlg(world->db(), world->w->connection().mainRecordset(), world->ui, {},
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
        selection::frmMarcar dlg(world->db(), world->w->connection().mainRecordset(), world->ui, {},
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
        world->w->connection().setMainRecordset(std::move(rs));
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

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    World w;
    if (!w.start()) {
        fprintf(stderr, "TELMORA_BENCH_DB must name a demo file (telmora-db demo FILE 1000000)\n");
        return 1;
    }
    world = &w;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world = nullptr;
    return 0;
}
