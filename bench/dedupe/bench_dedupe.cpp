// The duplicate finder on the 1,000,000-person demo with 1% copies added
// (telmora-db demo ARQ 1000000 --duplicados 1; TELMORA_BENCH_DEDUPE names it, default
// /tmp/dedupe1m.dbk). The file is only read.
//
//   FirstProposals   from nothing to the first proposals the window would list: the finder
//                    made (the people counted, the refused pairs read) and chunks of 2,000
//                    people read until one holds a proposal
//   WindowFirstProposals  the same in the window (offscreen): from the click on Procurar to the
//                    first line of the list, the names read and the list drawn
//   WholeScan        every person read and compared, the proposals sorted; the label gives
//                    their number and the precision and recall against the demo's copies
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTreeWidget>
#include <memory>

#include "bench/common/silent_ui.h"
#include "db/statement.h"
#include "dedupe/finder.h"
#include "dedupe/frm_duplicados.h"

namespace {

std::unique_ptr<db::Database> demo;

void FirstProposals(benchmark::State& state) {
    if (!demo) return state.SkipWithError("no demo file");
    qint64 read = 0;
    int found = 0;
    for (auto _ : state) {
        dedupe::Finder::Options o;
        o.chunk = 2000;
        dedupe::Finder f(*demo, o);
        QList<dedupe::Proposal> first;
        while (first.isEmpty() && !f.done()) first = f.step();
        read = f.read();
        found = int(first.size());
    }
    state.SetLabel(std::to_string(found) + " proposals after " + std::to_string(read) +
                   " people read");
}

struct NoHost : dedupe::DedupeHost {
    const db::Recordset* currentSelection() override { return nullptr; }
    QString imagesFolder() override { return {}; }
    void registryChanged() override {}
};

void WindowFirstProposals(benchmark::State& state) {
    if (!demo) return state.SkipWithError("no demo file");
    bench::SilentUi ui;
    NoHost host;
    int shown = 0;
    for (auto _ : state) {
        dedupe::frmDuplicados w(*demo, ui, host, theme::Cores{});
        w.show();
        auto* list = w.findChild<QTreeWidget*>(QStringLiteral("lstPropostas"));
        w.startSearch();
        while (list->topLevelItemCount() == 0 && w.searching()) QApplication::processEvents();
        w.repaint();
        shown = list->topLevelItemCount();
        state.PauseTiming();
        w.cancelSearch();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(shown) + " proposals listed");
}

void WholeScan(benchmark::State& state) {
    if (!demo) return state.SkipWithError("no demo file");
    QList<dedupe::Proposal> found;
    for (auto _ : state) found = dedupe::Finder::findAll(*demo, {});
    QSet<QPair<qint64, qint64>> truth;
    db::Statement q(*demo, QStringLiteral("select copia_de, numero from telmora_demo_copias"));
    while (q.next()) truth.insert(qMakePair(q.integer(0), q.integer(1)));
    qint64 right = 0;
    for (const auto& p : found) right += truth.contains(qMakePair(p.a, p.b));
    char label[160];
    std::snprintf(label, sizeof label, "%lld proposals, precision %.4f, recall %.4f",
                  static_cast<long long>(found.size()),
                  found.isEmpty() ? 0.0 : double(right) / double(found.size()),
                  truth.isEmpty() ? 0.0 : double(right) / double(truth.size()));
    state.SetLabel(label);
}

}  // namespace

BENCHMARK(FirstProposals)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WindowFirstProposals)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WholeScan)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString path = qEnvironmentVariable("TELMORA_BENCH_DEDUPE");
    if (path.isEmpty()) path = QStringLiteral("/tmp/dedupe1m.dbk");
    if (QFileInfo::exists(path)) demo = db::Database::open(path);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
