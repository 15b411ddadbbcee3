// The panel's numbers on the 1,000,000-person demo: every chart's statement, and the whole
// panel (all nine charts, as computing every tab does), over everybody and over a selection of
// about a tenth. On a file (TELMORA_BENCH_DB, default /tmp/demo1m.dbk, copied first: opening a
// file may bring it up to date) and, when TELMORA_BENCH_PG names one, on a server database
// (a `telmora-db copiar` of the same demo).
//
//   Chart/<engine>/<n>       the statement of chart n (the order of panel::kCharts), cold the
//                            first time, then warm
//   BirthdayList/<engine>    this month's birthdays by name (the first 500)
//   WholePanel/<engine>      the nine charts in turn and the birthdays' names
//   WholePanelSelection/...  the same over the people born in March (~85,000), their numbers
//                            copied first (the copy counted)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "db/recordset.h"
#include "panel/panel_engine.h"

namespace {

// The demo's occurrences end early in 2024: its last two years are counted.
const QDate kToday(2024, 1, 31);

std::unique_ptr<db::Database> fileDb;
std::unique_ptr<db::Database> serverDb;

db::Database* engineOf(int which) {
    return which == 0 ? fileDb.get() : serverDb.get();
}
const char* nameOf(int which) {
    return which == 0 ? "file" : "server";
}

void Chart(benchmark::State& state) {
    db::Database* db = engineOf(int(state.range(0)));
    if (!db) return state.SkipWithError("no database");
    const panel::Chart chart = panel::kCharts[state.range(1)];
    qint64 total = 0;
    // A new engine each time: the birth-date charts share one count within an engine.
    for (auto _ : state) total = panel::PanelEngine(*db, kToday).compute(chart).total();
    state.SetLabel(std::string(nameOf(int(state.range(0)))) + " " +
                   panel::chartKey(chart).toStdString() + " total " + std::to_string(total));
}

// This month's birthdays by name (their counts per date first, as the window has them).
void BirthdayList(benchmark::State& state) {
    db::Database* db = engineOf(int(state.range(0)));
    if (!db) return state.SkipWithError("no database");
    qint64 listed = 0;
    for (auto _ : state) listed = panel::PanelEngine(*db, kToday).birthdayList().people.size();
    state.SetLabel(std::string(nameOf(int(state.range(0)))) + " " + std::to_string(listed) +
                   " names");
}

void WholePanel(benchmark::State& state) {
    db::Database* db = engineOf(int(state.range(0)));
    if (!db) return state.SkipWithError("no database");
    for (auto _ : state) {
        panel::PanelEngine engine(*db, kToday);
        for (panel::Chart c : panel::kCharts) benchmark::DoNotOptimize(engine.compute(c).total());
        benchmark::DoNotOptimize(engine.birthdayList().people.size());
    }
    state.SetLabel(nameOf(int(state.range(0))));
}

void WholePanelSelection(benchmark::State& state) {
    db::Database* db = engineOf(int(state.range(0)));
    if (!db) return state.SkipWithError("no database");
    auto selection = db->openRecordset(
        QStringLiteral("select * from CLIENTES where month(dtnascimento)=3 order by nome"),
        db::RecordsetType::Dynaset);
    for (auto _ : state) {
        panel::PanelEngine engine(*db, kToday);
        engine.setScope(selection.get());
        for (panel::Chart c : panel::kCharts) benchmark::DoNotOptimize(engine.compute(c).total());
        benchmark::DoNotOptimize(engine.birthdayList().people.size());
    }
    state.SetLabel(std::string(nameOf(int(state.range(0)))) + " " +
                   std::to_string(selection->recordCount()) + " people");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QString demo = qEnvironmentVariable("TELMORA_BENCH_DB");
    if (demo.isEmpty()) demo = QStringLiteral("/tmp/demo1m.dbk");
    const QString copy =
        QDir(QFileInfo(demo).absolutePath()).filePath(QStringLiteral("bench-panel.dbk"));
    if (!QFile::exists(copy) && !QFile::copy(demo, copy)) {
        fprintf(stderr, "cannot copy %s\n", qPrintable(demo));
        return 1;
    }
    fileDb = db::Database::open(copy);
    const QString server = qEnvironmentVariable("TELMORA_BENCH_PG");
    if (!server.isEmpty()) serverDb = db::Database::open(server);
    // The panel's indexes, as its first opening makes them (timed once, apart).
    for (db::Database* d : {fileDb.get(), serverDb.get()}) {
        if (!d) continue;
        QElapsedTimer t;
        t.start();
        panel::PanelEngine(*d, kToday).ensureIndexes();
        fprintf(stderr, "%s: indexes ready in %lld ms\n", d == fileDb.get() ? "file" : "server",
                t.elapsed());
    }
    for (int which : {0, 1}) {
        if (which == 1 && !serverDb) continue;
        for (int c = 0; c < int(std::size(panel::kCharts)); ++c)
            benchmark::RegisterBenchmark("Chart", Chart)
                ->Args({which, c})
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        benchmark::RegisterBenchmark("BirthdayList", BirthdayList)
            ->Arg(which)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark("WholePanel", WholePanel)
            ->Arg(which)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark("WholePanelSelection", WholePanelSelection)
            ->Arg(which)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fileDb.reset();
    serverDb.reset();
    return 0;
}
