// The journal of changes: every write to people, their group links and occurrences leaves its
// entries in the same transaction, under the operation that made it; an undo puts the registry
// back exactly, leaves people changed since as they are, and is itself an operation.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "db/feedback.h"
#include "db/journal.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "db/statement.h"
#include "fixture.h"

namespace {

struct Recorder : db::Feedback {
    QStringList messages;
    void message(const QString& text) override { messages << text; }
};

// People 1..n, each in group 1 (and the even ones in group 2 as well), every third one marked,
// with one occurrence for each odd one.
QString registry(const QTemporaryDir& dir, int n) {
    Recorder r;
    const QString path = fixture::location(dir, QStringLiteral("diario.dbk"));
    if (!db::Cria_Banco(path, {}, r)) qFatal("Cria_Banco: %s", qPrintable(r.messages.join(' ')));
    auto d = db::Database::open(path);
    db::Transaction tx(*d);
    for (int i = 1; i <= n; ++i) {
        db::execute(
            *d,
            QStringLiteral("insert into CLIENTES (numero, nome, email, cidade, sel, "
                           "dtnascimento) values (?1, ?2, ?3, ?4, ?5, ?6)"),
            {i, QStringLiteral("Pessoa %1").arg(i), QStringLiteral("p%1@x.com.br").arg(i),
             QStringLiteral("Recife"), i % 3 == 1 ? QStringLiteral("S") : QStringLiteral("N"),
             QDate(1970, 1, 1).addDays(i * 100)});
        db::execute(*d,
                    QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente, numero_grupo) "
                                   "values (?1, 1)"),
                    {i});
        if (i % 2 == 0)
            db::execute(*d,
                        QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente, "
                                       "numero_grupo) values (?1, 2)"),
                        {i});
        else
            db::execute(*d,
                        QStringLiteral("insert into OCORRENCIAS (numero_cliente, "
                                       "numero_ocorrencia, tipo_ocorrencia, obs_ocorrencia, "
                                       "data_ocorrencia) values (?1, 1, 2, ?2, ?3)"),
                        {i, QStringLiteral("visita %1").arg(i),
                         QDateTime(QDate(2024, 3, i % 28 + 1), QTime(10, 30))});
    }
    tx.commit();
    return path;
}

// Every row of every table of the registry, in stored order, the marks as the program reads
// them.
QList<QVariantList> dump(db::Database& d) {
    QList<QVariantList> rows;
    for (const QString& table : d.tableNames()) {
        rows << QVariantList{table};
        auto rs = d.openRecordset(table, db::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            QVariantList row;
            for (int i = 0; i < rs->fieldCount(); ++i) row << rs->value(i);
            rows << row;
        }
    }
    return rows;
}

qint64 count(db::Database& d, const QString& sql, const QList<QVariant>& values = {}) {
    return db::scalar(d, sql, values).toLongLong();
}

// The journal's rows of one operation, as "TABLE action field before>after" in their order.
QStringList entries(db::Database& d, qint64 operation) {
    QStringList list;
    db::Statement s(d, QStringLiteral("select tabela, acao, campo, antes, depois, numero from "
                                      "telmora_mudancas where operacao=?1 order by id"));
    s.bind(1, operation);
    while (s.next())
        list << QStringLiteral("%1 %2 %3 %4 %5>%6")
                    .arg(s.text(0), s.text(1))
                    .arg(s.integer(5))
                    .arg(s.text(2), s.text(3), s.text(4));
    return list;
}

qint64 lastOperation(db::Database& d) {
    return count(d, QStringLiteral("select max(id) from telmora_operacoes"));
}

// People deleted with their links and occurrences as the batch window deletes them: in chunks
// of `chunk` people, one transaction and three statements each, under one operation.
qint64 deleteInChunks(db::Database& d, const QList<int>& people, int chunk) {
    db::Operation op(d, db::operation::kBatch, QStringLiteral("Exclusão em massa"));
    for (int from = 0; from < people.size(); from += chunk) {
        QStringList numbers;
        for (int n : people.mid(from, chunk)) numbers << QString::number(n);
        const QString in = QStringLiteral(" in (") + numbers.join(',') + QLatin1Char(')');
        db::Transaction tx(d);
        d.execute(QStringLiteral("delete from OCORRENCIAS where numero_cliente") + in);
        d.execute(QStringLiteral("delete from CLIENTES_GRUPOS where numero_cliente") + in);
        d.execute(QStringLiteral("delete from CLIENTES where numero") + in);
        tx.commit();
    }
    return op.id();
}

}  // namespace

