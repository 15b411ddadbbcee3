// The batch engine on a 1,000,000-person registry. TELMORA_BENCH_DB names a demo file (made by
// `telmora-db demo FILE 1000000`); it is copied first into TELMORA_BENCH_TMP (default /tmp) and
// only the copy is changed. Each figure is one run from the user's click: the selection's
// numbers copied, then the work in chunks of 10,000 people.
//
//   EnterGroup        100,000 people (by name) enter a group none of them is in
//   LeaveAndEnter     the same people leave that group and enter another
//   Occurrence        one occurrence for each of 100,000 people
//   Delete/N          100,000 people deleted with their links and occurrences, N per chunk
//   ImportAddresses   a file of 100,000 addresses imported (Não incluir duplicado on / off)
//   MarkFromFile      the people named by 100,000 lines marked
//   RepeatedEmails    the repeated e-mail report's query (compare with shell_timings.sh)
//   RepeatedNames     the same for names
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "batch/batch_engine.h"
#include "batch/consistency.h"
#include "batch/file_operations.h"
#include "db/recordset.h"

namespace {

std::unique_ptr<db::Database> g_db;
QString g_folder;

std::unique_ptr<db::Recordset> selection(const QString& where) {
    return g_db->openRecordset(
        QStringLiteral("select * from CLIENTES where ") + where + QStringLiteral(" order by nome"),
        db::RecordsetType::Dynaset);
}

void report(benchmark::State& state, const batch::RunResult& r) {
    if (!r.ok()) state.SkipWithError(r.error.toUtf8().constData());
    state.counters["counted"] = double(r.counted);
}

void EnterGroup(benchmark::State& state) {
    auto sel = selection(QStringLiteral("numero <= 100000"));
    for (auto _ : state) {
        db::NumberList list(*g_db, *sel);
        report(state, batch::enterGroup(*g_db, batch::Numbers::of(list), 9, nullptr));
    }
}

void LeaveAndEnter(benchmark::State& state) {
    auto sel = selection(QStringLiteral("numero <= 100000"));
    for (auto _ : state) {
        db::NumberList list(*g_db, *sel);
        report(state, batch::leaveAndEnter(*g_db, batch::Numbers::of(list), 9, 8, nullptr));
    }
}

void Occurrence(benchmark::State& state) {
    auto sel = selection(QStringLiteral("numero > 100000 and numero <= 200000"));
    for (auto _ : state) {
        db::NumberList list(*g_db, *sel);
        report(state,
               batch::addOccurrence(*g_db, batch::Numbers::of(list),
                                    {1, QDate(2024, 3, 15), QStringLiteral("Reunião")}, nullptr));
    }
}

void Delete(benchmark::State& state) {
    const qint64 first = 200000 + 100000 * (state.range(0) / 10000 - 1);
    auto sel =
        selection(QStringLiteral("numero > %1 and numero <= %2").arg(first).arg(first + 100000));
    for (auto _ : state) {
        db::NumberList list(*g_db, *sel);
        report(state,
               batch::deletePeople(*g_db, batch::Numbers::of(list),
                                   g_folder + QStringLiteral("/imagens"), nullptr, state.range(0)));
    }
}

QString addressFile() {
    const QString path = g_folder + QStringLiteral("/enderecos.txt");
    if (QFile::exists(path)) return path;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    for (int i = 0; i < 100000; ++i) {
        if (i % 3 == 0)
            f.write(QStringLiteral("\"Pessoa Número %1\" <Pessoa.%1@importada.com.br>\r\n")
                        .arg(i)
                        .toUtf8());
        else
            f.write(QStringLiteral("novo%1@lista.com\r\n").arg(i).toUtf8());
    }
    return path;
}

void ImportAddresses(benchmark::State& state) {
    const QString path = addressFile();
    for (auto _ : state) {
        batch::ImportOptions o;
        o.path = path;
        o.skipDuplicates = state.range(0) != 0;
        o.group = 2;
        o.today = QDate(2024, 3, 15);
        const batch::FileCounts c = batch::importAddresses(*g_db, o, nullptr);
        if (!c.ok()) state.SkipWithError("import failed");
        state.counters["included"] = double(c.included);
        state.counters["rejected"] = double(c.rejected);
    }
}

void MarkFromFile(benchmark::State& state) {
    const QString path = addressFile();
    for (auto _ : state) {
        const batch::FileCounts c = batch::markFromFile(*g_db, {path, true}, nullptr);
        if (!c.ok()) state.SkipWithError("mark failed");
        state.counters["marked"] = double(c.included);
    }
}

void RepeatedEmails(benchmark::State& state) {
    for (auto _ : state) {
        const auto v = batch::repeatedValues(*g_db, QStringLiteral("email"));
        state.counters["values"] = double(v.size());
    }
}

void RepeatedNames(benchmark::State& state) {
    for (auto _ : state) {
        const auto v = batch::repeatedValues(*g_db, QStringLiteral("nome"));
        state.counters["values"] = double(v.size());
    }
}

}  // namespace

BENCHMARK(EnterGroup)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LeaveAndEnter)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Occurrence)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Delete)->Arg(10000)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ImportAddresses)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(MarkFromFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RepeatedEmails)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(RepeatedNames)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const char* source = std::getenv("TELMORA_BENCH_DB");
    if (!source) {
        std::fprintf(stderr, "set TELMORA_BENCH_DB to a demo registry (telmora-db demo)\n");
        return 1;
    }
    const char* tmp = std::getenv("TELMORA_BENCH_TMP");
    QTemporaryDir dir(QString::fromLocal8Bit(tmp ? tmp : "/tmp") + QStringLiteral("/bench_batch"));
    g_folder = dir.path();
    const QString copy = g_folder + QStringLiteral("/registro.dbk");
    if (!QFile::copy(QString::fromLocal8Bit(source), copy)) {
        std::fprintf(stderr, "cannot copy %s\n", source);
        return 1;
    }
    g_db = db::Database::open(copy);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_db.reset();
    return 0;
}
