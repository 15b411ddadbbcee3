// The history's engine on a small registry: one person's changes newest first, a field's earlier
// value put back as a journaled change of its own (value and type as they were), the people a
// later operation changed listed with their names, and the undo with and without them, with
// progress and cancel.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "db/feedback.h"
#include "db/schema.h"
#include "db/statement.h"
#include "db/tests/fixture.h"
#include "history/history_engine.h"
#include "history/journal_keeper.h"
#include "history/kept_photos.h"
#include "middle/frame/photo_files.h"

namespace {

// Collects the messages the database creation reports, so a failed creation can show them in its
// fatal message.
struct Recorder : db::Feedback {
    QStringList messages;
    void message(const QString& text) override { messages << text; }
};

// People 1..n in Recife, each in group 1, with a birth date.
std::unique_ptr<db::Database> registry(const QTemporaryDir& dir, int n) {
    Recorder r;
    const QString path = fixture::location(dir, QStringLiteral("historico.dbk"));
    if (!db::Cria_Banco(path, {}, r)) qFatal("Cria_Banco: %s", qPrintable(r.messages.join(' ')));
    auto d = db::Database::open(path);
    // All rows go in under one transaction, committed before the database is handed back.
    db::Transaction tx(*d);
    for (int i = 1; i <= n; ++i) {
        // Person i gets number i, the name "Pessoa i", an address with i in it, the same city and
        // a birth date i days after a fixed base date.
        db::execute(*d,
                    QStringLiteral("insert into CLIENTES (numero, nome, email, cidade, "
                                   "dtnascimento) values (?1, ?2, ?3, 'Recife', ?4)"),
                    {i, QStringLiteral("Pessoa %1").arg(i), QStringLiteral("p%1@x.com.br").arg(i),
                     QDate(1980, 1, 1).addDays(i)});
        db::execute(*d,
                    QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente, numero_grupo) "
                                   "values (?1, 1)"),
                    {i});
    }
    tx.commit();
    return d;
}

// The column name is spliced into the SQL text and the number is bound; the QVariant comes back as
// read, so callers can compare both value and type.
QVariant field(db::Database& d, const QString& name, qint64 numero) {
    return db::scalar(d, QStringLiteral("select %1 from CLIENTES where numero=?1").arg(name),
                      {numero});
}

// The change of `field` from `before` in one person's history.
db::journal::ChangeRow changeOf(history::HistoryEngine& e, qint64 numero, const QString& name,
                                const QString& before) {
    // Finds the newest change of that field, matched case-insensitively, whose text before is
    // `before`; an empty ChangeRow (id 0) when none matches.
    for (const db::journal::ChangeRow& c : e.personChanges(numero))
        if (c.field.compare(name, Qt::CaseInsensitive) == 0 && c.before == before) return c;
    return {};
}

// Records each progress count it hears and answers the cancel question with `stop`.
struct Scripted : db::WorkObserver {
    QList<qint64> heard;
    bool stop = false;
    void progress(qint64 done, qint64) override { heard << done; }
    bool cancelRequested() override { return stop; }
};

}  // namespace

class TestHistoryEngine : public QObject {
    Q_OBJECT
  private slots:
    // Each execute here, made outside any Operation block, lands in an operation of its own. So
    // person 2's two changes have different numbers, the newer one higher, and person 3's change
    // must not show in person 2's list.
    void personChangesNewestFirst() {
        QTemporaryDir dir;
        auto d = registry(dir, 3);
        history::HistoryEngine e(*d);
        QVERIFY(e.available());
        d->execute(QStringLiteral("update CLIENTES set cidade='Olinda' where numero=2"));
        d->execute(QStringLiteral("update CLIENTES set cidade='Natal' where numero=2"));
        d->execute(QStringLiteral("update CLIENTES set cidade='Natal' where numero=3"));
        const auto list = e.personChanges(2);
        QStringList seen;
        for (const auto& c : list)
            seen << QStringLiteral("%1 %2 %3>%4").arg(c.action, c.field, c.before, c.after);
        // Only the first two entries are compared; the rest of the list reaches back to the
        // person's insertion.
        QCOMPARE(seen.mid(0, 2), (QStringList{"U cidade Olinda>Natal", "U cidade Recife>Olinda"}));
        QVERIFY(list[0].operation > list[1].operation);
        QVERIFY(history::HistoryEngine::restorable(list[0]));
        // The person's insertion (the last of the list) is no field's change.
        QCOMPARE(list.last().action, QStringLiteral("I"));
        QVERIFY(!history::HistoryEngine::restorable(list.last()));
    }

