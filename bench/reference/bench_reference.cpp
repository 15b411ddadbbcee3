// The occurrence panel and the reference editors of the real program on a 1,000,000-person demo
// file (TELMORA_BENCH_DB), offscreen. The file is copied first; the copy is what is measured.
//
//   ShowPersonWithOccurrences  Carrega_Pessoa of a person not shown yet, the occurrence panel
//                              open and filled (set reopened, newest occurrence shown)
//   PageOccurrences            the previous-occurrence button on the shown person
//   AllOccurrences             the list panel filled for the shown person (Todas_ocorr)
//   TextoOcorrencias           the listing fragment of one person (types read once)
//   OpenGroupsEditor           frmGrupos built: the groups listed and their member counts
//   CountGroupMembers          the member count the delete button asks, largest group
//   OpenOccurrenceTypesEditor  frmOcorrencias built
//   OpenStreetTypesEditor      frmLogradouros built
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include "bench/common/program_world.h"
#include "bench/common/silent_ui.h"
#include "db/recordset.h"
#include "ground/settings/settings.h"
#include "middle/ui/ui.h"
#include "people/occurrences_engine.h"
#include "people/person_screen.h"
#include "reference/frm_grupos.h"
#include "reference/frm_logradouros.h"
#include "reference/frm_ocorrencias.h"
#include "reference/reference_tables.h"
#include "shell/frm_entrada.h"
#include "shell/startup.h"

namespace {

using bench::SilentUi;

struct World : bench::ProgramWorld {
    bool start() {
        if (!startOn(QStringLiteral("bench-reference.dbk"),
                     [] { settings::writeInt(QStringLiteral("mostra_ocorrencias2"), 1); }))
            return false;
        w->screen().CmdNavegPri();
        return true;
    }
    void forgetShown() { w->findChild<QLabel*>(QStringLiteral("lblNseq"))->clear(); }
};

World* world = nullptr;

void ShowPersonWithOccurrences(benchmark::State& state) {
    auto* rs = world->rs();
    const int n = rs->recordCount();
    QRandomGenerator random(7);
    auto* total = world->w->findChild<QLabel*>(QStringLiteral("lblTotOcorr"));
    qint64 withOccurrences = 0, shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rs->setAbsolutePosition(int(random.bounded(n)));
        world->forgetShown();
        state.ResumeTiming();
        world->w->screen().Carrega_Pessoa();
        ++shown;
        if (!total->text().isEmpty()) ++withOccurrences;
    }
    state.counters["with_occurrences_%"] =
        shown ? 100.0 * double(withOccurrences) / double(shown) : 0;
}
BENCHMARK(ShowPersonWithOccurrences)->Unit(benchmark::kMillisecond);

// The shown person with the most occurrences among the first ones of the selection.
void showBusyPerson() {
    auto* rs = world->rs();
    rs->moveFirst();
    auto* total = world->w->findChild<QLabel*>(QStringLiteral("lblTotOcorr"));
    int best = 0, bestCount = 0;
    for (int i = 0; i < 300; ++i) {
        rs->setAbsolutePosition(i);
        world->forgetShown();
        world->w->screen().Carrega_Pessoa();
        const int count = total->text().section(QLatin1Char('/'), 1).toInt();
        if (count > bestCount) best = i, bestCount = count;
    }
    rs->setAbsolutePosition(best);
    world->forgetShown();
    world->w->screen().Carrega_Pessoa();
}

void PageOccurrences(benchmark::State& state) {
    showBusyPerson();
    auto* prev = world->w->findChild<QPushButton*>(QStringLiteral("cmdOcorrenciasAnt"));
    auto* next = world->w->findChild<QPushButton*>(QStringLiteral("cmdOcorrenciasProx"));
    bool back = true;
    for (auto _ : state) {
        (back ? prev : next)->click();
        back = !back;
    }
}
BENCHMARK(PageOccurrences)->Unit(benchmark::kMicrosecond);

void AllOccurrences(benchmark::State& state) {
    showBusyPerson();
    auto* list = world->w->findChild<QPushButton*>(QStringLiteral("cmdOcorrencias2"));
    for (auto _ : state) list->click();  // shows (filling) and hides in turn
}
BENCHMARK(AllOccurrences)->Unit(benchmark::kMicrosecond);

void TextoOcorrencias(benchmark::State& state) {
    const QHash<int, QString> types = people::occurrenceTypeNames(world->db());
    QRandomGenerator random(11);
    qint64 chars = 0;
    for (auto _ : state) {
        const qint64 person = 1 + random.bounded(1000000);
        chars += people::Texto_Ocorrencias(
                     world->db(), person,
                     [](const QString& note) { return people::wrapAtColumns(note, 60); }, &types)
                     .size();
    }
    benchmark::DoNotOptimize(chars);
}
BENCHMARK(TextoOcorrencias)->Unit(benchmark::kMicrosecond);

void OpenGroupsEditor(benchmark::State& state) {
    int lines = 0;
    for (auto _ : state) {
        reference::frmGrupos window(world->db(), world->w->context().settings, world->ui, world->w);
        lines = window.findChild<QListWidget*>()->count();
    }
    state.counters["groups"] = lines;
}
BENCHMARK(OpenGroupsEditor)->Unit(benchmark::kMillisecond);

void CountGroupMembers(benchmark::State& state) {
    reference::GroupsTable groups(world->db());
    const QHash<int, qint64> counts = groups.memberCounts();
    int largest = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > counts.value(largest)) largest = it.key();
    qint64 n = 0;
    for (auto _ : state) n = groups.memberCount(largest);
    state.counters["members"] = double(n);
}
BENCHMARK(CountGroupMembers)->Unit(benchmark::kMillisecond);

void OpenOccurrenceTypesEditor(benchmark::State& state) {
    for (auto _ : state) {
        reference::frmOcorrencias window(world->db(), world->w->context().settings, world->ui,
                                         world->w);
        benchmark::DoNotOptimize(&window);
    }
}
BENCHMARK(OpenOccurrenceTypesEditor)->Unit(benchmark::kMillisecond);

void OpenStreetTypesEditor(benchmark::State& state) {
    for (auto _ : state) {
        reference::frmLogradouros window(world->db(), world->w->context().settings, world->ui,
                                         world->w);
        benchmark::DoNotOptimize(&window);
    }
}
BENCHMARK(OpenStreetTypesEditor)->Unit(benchmark::kMillisecond);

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
    // The first groups editor on a cold file: what the user waits for the first time.
    {
        QElapsedTimer t;
        t.start();
        reference::frmGrupos window(w.db(), w.w->context().settings, w.ui, w.w);
        fprintf(stderr, "first groups editor (cold) built in %lld ms\n",
                static_cast<long long>(t.elapsed()));
    }
    world = &w;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world = nullptr;
    return 0;
}
