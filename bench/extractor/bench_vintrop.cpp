// Benchmarks of the extraction tool's engine. bench/extractor/run.sh makes the data and sets
// VINTROP_BENCH_DATA to its folder:
//   corpus.txt            200 MB of mixed text, HTML and CSV, about one address per 2 KB
//   lista1.txt            100,000 addresses
//   lista2.txt            the same in another order (joined: 100,000 kept, 100,000 repeated)
//   lista3.txt            100,000 addresses, half of them in lista1.txt
//   enderecos30k.txt      30,000 addresses over a dozen domains
#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <cstdlib>

#include "extractor/extrator.h"
#include "extractor/field_reader.h"
#include "extractor/lista_negra.h"
#include "extractor/operations.h"

using namespace vintrop;

namespace {

// Builds a path inside the folder named by VINTROP_BENCH_DATA, or "." when it is unset; for
// example, an unset variable and "lista1.txt" give "./lista1.txt". The result files written by the
// runs land in the same folder.
QString dataFile(const char* name) {
    const char* dir = std::getenv("VINTROP_BENCH_DATA");
    return QString::fromLocal8Bit(dir ? dir : ".") + QLatin1Char('/') + QLatin1String(name);
}

// When the input is absent, it marks the benchmark skipped with an error that names the path and
// the script that makes it. The caller then returns before its timing loop, so the report shows a
// skip instead of a timed failure.
bool haveData(benchmark::State& state, const QString& path) {
    if (QFileInfo::exists(path)) return true;
    state.SkipWithError(qPrintable(path + " missing: run bench/extractor/run.sh"));
    return false;
}

// Reads the whole file at once, splits it on '\n' and trims each line, which also drops the '\r'
// of CRLF endings. Blank lines are left out, and a file that cannot be opened yields an empty
// list.
QList<QByteArray> readLines(const QString& path) {
    QFile f(path);
    QList<QByteArray> lines;
    if (!f.open(QIODevice::ReadOnly)) return lines;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (!l.trimmed().isEmpty()) lines << l.trimmed();
    return lines;
}

// The whole of "extrair": reading, parts, search, order, writing.
void BM_Extrair(benchmark::State& state) {
    const QString corpus = dataFile("corpus.txt");
    if (!haveData(state, corpus)) return;
    ExtractionOptions options;
    // range(0) is the ordering mode registered below through Arg, so each mode gets its own timed
    // entry.
    options.classificar = int(state.range(0));
    const ListaNegra none;
    RunObserver quiet;
    qint64 found = 0;
    for (auto _ : state) {
        const RunResult r =
            extractAddresses({corpus}, options, none, dataFile("result_import.txt"), quiet);
        if (!r.ok) state.SkipWithError(qPrintable(r.error));
        // Only the last iteration's count is kept for the "enderecos" counter.
        found = r.okCount;
    }
    // Throughput counts the corpus size once per iteration, so the reported rate is measured
    // against the input alone.
    state.SetBytesProcessed(state.iterations() * QFileInfo(corpus).size());
    state.counters["enderecos"] = double(found);
}
// Registers two entries, one without ordering and one ordered by domain.
BENCHMARK(BM_Extrair)->Arg(NaoClassificar)->Arg(PorDominio)->Unit(benchmark::kMillisecond);

void BM_ExtrairLinks(benchmark::State& state) {
    const QString corpus = dataFile("corpus.txt");
    if (!haveData(state, corpus)) return;
    ExtractionOptions options;
    options.links = true;
    RunObserver quiet;
    for (auto _ : state)
        extractAddresses({corpus}, options, {}, dataFile("result_links.txt"), quiet);
    state.SetBytesProcessed(state.iterations() * QFileInfo(corpus).size());
}
BENCHMARK(BM_ExtrairLinks)->Unit(benchmark::kMillisecond);

// Reading alone: fields into parts, no search.
void BM_LerPartes(benchmark::State& state) {
    const QString corpus = dataFile("corpus.txt");
    if (!haveData(state, corpus)) return;
    QByteArray part;
    for (auto _ : state) {
        // A new reader each iteration makes every pass start again at the beginning of the corpus.
        FieldReader reader;
        reader.open(corpus, FieldReader::Detection::WhileReading);
        reader.setCountUnits(false);
        while (!reader.atEnd()) benchmark::DoNotOptimize(reader.readPart(part, kPartSize, {}));
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(corpus).size());
}
BENCHMARK(BM_LerPartes)->Unit(benchmark::kMillisecond);

void BM_Somar(benchmark::State& state) {
    const QString a = dataFile("lista1.txt");
    const QString b = dataFile("lista2.txt");
    if (!haveData(state, a) || !haveData(state, b)) return;
    RunObserver quiet;
    for (auto _ : state) {
        // Both lists are joined with the ordering taken from range(0), and the results go to two
        // output files.
        const RunResult r = sumLists({a, b}, int(state.range(0)), {}, dataFile("result1.txt"),
                                     dataFile("result2.txt"), quiet);
        if (!r.ok) state.SkipWithError(qPrintable(r.error));
    }
}
BENCHMARK(BM_Somar)->Arg(NaoClassificar)->Arg(PorDominio)->Unit(benchmark::kMillisecond);

void BM_Exclusivos(benchmark::State& state) {
    const QString a = dataFile("lista1.txt");
    const QString b = dataFile("lista3.txt");
    if (!haveData(state, a) || !haveData(state, b)) return;
    RunObserver quiet;
    for (auto _ : state) {
        const RunResult r =
            exclusiveToFirst({a, b}, int(state.range(0)), {}, dataFile("result1.txt"),
                             dataFile("result2.txt"), quiet);
        if (!r.ok) state.SkipWithError(qPrintable(r.error));
    }
}
BENCHMARK(BM_Exclusivos)->Arg(NaoClassificar)->Arg(PorDominio)->Unit(benchmark::kMillisecond);

void BM_OrdenarPorDominio(benchmark::State& state) {
    const QString path = dataFile("enderecos30k.txt");
    if (!haveData(state, path)) return;
    // The addresses are read once, outside the timed loop. Each iteration copies them first, so
    // every sort starts from the same unsorted order, and the copy is part of the timing.
    const QList<QByteArray> addresses = readLines(path);
    for (auto _ : state) {
        QList<QByteArray> list = addresses;
        orderAddresses(list, PorDominio);
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["enderecos"] = double(addresses.size());
}
BENCHMARK(BM_OrdenarPorDominio)->Unit(benchmark::kMillisecond);

// The exchange sort that the fast ordering replaces, for comparison.
void BM_OrdenarPorDominioTrocas(benchmark::State& state) {
    const QString path = dataFile("enderecos30k.txt");
    if (!haveData(state, path)) return;
    const QList<QByteArray> addresses = readLines(path);
    for (auto _ : state) {
        QList<QByteArray> list = addresses;
        QList<QByteArray> keys;
        // The key is the text after '@'. For an address without '@', indexOf returns -1 and mid(0)
        // keeps the whole address as the key.
        for (const QByteArray& a : list) keys << a.mid(a.indexOf('@') + 1);
        // Compares every pair with i < j and swaps keys and list together so the two stay aligned.
        // For 30,000 addresses that is about 450 million comparisons.
        for (qsizetype i = 0; i + 1 < list.size(); ++i)
            for (qsizetype j = i + 1; j < list.size(); ++j)
                if (keys[i] > keys[j]) {
                    keys.swapItemsAt(i, j);
                    list.swapItemsAt(i, j);
                }
        benchmark::DoNotOptimize(list.data());
    }
}
// A single iteration, because of the quadratic cost of the exchange sort.
BENCHMARK(BM_OrdenarPorDominioTrocas)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Supplies main, which parses the benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