    // A field's earlier value comes back with its type, as a change of its own that the
    // history lists in turn; the other fields and people stay as they are.
    void restoreFieldPutsTheEarlierValueBack_data() {
        // Four cases: a text field changed alongside another field, a text set to null, a date
        // written as a date literal, and a name whose quote is doubled in SQL.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("change");
        QTest::newRow("a text") << QStringLiteral("cidade")
                                << QStringLiteral(
                                       "update CLIENTES set cidade='Olinda', "
                                       "email='novo@x.com.br' where numero=2");
        QTest::newRow("a text to null") << QStringLiteral("email")
                                        << QStringLiteral(
                                               "update CLIENTES set email=null where "
                                               "numero=2");
        QTest::newRow("a date") << QStringLiteral("dtnascimento")
                                << QStringLiteral(
                                       "update CLIENTES set dtnascimento=#5/6/2001# "
                                       "where numero=2");
        QTest::newRow("a name with an apostrophe")
            << QStringLiteral("nome")
            << QStringLiteral("update CLIENTES set nome='D''Ávila' where numero=2");
    }
    void restoreFieldPutsTheEarlierValueBack() {
        QFETCH(QString, name);
        QFETCH(QString, change);
        QTemporaryDir dir;
        auto d = registry(dir, 3);
        history::HistoryEngine e(*d);
        // The value is kept with its QVariant type, so restoring a date as text would fail the
        // type comparison below.
        const QVariant original = field(*d, name, 2);
        const QVariant other = field(*d, name, 3);
        d->execute(change);
        QVERIFY(field(*d, name, 2) != original);
        db::journal::ChangeRow c;
        for (const db::journal::ChangeRow& each : e.personChanges(2))
            if (each.field.compare(name, Qt::CaseInsensitive) == 0 && c.id == 0) c = each;
        QVERIFY(c.id > 0);

        const qint64 op = e.restoreField(c);
        QVERIFY(op > c.operation);
        QCOMPARE(field(*d, name, 2), original);
        QCOMPARE(field(*d, name, 2).typeId(), original.typeId());
        QCOMPARE(field(*d, name, 3), other);
        // The restore is an operation of its own, of kind kRestore, holding exactly one change.
        const auto ops = e.lastOperations(1);
        QCOMPARE(ops.first().id, op);
        QCOMPARE(ops.first().kind, db::operation::kRestore);
        QCOMPARE(ops.first().changes, 1);
        // The person's newest entry is the restore itself, its texts before and after swapped
        // relative to the change it put back.
        const db::journal::ChangeRow back = e.personChanges(2).first();
        QCOMPARE(back.field, c.field);
        QCOMPARE(back.operation, op);
        QCOMPARE(back.before, c.after);
        QCOMPARE(back.after, c.before);
        // Put back again: the field already holds the value, nothing is written.
        QCOMPARE(e.restoreField(c), qint64(0));
        QCOMPARE(e.lastOperations(1).first().id, op);
    }

    void restoreFieldOfAGroupLink() {
        QTemporaryDir dir;
        auto d = registry(dir, 2);
        history::HistoryEngine e(*d);
        d->execute(
            QStringLiteral("update CLIENTES_GRUPOS set numero_grupo=7 where numero_cliente=1"));
        // The group link is found by its text before, "1"; only person 1's link goes back, and
        // person 2's stays in group 1.
        const db::journal::ChangeRow c = changeOf(e, 1, QStringLiteral("numero_grupo"), "1");
        QVERIFY(c.id > 0);
        QVERIFY(e.restoreField(c) > 0);
        QCOMPARE(db::scalar(*d, QStringLiteral("select numero_grupo from CLIENTES_GRUPOS where "
                                               "numero_cliente=1"))
                     .toInt(),
                 1);
        QCOMPARE(db::scalar(*d, QStringLiteral("select numero_grupo from CLIENTES_GRUPOS where "
                                               "numero_cliente=2"))
                     .toInt(),
                 1);
    }