class TestJournal : public QObject {
    Q_OBJECT
  private slots:
    // One statement and the entries it leaves under its own operation.
    void entriesOfAChange_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a field") << QStringLiteral(
                                        "update CLIENTES set cidade='Olinda' where numero=2")
                                 << QStringList{"CLIENTES U 2 cidade Recife>Olinda"};
        QTest::newRow("two fields of two people")
            << QStringLiteral("update CLIENTES set cidade='Olinda', email=null where numero<=2")
            << QStringList{"CLIENTES U 1 cidade Recife>Olinda", "CLIENTES U 1 email p1@x.com.br>",
                           "CLIENTES U 2 cidade Recife>Olinda", "CLIENTES U 2 email p2@x.com.br>"};
        QTest::newRow("only the case of a name")
            << QStringLiteral("update CLIENTES set nome='PESSOA 3' where numero=3")
            << QStringList{"CLIENTES U 3 nome Pessoa 3>PESSOA 3"};
        QTest::newRow("the same value")
            << QStringLiteral("update CLIENTES set cidade='Recife'") << QStringList{};
        QTest::newRow("a mark") << QStringLiteral("update CLIENTES set sel='S' where numero=2")
                                << QStringList{};
        QTest::newRow("a group move")
            << QStringLiteral(
                   "update CLIENTES_GRUPOS set numero_grupo=5 where numero_cliente=4 "
                   "and numero_grupo=2")
            << QStringList{"CLIENTES_GRUPOS U 4 numero_grupo 2>5"};
        QTest::newRow("a new occurrence")
            << QStringLiteral(
                   "insert into OCORRENCIAS (numero_cliente, numero_ocorrencia, "
                   "tipo_ocorrencia) values (4, 1, 3)")
            << QStringList{"OCORRENCIAS I 4  >"};
        QTest::newRow("a deleted link")
            << QStringLiteral(
                   "delete from CLIENTES_GRUPOS where numero_cliente=4 and "
                   "numero_grupo=2")
            << QStringList{"CLIENTES_GRUPOS D 4  >"};
    }
    void entriesOfAChange() {
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        auto d = db::Database::open(registry(dir, 5));
        const qint64 before = lastOperation(*d);
        d->execute(sql);
        const qint64 op = lastOperation(*d);
        if (expected.isEmpty()) {
            QCOMPARE(op, before);  // nothing changed: no operation either
            return;
        }
        QCOMPARE(op, before + 1);
        QCOMPARE(entries(*d, op), expected);
        const auto ops = db::journal::operations(*d, 1);
        QCOMPARE(ops.value(0).kind, db::operation::kChange);
        QCOMPARE(ops.value(0).user, db::Operation::user());
    }

    // A deletion keeps the whole row, the person's mark with it; an insertion where the row is.
    void wholeRowsOfDeletionsAndInsertions() {
        QTemporaryDir dir;
        auto d = db::Database::open(registry(dir, 4));
        d->execute(QStringLiteral("delete from CLIENTES where numero=1"));
        const auto changes = db::journal::personChanges(*d, 1);
        QVERIFY(!changes.isEmpty());
        QCOMPARE(changes.first().action, QStringLiteral("D"));
        QVERIFY2(changes.first().before.contains(QStringLiteral("nome=Pessoa 1")),
                 qPrintable(changes.first().before));
        QVERIFY(changes.first().before.contains(QStringLiteral("sel=S")));
        QVERIFY(changes.first().before.contains(QStringLiteral("email=p1@x.com.br")));
        // The oldest entry of person 1 is the insertion the registry was filled with.
        QCOMPARE(changes.last().action, QStringLiteral("I"));
    }

    // A named operation takes every change of its transactions; without one, each transaction
    // is an operation of its own; a rolled-back change leaves nothing.
    void operationsAndTransactions() {
        QTemporaryDir dir;
        auto d = db::Database::open(registry(dir, 6));
        const qint64 start = lastOperation(*d);
        {
            db::Operation op(*d, db::operation::kBatch, QStringLiteral("Alteração em massa"));
            QCOMPARE(op.id(), qint64(0));  // nothing written yet
            for (int chunk = 0; chunk < 2; ++chunk) {
                db::Transaction tx(*d);
                d->execute(QStringLiteral("update CLIENTES set cidade='Natal' where numero=%1")
                               .arg(chunk + 1));
                {
                    db::Operation inner(*d, db::operation::kSave);
                    d->execute(QStringLiteral("update CLIENTES set bairro='Boa Vista' where "
                                              "numero=%1")
                                   .arg(chunk + 1));
                }
                tx.commit();
            }
            QCOMPARE(op.id(), start + 1);
        }
        {
            db::Transaction tx(*d);
            d->execute(QStringLiteral("update CLIENTES set cidade='Caruaru' where numero=3"));
            d->execute(QStringLiteral("update CLIENTES set cidade='Caruaru' where numero=4"));
            tx.commit();
        }
        d->execute(QStringLiteral("update CLIENTES set cidade='Caruaru' where numero=5"));
        {
            db::Transaction tx(*d);
            d->execute(QStringLiteral("update CLIENTES set cidade='Olinda' where numero=6"));
        }  // rolled back
        const auto ops = db::journal::operations(*d, 10);
        QCOMPARE(ops.size() - 1, 3);  // the registry's filling, then three
        QCOMPARE(ops[2].kind, db::operation::kBatch);
        QCOMPARE(ops[2].description, QStringLiteral("Alteração em massa"));
        QCOMPARE(ops[2].changes, qint64(4));
        QCOMPARE(ops[2].people, qint64(2));
        QCOMPARE(ops[1].kind, db::operation::kChange);
        QCOMPARE(ops[1].changes, qint64(2));
        QCOMPARE(ops[0].changes, qint64(1));
        QCOMPARE(count(*d, QStringLiteral("select count(*) from telmora_mudancas where numero=6 "
                                          "and acao='U'")),
                 qint64(0));
        // The journal's tables are the engine's own, never the registry's.
        for (const QString& t : d->tableNames()) QVERIFY(!t.startsWith(QLatin1String("telmora")));
    }

    // A batch deletion in chunks, undone: every table as it was, marks included; the undo is an
    // operation of its own, and an operation is undone once.
    void undoOfABatchDeletionRestoresEverything() {
        QTemporaryDir dir;
        auto d = db::Database::open(registry(dir, 12));
        const QList<QVariantList> before = dump(*d);
        const qint64 op = deleteInChunks(*d, {2, 3, 5, 7, 8, 12}, 4);
        QVERIFY(op > 0);
        QCOMPARE(count(*d, QStringLiteral("select count(*) from CLIENTES")), qint64(6));
        QVERIFY(dump(*d) != before);

        QList<qint64> seen;
        const auto r = db::journal::undo(*d, op, [&](qint64 done, qint64) { seen << done; });
        QVERIFY(r.conflicts.isEmpty());
        QVERIFY(!r.cancelled);
        QVERIFY(r.operation > op);
        QCOMPARE(r.restored, count(*d,
                                   QStringLiteral("select count(*) from telmora_mudancas "
                                                  "where operacao=?1"),
                                   {op}));
        QVERIFY(!seen.isEmpty());
        QCOMPARE(dump(*d), before);

        // Reopened: the same (the restored marks are in the file, not only on the connection).
        d.reset();
        d = db::Database::open(fixture::location(dir, QStringLiteral("diario.dbk")));
        QCOMPARE(dump(*d), before);
        const auto ops = db::journal::operations(*d, 2);
        QCOMPARE(ops[0].kind, db::operation::kUndo);
        QCOMPARE(ops[0].undoes, op);
        QCOMPARE(ops[1].undoneBy, ops[0].id);
        try {
            db::journal::undo(*d, op);
            QFAIL("an operation undone twice");
        } catch (const db::Error& e) {
            QVERIFY(e.description().contains(QStringLiteral("já foi desfeita")));
        }
        // The undo undone: the deletion again.
        db::journal::undo(*d, ops[0].id);
        QCOMPARE(count(*d, QStringLiteral("select count(*) from CLIENTES")), qint64(6));
    }

    // A deleted person whose place in the file a new person took since comes back all the
    // same, after the others, with their own mark; the new person keeps theirs.
    void aDeletedPersonWhosePlaceWasTakenComesBack() {
        QTemporaryDir dir;
        auto d = db::Database::open(registry(dir, 4));
        const qint64 op = deleteInChunks(*d, {3, 4}, 2);
        d->execute(
            QStringLiteral("insert into CLIENTES (numero, nome, sel) values (5, 'Nova', "
                           "'S')"));
        const auto r = db::journal::undo(*d, op);
        QVERIFY(r.conflicts.isEmpty());
        QStringList people;
        auto rs = d->openRecordset(QStringLiteral("CLIENTES"), db::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            people << rs->value(QStringLiteral("numero")).toString() +
                          rs->value(QStringLiteral("sel")).toString();
        QCOMPARE(people.size(), 5);
        QVERIFY2(people.mid(0, 2) == QStringList({"1S", "2N"}), qPrintable(people.join(',')));
        QVERIFY(people.contains(QStringLiteral("3N")));
        QVERIFY(people.contains(QStringLiteral("4S")));
        QVERIFY(people.contains(QStringLiteral("5S")));
        QCOMPARE(count(*d, QStringLiteral("select count(*) from CLIENTES_GRUPOS where "
                                          "numero_cliente=4")),
                 qint64(2));
    }

    // After a compaction the people may have other row ids: an undo never writes a field into
    // the person now at a journaled row's old place.
    void undoAfterACompactionTouchesNoOtherPerson() {
        FIXTURE_FILE_ONLY("a server's row ids never change");
        QTemporaryDir dir;
        const QString source = registry(dir, 4);
        qint64 op = 0;
        {
            auto d = db::Database::open(source);
            db::Operation o(*d, db::operation::kBatch);
            d->execute(QStringLiteral("update CLIENTES set cidade='Natal' where numero=4"));
            op = o.id();
            d->execute(QStringLiteral("delete from CLIENTES where numero=2"));
        }
        const QString compacted = dir.filePath(QStringLiteral("compactado.dbk"));
        db::Database::compact(source, compacted);
        auto d = db::Database::open(compacted);
        d->execute(
            QStringLiteral("insert into CLIENTES (numero, nome, cidade) values (5, 'Nova', "
                           "'Olinda')"));
        db::journal::undo(*d, op);
        QCOMPARE(
            db::scalar(*d, QStringLiteral("select cidade from CLIENTES where numero=5")).toString(),
            QStringLiteral("Olinda"));
    }

    // People a later operation changed are listed and left as they are; the others come back.
    void laterChangesAreListedAndKept() {
        QTemporaryDir dir;
        auto d = db::Database::open(registry(dir, 4));
        qint64 op = 0;
        {
            db::Operation o(*d, db::operation::kBatch);
            d->execute(QStringLiteral("update CLIENTES set cidade='Natal' where numero<=3"));
            op = o.id();
        }
        d->execute(QStringLiteral("update CLIENTES set email='novo@x.com.br' where numero=2"));
        d->execute(
            QStringLiteral("insert into OCORRENCIAS (numero_cliente, numero_ocorrencia, "
                           "tipo_ocorrencia) values (3, 9, 1)"));
        const auto r = db::journal::undo(*d, op);
        QCOMPARE(r.conflicts, (QList<qint64>{2, 3}));
        QCOMPARE(r.restored, qint64(1));
        auto city = [&](int n) {
            return db::scalar(*d, QStringLiteral("select cidade from CLIENTES where numero=?1"),
                              {n})
                .toString();
        };
        QCOMPARE(city(1), QStringLiteral("Recife"));
        QCOMPARE(city(2), QStringLiteral("Natal"));
        QCOMPARE(city(3), QStringLiteral("Natal"));
        QCOMPARE(
            db::scalar(*d, QStringLiteral("select email from CLIENTES where numero=2")).toString(),
            QStringLiteral("novo@x.com.br"));
    }

    // Cancelled after a chunk: nothing changed, and the operation can still be undone.
    void cancelledUndoChangesNothing() {
        QTemporaryDir dir;
        auto d = db::Database::open(registry(dir, 6));
        const qint64 op = deleteInChunks(*d, {1, 2, 3, 4, 5, 6}, 6);
        const QList<QVariantList> deleted = dump(*d);
        const qint64 operations = lastOperation(*d);
        int calls = 0;
        const auto r = db::journal::undo(*d, op, {}, [&] { return ++calls > 0; });
        QVERIFY(r.cancelled);
        QCOMPARE(r.operation, qint64(0));
        QCOMPARE(dump(*d), deleted);
        QCOMPARE(lastOperation(*d), operations);
        QVERIFY(!db::journal::undo(*d, op).cancelled);
        QCOMPARE(count(*d, QStringLiteral("select count(*) from CLIENTES")), qint64(6));
    }

    // The companion killed while it undoes, after its first chunk: the deletion is either wholly
    // undone or not at all (here: not at all, since the undo is one transaction).
    void killedUndoLeavesTheOperationWholeOrNotAtAll() {
        QTemporaryDir dir;
        const QString where = registry(dir, 3000);
        qint64 op = 0;
        qint64 remaining = 0;
        {
            auto d = db::Database::open(where);
            QList<int> everybody;
            for (int i = 1; i <= 3000; ++i) everybody << i;
            op = deleteInChunks(*d, everybody, 1000);
            remaining = count(*d, QStringLiteral("select count(*) from CLIENTES"));
        }
        QProcess p;
        p.start(QStringLiteral(TELMORA_DB_BIN),
                {QStringLiteral("desfazer"), where, QString::number(op)});
        QVERIFY(p.waitForStarted());
        QByteArray seen;
        while (!seen.contains("Desfazendo") && p.state() == QProcess::Running) {
            p.waitForReadyRead(100);
            seen += p.readAllStandardError();
        }
        p.kill();  // after the first chunk, or after the end when it was that quick
        p.waitForFinished();
        seen += p.readAllStandardError();
        QVERIFY2(seen.contains("Desfazendo"), seen.constData());
        auto d = db::Database::open(where);
        const qint64 people = count(*d, QStringLiteral("select count(*) from CLIENTES"));
        const qint64 undos = count(
            *d, QStringLiteral("select count(*) from telmora_operacoes where desfaz=?1"), {op});
        if (undos == 0) {
            QCOMPARE(people, remaining);
            QCOMPARE(count(*d, QStringLiteral("select count(*) from CLIENTES_GRUPOS")), qint64(0));
        } else {
            QCOMPARE(people, qint64(3000));
        }
        // Whatever the kill left, the operation can be undone (again) and ends whole.
        if (undos == 0) db::journal::undo(*d, op);
        QCOMPARE(count(*d, QStringLiteral("select count(*) from CLIENTES")), qint64(3000));
        QCOMPARE(count(*d, QStringLiteral("select count(*) from CLIENTES_GRUPOS")), qint64(4500));
    }

    // One person's changes, the newest first, with their operation.
    void personChangesNewestFirst() {
        QTemporaryDir dir;
        auto d = db::Database::open(registry(dir, 3));
        {
            db::Operation op(*d, db::operation::kSave);
            d->execute(QStringLiteral("update CLIENTES set cidade='Natal' where numero=2"));
        }
        d->execute(QStringLiteral("update CLIENTES set cidade='Olinda' where numero=2"));
        const auto changes = db::journal::personChanges(*d, 2);
        QVERIFY(changes.size() >= 3);
        QCOMPARE(changes[0].before, QStringLiteral("Natal"));
        QCOMPARE(changes[0].after, QStringLiteral("Olinda"));
        QCOMPARE(changes[0].kind, db::operation::kChange);
        QCOMPARE(changes[1].field, QStringLiteral("cidade"));
        QCOMPARE(changes[1].after, QStringLiteral("Natal"));
        QCOMPARE(changes[1].kind, db::operation::kSave);
        QVERIFY(changes[0].operation > changes[1].operation);
        QVERIFY(db::journal::personChanges(*d, 99).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
