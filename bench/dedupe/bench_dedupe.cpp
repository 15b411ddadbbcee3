// The duplicate finder on the 1,000,000-person demo with 1% copies added
// (telmora-db demo ARQ 1000000 --duplicados 1; TELMORA_BENCH_DEDUPE names it, default
// /tmp/dedupe1m.dbk). The file is only read.
//
//   FirstProposals   from nothing to the first proposals the window would list: the finder
//                    made (the people counted, the refused pairs read) and chunks of 2,000
//                    people read until one holds a proposal
//   WholeScan        every person read and compared, the proposals sorted; the label gives
//                    their number and the precision and recall against the demo's copies
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>
#include <memory>

#include "db/statement.h"
#include "dedupe/finder.h"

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
BENCHMARK(WholeScan)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString path = qEnvironmentVariable("TELMORA_BENCH_DEDUPE");
    if (path.isEmpty()) path = QStringLiteral("/tmp/dedupe1m.dbk");
    if (QFileInfo::exists(path)) demo = db::Database::open(path);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