    void restoreFieldRefusals() {
        QTemporaryDir dir;
        auto d = registry(dir, 2);
        history::HistoryEngine e(*d);
        d->execute(QStringLiteral("update CLIENTES set cidade='Olinda' where numero=1"));
        const db::journal::ChangeRow c = e.personChanges(1).first();
        // Not a field's change.
        const db::journal::ChangeRow inserted = e.personChanges(1).last();
        QVERIFY_THROWS_EXCEPTION(db::Error, e.restoreField(inserted));
        // The person was deleted since: nothing is written, not even an empty operation.
        d->execute(QStringLiteral("delete from CLIENTES_GRUPOS where numero_cliente=1"));
        d->execute(QStringLiteral("delete from CLIENTES where numero=1"));
        // The newest operation's id is noted so that the check after the refusal shows no
        // operation was added.
        const qint64 last = e.lastOperations(1).first().id;
        try {
            e.restoreField(c);
            QFAIL("no error");
        } catch (const db::Error& error) {
            QCOMPARE(error.description(),
                     QStringLiteral("O registro desta mudança não está mais no cadastro."));
        }
        QCOMPARE(e.lastOperations(1).first().id, last);
        // One person is left: the refused restore did not bring person 1 back.
        QCOMPARE(db::scalar(*d, QStringLiteral("select count(*) from CLIENTES")).toInt(), 1);
    }

    // People a later operation changed are listed by number and name; the undo leaves them as
    // they are, or puts them back too when asked.
    void undoWithAndWithoutLaterChanges_data() {
        // false leaves person 2's city as the later state left it; true puts it back to the
        // original city as well.
        QTest::addColumn<bool>("conflictsToo");
        QTest::addColumn<QString>("cityOf2");
        QTest::newRow("left as they are") << false << QStringLiteral("Olinda");
        QTest::newRow("put back too") << true << QStringLiteral("Recife");
    }
    void undoWithAndWithoutLaterChanges() {
        QFETCH(bool, conflictsToo);
        QFETCH(QString, cityOf2);
        QTemporaryDir dir;
        auto d = registry(dir, 3);
        history::HistoryEngine e(*d);
        qint64 op = 0;
        {
            // A named batch changes every person's city; its id is read while the block still
            // holds the operation.
            db::Operation named(*d, db::operation::kBatch, QStringLiteral("Mudança de cidade"));
            d->execute(QStringLiteral("update CLIENTES set cidade='Olinda'"));
            op = named.id();
        }
        // A later, separate operation touching person 2 makes 2 a conflict of the batch, although
        // it changes a different field.
        d->execute(QStringLiteral("update CLIENTES set email='outro@x.com.br' where numero=2"));
        const auto conflicts = e.conflicts(op);
        QCOMPARE(conflicts.size(), 1);
        QCOMPARE(conflicts[0].numero, 2);
        QCOMPARE(conflicts[0].nome, QStringLiteral("Pessoa 2"));

        Scripted observer;
        const db::journal::UndoResult r = e.undo(op, conflictsToo, &observer);
        QVERIFY(!r.cancelled);
        QVERIFY(r.operation > 0);
        QCOMPARE(r.conflicts, QList<qint64>{2});
        // restored is 2 with person 2 left out and 3 with it put back.
        QCOMPARE(r.restored, conflictsToo ? 3 : 2);
        QVERIFY(!observer.heard.isEmpty());
        QCOMPARE(field(*d, "cidade", 1).toString(), QStringLiteral("Recife"));
        QCOMPARE(field(*d, "cidade", 2).toString(), cityOf2);
        QCOMPARE(field(*d, "cidade", 3).toString(), QStringLiteral("Recife"));
        // The later change itself is never undone by this one.
        QCOMPARE(field(*d, "email", 2).toString(), QStringLiteral("outro@x.com.br"));
        // lastOperations(3).last() is the batch: the newest three are the undo, the email change
        // and the batch.
        QCOMPARE(history::stateCaption(e.lastOperations(3).last()),
                 QStringLiteral("desfeita pela operação %1").arg(r.operation));
        // Undoing an operation that is already undone throws.
        QVERIFY_THROWS_EXCEPTION(db::Error, e.undo(op, false));
    }

