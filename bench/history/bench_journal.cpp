// The journal of changes on a 1,000,000-person registry. TELMORA_BENCH_DB names a demo file
// (made by `telmora-db demo FILE 1000000`); it is copied twice into TELMORA_BENCH_TMP (default
// /tmp), and only the copies are changed: one keeps the journal, the other has its journal's
// triggers taken away (the registry as it was before the journal). Each batch figure is one run
// from the user's click, in chunks of 10,000 people; /1 is with the journal, /0 without.
//
//   Save/J         one person's save (ten fields changed, one transaction), averaged
//   Move/J         100,000 people leave a group and enter another
//   Occurrence/J   one occurrence for each of 100,000 people
//   Delete/J       100,000 people deleted with their links and occurrences
//   JournalBytes   the journal's size after the runs above, per journal row (counters)
//   UndoDelete     the journaled deletion undone (the people, links and occurrences back)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "batch/batch_engine.h"
#include "db/backend.h"
#include "db/journal.h"
#include "db/journal_file.h"
#include "db/recordset.h"
#include "db/sqlite_backend.h"
#include "db/statement.h"

namespace {

std::unique_ptr<db::Database> g_db[2];
QString g_folder;
qint64 g_deletion = 0;

db::Database& database(benchmark::State& state) {
    return *g_db[state.range(0) != 0 ? 1 : 0];
}

std::unique_ptr<db::Recordset> selection(db::Database& db, const QString& where) {
    return db.openRecordset(
        QStringLiteral("select * from CLIENTES where ") + where + QStringLiteral(" order by nome"),
        db::RecordsetType::Dynaset);
}

void report(benchmark::State& state, const batch::RunResult& r) {
    if (!r.ok()) state.SkipWithError(r.error.toUtf8().constData());
    state.counters["counted"] = double(r.counted);
}

void Save(benchmark::State& state) {
    db::Database& db = database(state);
    db::Statement save(
        db, QStringLiteral("update CLIENTES set nome=?1, rua=?2, numero_casa=?3, bairro=?4, "
                           "cidade=?5, cep=?6, telefone1=?7, email=?8, observacao=?9, "
                           "celular=?10 where numero=?11"));
    qint64 n = 500000;
    for (auto _ : state) {
        ++n;
        db::Operation op(db, db::operation::kSave);
        db::Transaction tx(db);
        save.bindAll({QStringLiteral("PESSOA SALVA %1").arg(n), QStringLiteral("RUA NOVA"),
                      QStringLiteral("12"), QStringLiteral("CENTRO"), QStringLiteral("RECIFE"),
                      QStringLiteral("50000-000"), QStringLiteral("3333-4444"),
                      QStringLiteral("nova@exemplo.com.br"), QStringLiteral("gravada"),
                      QStringLiteral("99999-0000"), n});
        save.execute();
        tx.commit();
    }
}

void Move(benchmark::State& state) {
    db::Database& db = database(state);
    auto sel = selection(db, QStringLiteral("numero <= 100000"));
    for (auto _ : state) {
        db::NumberList list(db, *sel);
        db::Operation op(db, db::operation::kBatch, QStringLiteral("Alteração em massa"));
        report(state, batch::leaveAndEnter(db, batch::Numbers::of(list), 1, 8, nullptr));
    }
}

void Occurrence(benchmark::State& state) {
    db::Database& db = database(state);
    auto sel = selection(db, QStringLiteral("numero > 100000 and numero <= 200000"));
    for (auto _ : state) {
        db::NumberList list(db, *sel);
        db::Operation op(db, db::operation::kBatch, QStringLiteral("Ocorrência em massa"));
        report(state,
               batch::addOccurrence(db, batch::Numbers::of(list),
                                    {1, QDate(2024, 3, 15), QStringLiteral("Reunião")}, nullptr));
    }
}

void Delete(benchmark::State& state) {
    db::Database& db = database(state);
    auto sel = selection(db, QStringLiteral("numero > 200000 and numero <= 300000"));
    for (auto _ : state) {
        db::NumberList list(db, *sel);
        db::Operation op(db, db::operation::kBatch, QStringLiteral("Exclusão em massa"));
        report(state, batch::deletePeople(db, batch::Numbers::of(list),
                                          g_folder + QStringLiteral("/imagens"), nullptr, 10000));
        if (state.range(0) != 0) g_deletion = op.id();
    }
}

void UndoDelete(benchmark::State& state) {
    db::Database& db = *g_db[1];
    for (auto _ : state) {
        if (g_deletion == 0) {
            state.SkipWithError("no journaled deletion");
            break;
        }
        const db::journal::UndoResult r = db::journal::undo(db, g_deletion);
        state.counters["restored"] = double(r.restored);
        state.counters["conflicts"] = double(r.conflicts.size());
    }
}

// Measured before the undo: the two copies then differ only by the journal.
void JournalBytes(benchmark::State& state) {
    db::Database& db = *g_db[1];
    for (auto _ : state) {
        const qint64 rows =
            db::scalar(db, QStringLiteral("select count(*) from telmora_mudancas")).toLongLong();
        const qint64 bytes = QFileInfo(g_db[1]->path()).size() - QFileInfo(g_db[0]->path()).size();
        state.counters["rows"] = double(rows);
        state.counters["bytes_per_row"] = rows ? double(bytes) / double(rows) : 0.0;
    }
}

}  // namespace

BENCHMARK(Save)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(Move)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Occurrence)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Delete)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(JournalBytes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(UndoDelete)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const char* source = std::getenv("TELMORA_BENCH_DB");
    if (!source) {
        std::fprintf(stderr, "set TELMORA_BENCH_DB to a demo registry (telmora-db demo)\n");
        return 1;
    }
    const char* tmp = std::getenv("TELMORA_BENCH_TMP");
    QTemporaryDir dir(QString::fromLocal8Bit(tmp ? tmp : "/tmp") +
                      QStringLiteral("/bench_journal"));
    g_folder = dir.path();
    for (int i = 0; i < 2; ++i) {
        const QString copy = g_folder + QStringLiteral("/registro%1.dbk").arg(i);
        if (!QFile::copy(QString::fromLocal8Bit(source), copy)) {
            std::fprintf(stderr, "cannot copy %s\n", source);
            return 1;
        }
        g_db[i] = db::Database::open(copy);
    }
    // The registry as it was before the journal: the same file, its journal's triggers away.
    if (auto* file = dynamic_cast<db::SqliteBackend*>(&db::backendOf(*g_db[0])))
        db::journal::file::suspend(*file);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_db[0].reset();
    g_db[1].reset();
    return 0;
}
