// Listings and labels on a 1,000,000-person demo file (TELMORA_BENCH_DB, made by
// `telmora-db demo FILE 1000000`), offscreen. The file is copied first.
//
//   HtmlColumns100k    column listing of 100,000 people (number, name, city, e-mail, groups,
//                      occurrences) to "relatorio.htm"
//   TextColumns100k    the same fields but the occurrences to "relatorio.txt"
//   HtmlSheets10k      full sheets of 10,000 people to the page
//   Labels3000Pdf      3,000 labels on the default sheet to a PDF file
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "db/connection.h"
#include "db/engine.h"
#include "db/recordset.h"
#include "middle/frame/frame.h"
#include "middle/print/printer.h"
#include "output/labels.h"
#include "output/listing.h"

namespace {

// Holds the benchmark's own copy of the demo file, so the listings never touch the original. The
// members are destroyed in reverse order, so the database closes before the temporary folder and
// its copy are deleted. If TELMORA_BENCH_DB is empty or the copy fails, the process stops with
// qFatal.
struct Data {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<db::Database> db;
    Data() {
        const QString source = qEnvironmentVariable("TELMORA_BENCH_DB");
        path = dir.filePath(QStringLiteral("demo.dbk"));
        if (source.isEmpty() || !QFile::copy(source, path))
            qFatal("set TELMORA_BENCH_DB to a demo file");
        db = db::Database::open(path);
    }
};

// This is built on the first call, which every benchmark makes before its timed loop. The copy and
// the opening are therefore done once per process and are not counted in any timing.
Data& data() {
    static Data d;
    return d;
}

// The fixed date and user name make every run write the same report text. The temporary folder
// ends in '/' because the listing writes its report file there, and columns() later reads that
// file's size. Groups and occurrence types are read from the database on each call.
output::ListingOptions options(output::Layout layout, output::Target target) {
    Data& d = data();
    output::ListingOptions o;
    o.layout = layout;
    o.target = target;
    o.userName = QStringLiteral("bench");
    o.today = QDate(2024, 3, 15);
    o.tempFolder = d.dir.path() + QLatin1Char('/');
    o.imagesFolder = d.dir.path() + QStringLiteral("/imagens/");
    for (int i = 1; i <= 12; ++i) o.freeFieldLabels << QStringLiteral("Campo%1").arg(i);
    o.groups = db::groupChoices(*d.db);
    o.occurrenceTypes = db::occurrenceTypeChoices(*d.db);
    return o;
}

// This takes the people whose numero is at most n, ordered by name. Each caller opens it outside
// the timed loop, so the query itself is not timed.
std::unique_ptr<db::Recordset> firstPeople(int n) {
    return data().db->openRecordset(
        QStringLiteral("select * from CLIENTES where numero <= %1 order by nome").arg(n),
        db::RecordsetType::Dynaset);
}

void columns(benchmark::State& state, output::Target target, bool occurrences) {
    auto sel = firstPeople(100000);
    output::ListingOptions o = options(output::Layout::Columns, target);
    o.fields = {{"numero", "n.cadast.", 15},
                {"nome", "nome", 60},
                {"cidade", "cidade", 60},
                {"email", "e-mail", 60},
                {"GRUPOS", "GRUPOS", 25}};
    // Only the HTML variant adds the occurrences column. This is the only field difference between
    // HtmlColumns100k and TextColumns100k.
    if (occurrences) o.fields << output::ListField{"OCORR", "Ocorrências", 25};
    // These values are overwritten on every iteration, so the counters show the last run. For
    // example, a 25,000,000-byte report is reported as MB 25.
    qint64 people = 0, bytes = 0;
    for (auto _ : state) {
        const auto r = output::runListing(*data().db, *sel, o, nullptr);
        people = r.people;
        bytes = QFileInfo(r.file).size();
    }
    state.counters["people"] = double(people);
    state.counters["MB"] = double(bytes) / 1e6;
}

void HtmlColumns100k(benchmark::State& state) {
    columns(state, output::Target::Html, true);
}
void TextColumns100k(benchmark::State& state) {
    columns(state, output::Target::Text, false);
}

void HtmlSheets10k(benchmark::State& state) {
    auto sel = firstPeople(10000);
    const output::ListingOptions o = options(output::Layout::FullSheet, output::Target::Html);
    for (auto _ : state) benchmark::DoNotOptimize(output::runListing(*data().db, *sel, o, nullptr));
}

void Labels3000Pdf(benchmark::State& state) {
    auto sel = firstPeople(3000);
    print::Printer printer;
    const QString pdf = data().dir.filePath(QStringLiteral("etiquetas.pdf"));
    qint64 printed = 0;
    for (auto _ : state) {
        // The PDF file is set again before each run, so every iteration prints into the same path.
        printer.usePdfFile(pdf);
        printed = output::printLabels(*sel, output::LabelSheet{}, printer).printed;
    }
    state.counters["labels"] = double(printed);
    // This counts 20 labels to a page, rounding up. For example, 3000 labels give (3000+19)/20 =
    // 150 pages, and 3001 give 151.
    state.counters["pages"] = double((printed + 19) / 20);
}

}  // namespace

BENCHMARK(HtmlColumns100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TextColumns100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(HtmlSheets10k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Labels3000Pdf)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    // This must be set before QApplication is built, because the platform plugin is chosen when
    // QApplication is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