    void cancelledUndoChangesNothing() {
        QTemporaryDir dir;
        auto d = registry(dir, 3);
        history::HistoryEngine e(*d);
        d->execute(QStringLiteral("update CLIENTES set cidade='Olinda'"));
        const qint64 op = e.lastOperations(1).first().id;
        Scripted observer;
        observer.stop = true;
        // With stop set, the undo reports itself cancelled, restores nothing and records no
        // operation: the newest is still the update, with undoneBy 0, and all three cities stay
        // changed.
        const db::journal::UndoResult r = e.undo(op, false, &observer);
        QVERIFY(r.cancelled);
        QCOMPARE(r.restored, 0);
        QCOMPARE(e.lastOperations(1).first().id, op);
        QCOMPARE(e.lastOperations(1).first().undoneBy, 0);
        QCOMPARE(db::scalar(*d, QStringLiteral("select count(*) from CLIENTES where "
                                               "cidade='Olinda'"))
                     .toInt(),
                 3);
    }

    // Operations older than the kept months are forgotten with their changes and kept rows, a
    // chunk at a time, and never while the database is inside a transaction; the newer ones stay
    // and can still be undone.
    void keeperForgetsOlderEntries() {
        QTemporaryDir dir;
        // Thirty people, so deleting twenty gives the keeper many journal rows to forget.
        auto d = registry(dir, 30);
        history::HistoryEngine e(*d);
        const qint64 created = e.lastOperations(1).first().id;
        {
            db::Operation op(*d, db::operation::kBatch, QStringLiteral("Exclusão"));
            d->execute(QStringLiteral("delete from CLIENTES_GRUPOS where numero_cliente<=20"));
            d->execute(QStringLiteral("delete from CLIENTES where numero<=20"));
        }
        const qint64 deletion = e.lastOperations(1).first().id;
        d->execute(QStringLiteral("update CLIENTES set cidade='Olinda' where numero=25"));
        const qint64 recent = e.lastOperations(1).first().id;
        // The registry's creation and the deletion were made three years ago.
        const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));
        // Backdates every operation up to the deletion (the creation included) to before the 24
        // months kept from `now`, leaving only the city change recent.
        db::execute(*d, QStringLiteral("update telmora_operacoes set quando=?1 where id<=?2"),
                    {QStringLiteral("2023-05-31 09:00:00"), deletion});
        // The recent operation's change count, to show afterwards that none of its rows went.
        const qint64 kept = db::scalar(*d,
                                       QStringLiteral("select count(*) from telmora_mudancas "
                                                      "where operacao=?1"),
                                       {recent})
                                .toLongLong();

        // An open transaction holds the keeper back: after 100 ms it has not finished, and the
        // oldest operation is still the creation.
        db::Transaction busy(*d);
        history::JournalKeeper keeper(*d, 24, now);
        QSignalSpy done(&keeper, &history::JournalKeeper::finished);
        keeper.start();
        QTest::qWait(100);
        QVERIFY(done.isEmpty());
        QCOMPARE(
            db::scalar(*d, QStringLiteral("select min(id) from telmora_operacoes")).toLongLong(),
            created);
        // Committing lets the keeper run; it must finish within 20 seconds.
        busy.commit();
        QVERIFY(done.wait(20000));
        QVERIFY(keeper.forgotten() > 0);

        QCOMPARE(db::scalar(*d,
                            QStringLiteral("select count(*) from telmora_operacoes where "
                                           "id<=?1"),
                            {deletion})
                     .toInt(),
                 0);
        QCOMPARE(db::scalar(*d,
                            QStringLiteral("select count(*) from telmora_mudancas where "
                                           "operacao<=?1"),
                            {deletion})
                     .toInt(),
                 0);
        // The kept rows of deleted people are checked only when the database is not on a server.
        if (!fixture::onServer())
            QCOMPARE(db::scalar(*d, QStringLiteral("select count(*) from "
                                                   "telmora_linhas_clientes"))
                         .toInt(),
                     0);
        QCOMPARE(db::scalar(*d,
                            QStringLiteral("select count(*) from telmora_mudancas where "
                                           "operacao=?1"),
                            {recent})
                     .toLongLong(),
                 kept);
        // Person 25's only change left is the recent city change; its insertion went with the
        // backdated creation, and the recent operation can still be undone.
        QCOMPARE(e.personChanges(25).size(), 1);
        QVERIFY(e.undo(recent, false).operation > 0);
        QCOMPARE(field(*d, "cidade", 25).toString(), QStringLiteral("Recife"));
    }

    // Nothing is forgotten when the setting keeps everything, or when nothing is that old.
    void keeperKeepsWhatIsNewer_data() {
        QTest::addColumn<int>("months");
        // With 0 months nothing is forgotten. With 24 months, `now` is about a year after the
        // backdated time, so nothing is old enough.
        QTest::newRow("forget nothing") << 0;
        QTest::newRow("nothing that old") << 24;
    }
    void keeperKeepsWhatIsNewer() {
        QFETCH(int, months);
        QTemporaryDir dir;
        auto d = registry(dir, 3);
        d->execute(QStringLiteral("update CLIENTES set cidade='Olinda'"));
        db::execute(*d, QStringLiteral("update telmora_operacoes set quando=?1"),
                    {QStringLiteral("2023-05-31 09:00:00")});
        const QList<QVariant> none;
        const qint64 before =
            db::scalar(*d, QStringLiteral("select count(*) from telmora_mudancas"), none)
                .toLongLong();
        history::JournalKeeper keeper(*d, months, QDateTime(QDate(2024, 6, 1), QTime(12, 0)));
        QSignalSpy done(&keeper, &history::JournalKeeper::finished);
        keeper.start();
        // Counts a signal that may already have arrived before the wait starts.
        QVERIFY(done.count() == 1 || done.wait(5000));
        QCOMPARE(keeper.forgotten(), 0);
        QCOMPARE(db::scalar(*d, QStringLiteral("select count(*) from telmora_mudancas"), none)
                     .toLongLong(),
                 before);
    }

    // A database a program makes whole (a demo, a copy) is not journaled while it is made; the
    // journal records again afterwards.
    void unjournaledWorkLeavesNoEntries() {
        QTemporaryDir dir;
        auto d = registry(dir, 3);
        const QString all = QStringLiteral("select count(*) from telmora_mudancas");
        const qint64 before = db::scalar(*d, all).toLongLong();
        {
            // Inside this scope an update, an insert and a deletion add no change rows; after it,
            // one update of one person adds exactly one.
            db::Unjournaled quiet(*d);
            d->execute(QStringLiteral("update CLIENTES set cidade='Olinda'"));
            d->execute(QStringLiteral("insert into CLIENTES (numero, nome) values (4, 'Quarta')"));
            d->execute(QStringLiteral("delete from CLIENTES_GRUPOS where numero_cliente=1"));
        }
        QCOMPARE(db::scalar(*d, all).toLongLong(), before);
        d->execute(QStringLiteral("update CLIENTES set cidade='Natal' where numero=4"));
        QCOMPARE(db::scalar(*d, all).toLongLong(), before + 1);
    }

    // A photo replaced, one added and one deleted in one operation: journaled as photo changes,
    // the files as they were kept; the undo puts every file back as it was before the
    // operation, and undoing the undo puts them back as the operation left them.
    void photoChangesUndone() {
        QTemporaryDir dir;
        auto d = registry(dir, 2);
        history::HistoryEngine e(*d);
        const QString images = dir.filePath(QStringLiteral("imagens"));
        QDir().mkpath(images);
        // The test does the photo side by hand: for each change it writes or removes the file,
        // records the photo change, and keeps the earlier bytes.
        auto put = [&](const QString& name, const QByteArray& bytes) {
            QFile f(images + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        auto read = [&](const QString& name) {
            QFile f(images + QLatin1Char('/') + name);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
        };
        put(QStringLiteral("00001P01.jpg"), "first");
        put(QStringLiteral("00001P03.jpg"), "third");
        qint64 op = 0;
        {
            db::Operation named(*d, db::operation::kSave, QStringLiteral("Fotos"));
            // Replaced twice: the first version is the one kept.
            for (const QByteArray& next : {QByteArray("second"), QByteArray("later")}) {
                const QByteArray was = read(QStringLiteral("00001P01.jpg"));
                put(QStringLiteral("00001P01.jpg"), next);
                // recordPhoto returns the open operation's id, and all three photo changes get the
                // same one.
                op = db::journal::recordPhoto(*d, {1, QStringLiteral("00001P01.jpg"), "U"});
                // The second pass finds photo 1 already kept, so the kept bytes stay "first".
                QVERIFY(history::keepPhotoBytes(images, op, QStringLiteral("00001P01.jpg"), was));
            }
            put(QStringLiteral("00001P02.jpg"), "added");
            QCOMPARE(db::journal::recordPhoto(*d, {1, QStringLiteral("00001P02.jpg"), "I"}), op);
            QVERIFY(QFile::remove(images + QStringLiteral("/00001P03.jpg")));
            QCOMPARE(db::journal::recordPhoto(*d, {1, QStringLiteral("00001P03.jpg"), "D"}), op);
            QVERIFY(history::keepPhotoBytes(images, op, QStringLiteral("00001P03.jpg"), "third"));
        }
        QVERIFY(op > 0);
        const auto listed = e.personChanges(1);
        // The newest entry is a photo change, captioned "foto" and not restorable as a field.
        QCOMPARE(listed.first().table, db::journal::kPhotos);
        QCOMPARE(history::tableCaption(listed.first().table), QStringLiteral("foto"));
        QVERIFY(!history::HistoryEngine::restorable(listed.first()));

        const db::journal::UndoResult r = e.undo(op, false);
        QVERIFY(r.operation > 0);
        // Four photo changes: two updates of photo 1, the insertion of photo 2 and the deletion of
        // photo 3.
        QCOMPARE(r.photos.size(), 4);
        // Works from each file's oldest change. Photo 1 gets its kept "first", photo 2 was
        // inserted so it is only set aside, and photo 3 gets "third". The files as they stood go
        // into the undo's kept folder.
        history::putPhotosBack(images, op, r.operation, r.photos);
        QCOMPARE(read(QStringLiteral("00001P01.jpg")), QByteArray("first"));
        QCOMPARE(read(QStringLiteral("00001P02.jpg")), QByteArray("(none)"));
        QCOMPARE(read(QStringLiteral("00001P03.jpg")), QByteArray("third"));

        // Undoing the undo brings back the files set aside under the undo, as the operation had
        // left them.
        const db::journal::UndoResult again = e.undo(r.operation, false);
        QVERIFY(again.operation > 0);
        history::putPhotosBack(images, r.operation, again.operation, again.photos);
        QCOMPARE(read(QStringLiteral("00001P01.jpg")), QByteArray("later"));
        QCOMPARE(read(QStringLiteral("00001P02.jpg")), QByteArray("added"));
        QCOMPARE(read(QStringLiteral("00001P03.jpg")), QByteArray("(none)"));
    }

    // A Permuto import is one operation of its own kind, undone as a whole.
    void permutoImportIsOneOperation() {
        QTemporaryDir dir;
        auto d = registry(dir, 3);
        history::HistoryEngine e(*d);
        const QString card = dir.filePath(QStringLiteral("novos.vcf"));
        {
            QFile f(card);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Two contact cards, one with an email address.
            f.write(
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana Nova\r\nEMAIL:ana@ex.com\r\nEND:VCARD\r\n"
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bia Nova\r\nEND:VCARD\r\n");
        }
        QProcess p;
        // The import program's path comes from a build macro; it runs with its import command on
        // the same database file.
        p.start(QStringLiteral(PERMUTO_PROGRAM),
                {QStringLiteral("importar"),
                 fixture::location(dir, QStringLiteral("historico.dbk")), card});
        // Up to two minutes for the program; its error output becomes the failure message.
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QString people = QStringLiteral("select count(*) from CLIENTES");
        // Three people plus the two imported.
        QCOMPARE(db::scalar(*d, people).toInt(), 5);
        const db::journal::OperationRow op = e.lastOperations(1).first();
        QCOMPARE(op.kind, db::operation::kImport);
        QCOMPARE(op.description, QStringLiteral("Permuto"));
        // The operation counts the two people it added, and undoing it removes both.
        QCOMPARE(op.people, 2);
        QVERIFY(e.undo(op.id, false).operation > 0);
        QCOMPARE(db::scalar(*d, people).toInt(), 3);
    }

    // A deleted person's photos wait in the deletion's kept folder; the undo brings them back
    // (a photo taken since under the same name stays); once the journal forgets the deletion,
    // its folder goes too.
    void keptPhotosOfADeletion() {
        QTemporaryDir dir;
        auto d = registry(dir, 3);
        history::HistoryEngine e(*d);
        const QString images = dir.filePath(QStringLiteral("imagens"));
        QDir().mkpath(images);
        // Two photos of person 2 and one of person 3, each file holding its own name as bytes so
        // later reads can tell them apart.
        for (const QString& name : {"00002P01.jpg", "00002P02.jpg", "00003P01.jpg"}) {
            QFile f(images + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(name.toUtf8());
        }
        qint64 op = 0;
        {
            db::Operation named(*d, db::operation::kDelete, QStringLiteral("Pessoa 2"));
            d->execute(QStringLiteral("delete from CLIENTES_GRUPOS where numero_cliente=2"));
            d->execute(QStringLiteral("delete from CLIENTES where numero=2"));
            op = named.id();
        }
        QVERIFY(op > 0);
        // Only person 2's files are moved, and none is left over.
        QCOMPARE(history::keepPhotos(images, op, frame::personPhotoFiles(images, 2)),
                 QStringList());
        QCOMPARE(QDir(images).entryList(QDir::Files), QStringList{"00003P01.jpg"});
        QCOMPARE(QDir(history::keptFolder(images, op)).entryList(QDir::Files),
                 (QStringList{"00002P01.jpg", "00002P02.jpg"}));
        // Photo 2 was taken again meanwhile: it stays, and the kept one waits.
        {
            QFile f(images + QStringLiteral("/00002P02.jpg"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("new");
        }
        QVERIFY(e.undo(op, false).operation > 0);
        // One photo comes back: photo 1. Photo 2 stays the newer file, and its kept copy waits.
        QCOMPARE(e.restorePhotos(op, images), 1);
        QFile back(images + QStringLiteral("/00002P01.jpg"));
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), QByteArray("00002P01.jpg"));
        QFile since(images + QStringLiteral("/00002P02.jpg"));
        QVERIFY(since.open(QIODevice::ReadOnly));
        QCOMPARE(since.readAll(), QByteArray("new"));

        // Forgotten by the journal: the kept folder goes; another one of a held operation stays.
        const qint64 held = e.lastOperations(1).first().id;
        QDir().mkpath(history::keptFolder(images, held));
        // Nothing is old yet: both the deletion and the undo are held, so no folder goes.
        QCOMPARE(history::forgetKeptPhotos(*d, images), 0);
        // Backdates every operation up to the deletion, then forgets in rounds until a round
        // forgets nothing.
        db::execute(*d, QStringLiteral("update telmora_operacoes set quando=?1 where id<=?2"),
                    {QStringLiteral("2001-01-01 00:00:00"), op});
        while (db::journal::forget(*d, QDateTime(QDate(2002, 1, 1), QTime(0, 0))) > 0) {
        }
        // Only the deletion's folder goes; the held operation's folder stays, empty as it is.
        QCOMPARE(history::forgetKeptPhotos(*d, images), 1);
        QVERIFY(!QDir(history::keptFolder(images, op)).exists());
        QVERIFY(QDir(history::keptFolder(images, held)).exists());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, whose event loop drives the keeper's
// chunks and the QSignalSpy waits.
QTEST_GUILESS_MAIN(TestHistoryEngine)
#include "tst_history_engine.moc"
