// The history windows' queries on a 1,000,000-person registry. TELMORA_BENCH_DB names a demo file
// (made by `telmora-db demo FILE 1000000`); it is copied into TELMORA_BENCH_TMP (default /tmp)
// and only the copy is changed. Before timing, the copy gets a history of its own: 20,000 saves
// of people spread over the registry, a batch move of the first 100,000 people's group links,
// and 2,000 people deleted.
//
//   PersonHistory      one person's changes (the "Histórico" window's list), a saved person
//   PersonHistoryGone  the same for a deleted person (its whole row read back from the journal)
//   LastOperations     the last 200 operations with their counts (the "Desfazer" window's list)
//   Conflicts          the people a later operation changed, for the batch move
//   RestoreField       one field's earlier value put back (a journaled change of its own)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "db/journal.h"
#include "db/statement.h"

namespace {

std::unique_ptr<db::Database> g_db;
qint64 g_move = 0;

qint64 spread(qint64 i) {
    return 1 + (i * 7919) % 1000000;  // people all over the registry
}

void prepare(db::Database& db) {
    db::Statement save(db,
                       QStringLiteral("update CLIENTES set cidade=?1, bairro=?2 where numero=?3"));
    for (qint64 i = 0; i < 20000; i += 1000) {
        db::Transaction tx(db);
        for (qint64 k = i; k < i + 1000; ++k) {
            db::Operation op(db, db::operation::kSave);
            save.bindAll({QStringLiteral("CIDADE %1").arg(k % 97),
                          QStringLiteral("BAIRRO %1").arg(k), spread(k)});
            save.execute();
        }
        tx.commit();
    }
    {
        db::Operation op(db, db::operation::kBatch, QStringLiteral("Troca de grupo"));
        db::Transaction tx(db);
        db.execute(
            QStringLiteral("update CLIENTES_GRUPOS set numero_grupo=8 where "
                           "numero_cliente<=100000 and numero_grupo=1"));
        tx.commit();
        g_move = op.id();
    }
    {
        db::Operation op(db, db::operation::kBatch, QStringLiteral("Exclusão"));
        db::Transaction tx(db);
        db.execute(QStringLiteral(
            "delete from OCORRENCIAS where numero_cliente between 900001 and 902000"));
        db.execute(QStringLiteral(
            "delete from CLIENTES_GRUPOS where numero_cliente between 900001 and 902000"));
        db.execute(QStringLiteral("delete from CLIENTES where numero between 900001 and 902000"));
        tx.commit();
    }
    // Later saves of some of the moved people: the batch has conflicts.
    for (qint64 n = 10; n <= 100000; n += 1000) {
        db::Operation op(db, db::operation::kSave);
        db::execute(db, QStringLiteral("update CLIENTES set bairro='DEPOIS' where numero=?1"), {n});
    }
}

void PersonHistory(benchmark::State& state) {
    qint64 i = 0, rows = 0;
    for (auto _ : state) rows += db::journal::personChanges(*g_db, spread(i++ % 20000)).size();
    state.counters["rows"] = double(rows) / double(state.iterations());
}

void PersonHistoryGone(benchmark::State& state) {
    qint64 i = 0, rows = 0;
    for (auto _ : state) rows += db::journal::personChanges(*g_db, 900001 + i++ % 2000).size();
    state.counters["rows"] = double(rows) / double(state.iterations());
}

void LastOperations(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(db::journal::operations(*g_db, 200));
}

void Conflicts(benchmark::State& state) {
    qint64 n = 0;
    for (auto _ : state) n = db::journal::conflicts(*g_db, g_move).size();
    state.counters["people"] = double(n);
}

void RestoreField(benchmark::State& state) {
    qint64 i = 0;
    for (auto _ : state) {
        const auto changes = db::journal::personChanges(*g_db, spread(i++ % 20000));
        for (const auto& c : changes)
            if (c.action == QLatin1String("U") && !c.field.isEmpty()) {
                db::journal::restoreField(*g_db, c.id);
                break;
            }
    }
}

}  // namespace

BENCHMARK(PersonHistory)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(PersonHistoryGone)->Unit(benchmark::kMillisecond)->Iterations(500);
BENCHMARK(LastOperations)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Conflicts)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RestoreField)->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const char* source = std::getenv("TELMORA_BENCH_DB");
    if (!source) {
        std::fprintf(stderr, "set TELMORA_BENCH_DB to a demo registry (telmora-db demo)\n");
        return 2;
    }
    const char* tmp = std::getenv("TELMORA_BENCH_TMP");
    QTemporaryDir folder(QString::fromLocal8Bit(tmp ? tmp : "/tmp") +
                         QStringLiteral("/historico-XXXXXX"));
    const QString copy = folder.filePath(QStringLiteral("registro.dbk"));
    if (!QFile::copy(QString::fromLocal8Bit(source), copy)) {
        std::fprintf(stderr, "cannot copy %s\n", source);
        return 2;
    }
    g_db = db::Database::open(copy);
    prepare(*g_db);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_db.reset();
    return 0;
}
