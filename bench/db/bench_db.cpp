// The engine on a large registry: set TELMORA_BENCH_DB to a demo file (telmora-db demo).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QString>
#include <cstdlib>

#include "db/engine.h"
#include "db/recordset.h"
#include "db/statement.h"

namespace {

QString file() {
    const char* p = std::getenv("TELMORA_BENCH_DB");
    // Without the variable, a file named demo-1m.dbk in the working directory is opened.
    return p ? QString::fromLocal8Bit(p) : QStringLiteral("demo-1m.dbk");
}

double residentMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // ru_maxrss is the process's peak resident size, in kilobytes on Linux, so the counter is a
    // high-water mark that includes whatever ran before in this process.
    return double(u.ru_maxrss) / 1024.0;
}

const QString kByName = QStringLiteral("select * from CLIENTES order by nome");

void OpenAndCount(benchmark::State& state) {
    for (auto _ : state) {
        // The database is opened inside the loop, so each iteration times the open plus a count
        // over every person.
        auto db = db::Database::open(file());
        auto rs = db->openRecordset(QStringLiteral("select count(*) from clientes"),
                                    db::RecordsetType::Snapshot);
        benchmark::DoNotOptimize(rs->value(0).toInt());
    }
}
BENCHMARK(OpenAndCount)->Unit(benchmark::kMillisecond);

void OpenOnly(benchmark::State& state) {
    // The returned database is a temporary destroyed at the end of the statement, so closing it is
    // timed too.
    for (auto _ : state) benchmark::DoNotOptimize(db::Database::open(file()).get());
}
BENCHMARK(OpenOnly)->Unit(benchmark::kMillisecond);

void OpenMainTable(benchmark::State& state) {
    auto db = db::Database::open(file());
    for (auto _ : state) {
        // Opens by bare table name, with no statement text, and reads the first row's nome.
        auto rs = db->openRecordset(QStringLiteral("clientes"), db::RecordsetType::Dynaset);
        benchmark::DoNotOptimize(rs->value(QStringLiteral("nome")));
    }
}
BENCHMARK(OpenMainTable)->Unit(benchmark::kMillisecond);

void DynasetByNameFirstRow(benchmark::State& state) {
    auto db = db::Database::open(file());
    for (auto _ : state) {
        auto rs = db->openRecordset(kByName, db::RecordsetType::Dynaset);
        benchmark::DoNotOptimize(rs->value(QStringLiteral("nome")));
    }
    state.counters["max_resident_MB"] = residentMb();
}
BENCHMARK(DynasetByNameFirstRow)->Unit(benchmark::kMillisecond);

void NextAndPrevious(benchmark::State& state) {
    auto db = db::Database::open(file());
    auto rs = db->openRecordset(kByName, db::RecordsetType::Dynaset);
    // Starting mid-table leaves room both ways: on 1,000,000 people the cursor starts at 500,000,
    // walks 1,000 rows forward, then 1,000 back, so it stays between 500,000 and 501,000 and never
    // meets either end.
    rs->setAbsolutePosition(rs->recordCount() / 2);
    bool forward = true;
    int n = 0;
    for (auto _ : state) {
        if (forward)
            rs->moveNext();
        else
            rs->movePrevious();
        benchmark::DoNotOptimize(rs->value(QStringLiteral("nome")));
        if (++n % 1000 == 0) forward = !forward;
    }
}
BENCHMARK(NextAndPrevious)->Unit(benchmark::kMicrosecond);

void FindFirst(benchmark::State& state, const QString& criteria) {
    auto db = db::Database::open(file());
    for (auto _ : state) {
        // Opening the cursor is left out of the time, so only the search itself is measured.
        state.PauseTiming();
        auto rs = db->openRecordset(kByName,
                                    db::RecordsetType::Dynaset);  // a fresh cursor, nothing cached
        state.ResumeTiming();
        rs->findFirst(criteria);
        benchmark::DoNotOptimize(rs->value(QStringLiteral("nome")));
    }
}
// Each iteration opens a fresh cursor outside the timing, so the count of iterations is fixed.
BENCHMARK_CAPTURE(FindFirst, left4_JOSE, QStringLiteral("left$(nome_sem_acento,4)='JOSE'"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// The captures differ only in criteria: a left$ prefix of nome_sem_acento, then two like patterns
// over observacao.
BENCHMARK_CAPTURE(FindFirst, like_abc, QStringLiteral("observacao like '*abc*'"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(FindFirst, like_nothing, QStringLiteral("observacao like '*nada disso*'"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BirthMonthFilter(benchmark::State& state) {
    auto db = db::Database::open(file());
    for (auto _ : state) {
        auto rs =
            db->openRecordset(QStringLiteral("select * from CLIENTES where  Month(dtNascimento) >= "
                                             "03 And Month(dtNascimento) <= 03"),
                              db::RecordsetType::Dynaset);
        benchmark::DoNotOptimize(rs->recordCount());
    }
}
BENCHMARK(BirthMonthFilter)->Unit(benchmark::kMillisecond);

void EmailGroups(benchmark::State& state) {
    auto db = db::Database::open(file());
    for (auto _ : state) {
        // Returns one row per distinct email, with its count.
        auto rs = db->openRecordset(
            QStringLiteral("select email,count(email) from CLIENTES group by email"),
            db::RecordsetType::Snapshot);
        benchmark::DoNotOptimize(rs->recordCount());
    }
}
BENCHMARK(EmailGroups)->Unit(benchmark::kMillisecond);

// One person's change, as a save writes it, inside a transaction that is rolled back (the
// statement's own cost, not the disk's): its value spliced into the text (each text translated
// and prepared anew) or bound to the statement kept prepared. TELMORA_BENCH_WRITE_DB names a
// database that may be written (a copy of the demo, or its copy on a server).
QString writable() {
    const char* p = std::getenv("TELMORA_BENCH_WRITE_DB");
    // An empty result makes both write benchmarks skip themselves.
    return p ? QString::fromLocal8Bit(p) : QString();
}

void ChangeSpliced(benchmark::State& state) {
    if (writable().isEmpty()) return state.SkipWithError("TELMORA_BENCH_WRITE_DB is not set");
    auto db = db::Database::open(writable());
    // The transaction lives until the function returns, so every update of the loop runs inside
    // it.
    db::Transaction t(*db);
    qint64 n = 0;
    for (auto _ : state) {
        // n cycles through 1 to 100000: after 100000 comes 100000 % 100000 + 1 = 1, so only those
        // numbers are touched.
        n = n % 100000 + 1;
        db->execute(QStringLiteral("update CLIENTES set cidade='SAO PAULO' where numero=") +
                    QString::number(n));
    }
}
BENCHMARK(ChangeSpliced)->Unit(benchmark::kMicrosecond);

void ChangeBound(benchmark::State& state) {
    if (writable().isEmpty()) return state.SkipWithError("TELMORA_BENCH_WRITE_DB is not set");
    auto db = db::Database::open(writable());
    db::Transaction t(*db);
    // Prepared once before the loop; each iteration only binds ?1 and ?2 and executes.
    db::Statement change(*db, QStringLiteral("update CLIENTES set cidade=?1 where numero=?2"));
    qint64 n = 0;
    for (auto _ : state) {
        n = n % 100000 + 1;
        change.bind(1, QStringLiteral("SAO PAULO")).bind(2, n).execute();
    }
}
BENCHMARK(ChangeBound)->Unit(benchmark::kMicrosecond);

}  // namespace

// Supplies main, which reads the benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
