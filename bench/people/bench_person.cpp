// The person screen of the real program on a 1,000,000-person demo file (TELMORA_BENCH_DB,
// made by `telmora-db demo FILE 1000000`), offscreen. The file is copied first: saving adds
// people to the copy, never to the demo file.
//
//   ShowPerson       Carrega_Pessoa of a person not shown yet (row read, memberships,
//                    occurrences, every input filled)
//   PageDownRepaint  Page Down pressed in the window, then the window painted
//   DownRepaint      Down (three persons), then the window painted
//   NameSearch/...   cmdBuscar by name from the start of the name, on the set as opened; the
//                    engine's remembered matches are forgotten before each search
//   SaveNewPerson    cmdGravar of a new person (checks, number, row, membership, recount)
//   MarkPerson       F9 on the shown person
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include "bench/common/program_world.h"
#include "bench/common/silent_ui.h"
#include "db/recordset.h"
#include "ground/settings/settings.h"
#include "middle/ui/ui.h"
#include "people/person_screen.h"
#include "shell/frm_entrada.h"
#include "shell/startup.h"

namespace {

using bench::SilentUi;

struct World : bench::ProgramWorld {
    bool start() {
        if (!startOn(QStringLiteral("bench-person.dbk"))) return false;
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
        w->screen().CmdNavegPri();
        return true;
    }
    void forgetShown() { w->findChild<QLabel*>(QStringLiteral("lblNseq"))->clear(); }
    void press(int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* target = w->focusWidget() ? w->focusWidget() : w;
        QKeyEvent press(QEvent::KeyPress, key, m);
        QApplication::sendEvent(target, &press);
    }
    // Any change of the database makes the engine forget the matches it remembers.
    void touch() {
        w->connection().database()->execute(
            QStringLiteral("update PARAMETROS set dir_fotos_lembrar='N'"));
    }
};

World* world = nullptr;

void ShowPerson(benchmark::State& state) {
    auto* rs = world->rs();
    const int n = rs->recordCount();
    QRandomGenerator random(42);
    for (auto _ : state) {
        state.PauseTiming();
        rs->setAbsolutePosition(int(random.bounded(n)));
        world->forgetShown();
        state.ResumeTiming();
        world->w->screen().Carrega_Pessoa();
    }
}
BENCHMARK(ShowPerson)->Unit(benchmark::kMillisecond);

void PageDownRepaint(benchmark::State& state) {
    auto* rs = world->rs();
    rs->setAbsolutePosition(rs->recordCount() / 2);
    world->w->screen().Carrega_Pessoa();
    for (auto _ : state) {
        world->press(Qt::Key_PageDown);
        world->w->repaint();
    }
}
BENCHMARK(PageDownRepaint)->Unit(benchmark::kMillisecond);

void DownRepaint(benchmark::State& state) {
    auto* rs = world->rs();
    rs->setAbsolutePosition(rs->recordCount() / 3);
    world->w->screen().Carrega_Pessoa();
    for (auto _ : state) {
        world->press(Qt::Key_Down);
        world->w->repaint();
    }
}
BENCHMARK(DownRepaint)->Unit(benchmark::kMillisecond);

void NameSearch(benchmark::State& state, const char* typed) {
    auto* box = world->w->findChild<QLineEdit*>(QStringLiteral("txtProcurar"));
    bool found = true;
    for (auto _ : state) {
        state.PauseTiming();
        world->w->screen().CmdNavegPri();
        world->touch();
        box->setText(QString::fromUtf8(typed));
        state.ResumeTiming();
        world->w->screen().cmdBuscar();
        found = world->w->findChild<QLineEdit*>(QStringLiteral("txtNome"))->isVisibleTo(world->w);
    }
    state.SetLabel(found ? "found" : "not found");
}
BENCHMARK_CAPTURE(NameSearch, common_first_name, "maria")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NameSearch, full_name, "zélia távora")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(NameSearch, nobody, "xyzzy")->Unit(benchmark::kMillisecond)->Iterations(5);

void SaveNewPerson(benchmark::State& state) {
    auto* nome = world->w->findChild<QLineEdit*>(QStringLiteral("txtNome"));
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world->w->screen().cmdNovo();
        nome->setText(QStringLiteral("PESSOA DE MEDIDA %1").arg(++i));
        state.ResumeTiming();
        world->w->screen().cmdGravar();
    }
}
BENCHMARK(SaveNewPerson)->Unit(benchmark::kMillisecond);

void MarkPerson(benchmark::State& state) {
    world->w->screen().CmdNavegPri();
    for (auto _ : state) world->w->screen().Marcar_Desmarcar_Este();
}
BENCHMARK(MarkPerson)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    World w;
    QElapsedTimer opening;
    opening.start();
    if (!w.start()) {
        fprintf(stderr, "TELMORA_BENCH_DB must name a demo file (telmora-db demo FILE 1000000)\n");
        return 1;
    }
    fprintf(stderr, "program started on a copy of the demo file in %lld ms\n",
            static_cast<long long>(opening.elapsed()));
    world = &w;
    benchmark::RunSpecifiedBenchmarks();
    world = nullptr;
    return 0;
}
