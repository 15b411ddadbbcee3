// The batch engine on a real registry: group moves and their counts, occurrences, deletion with
// photo files, chunks that stop truthfully, the e-mail index.
#include <QDir>
#include <QFile>
#include <QTest>

#include "batch/batch_engine.h"
#include "batch/consistency.h"
#include "batch/person_photos.h"
#include "batch/tests/registry.h"
#include "db/journal.h"

using batch_test::Registry;

namespace {

// Stops after the given number of chunks and remembers what it was told.
class Stopper : public batch::BatchObserver {
  public:
    explicit Stopper(int chunks) : chunks_(chunks) {}
    void counted(qint64 c) override { lastCounted = c; }
    void progress(qint64 done, qint64) override { lastDone = done; }
    // Post-increment: the first chunks_ calls answer false and every later one true. Stopper(2)
    // lets two chunks run and stops before the third.
    bool cancelRequested() override { return asked_++ >= chunks_; }
    // -1 means the engine never called that method.
    qint64 lastCounted = -1, lastDone = -1;

  private:
    int chunks_;
    int asked_ = 0;
};

// QVERIFY here returns from this helper only, so a failed open does not end the calling test.
void touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("jpg");
}

}  // namespace

class TestBatchEngine : public QObject {
    Q_OBJECT

    // People 1..6; 1 and 2 in group 1, 2 also in 2, 3 in 3, 4 in 1 twice (an old duplicate row).
    void fill(Registry& r) {
        for (int i = 1; i <= 6; ++i) r.person(i, QStringLiteral("P%1").arg(i));
        r.link(1, 1);
        r.link(2, 1);
        r.link(2, 2);
        r.link(3, 3);
        r.link(4, 1);
        r.link(4, 1);
    }
    // A group of 0 counts links to any group. links(r, 2, 2) queries "numero_cliente=2 and
    // numero_grupo=2".
    qint64 links(Registry& r, int person, int group = 0) {
        return r.count(
            QStringLiteral("select count(*) from CLIENTES_GRUPOS where "
                           "numero_cliente=%1%2")
                .arg(person)
                .arg(group ? QStringLiteral(" and numero_grupo=%1").arg(group) : QString()));
    }

  private slots:
    void leaveGroupCountsPeopleNotRows() {
        Registry r;
        fill(r);
        auto sel = r.selection();
        db::NumberList list(*r.db, *sel);
        // Chunks of two over six selected people: done counts all six, while counted counts only
        // the people who actually left.
        const batch::RunResult res =
            batch::leaveGroup(*r.db, batch::Numbers::of(list), 1, nullptr, 2);
        QVERIFY(res.ok());
        QCOMPARE(res.counted, 3);  // 1, 2 and 4 (whose two rows count once)
        QCOMPARE(res.done, 6);
        // Person 4's two duplicate rows must both go, even though person 4 is counted once.
        QCOMPARE(r.count("select count(*) from CLIENTES_GRUPOS where numero_grupo=1"), 0);
        QCOMPARE(links(r, 2, 2), 1);
        QCOMPARE(links(r, 3, 3), 1);
    }

    void leaveAllGroups() {
        Registry r;
        fill(r);
        auto sel = r.selection(QStringLiteral("select * from CLIENTES where numero<=3"));
        db::NumberList list(*r.db, *sel);
        const auto res =
            batch::leaveGroup(*r.db, batch::Numbers::of(list), batch::kAllGroups, nullptr);
        QCOMPARE(res.counted, 3);
        QCOMPARE(r.count("select count(*) from CLIENTES_GRUPOS"), 2);  // person 4's rows
    }

    void leaveAndEnterCountsOnlyLeavers() {
        Registry r;
        fill(r);
        auto sel = r.selection();
        db::NumberList list(*r.db, *sel);
        // Only 1, 2 and 4 leave group 1, yet every one of the six ends with exactly one link to
        // group 2. Person 2 does not get a second row, and person 4's duplicate rows are gone.
        const auto res = batch::leaveAndEnter(*r.db, batch::Numbers::of(list), 1, 2, nullptr, 4);
        QCOMPARE(res.counted, 3);
        for (int i = 1; i <= 6; ++i) {
            QCOMPARE(links(r, i, 2), 1);
            QCOMPARE(links(r, i, 1), 0);
        }
    }

    void enterTwiceCountsZeroSecondTime() {
        Registry r;
        fill(r);
        auto sel = r.selection();
        db::NumberList list(*r.db, *sel);
        // People 3, 5 and 6 join the first time. The second call finds all six already in group 1,
        // giving 7 rows in all because person 4 keeps its duplicate.
        QCOMPARE(batch::enterGroup(*r.db, batch::Numbers::of(list), 1, nullptr).counted, 3);
        QCOMPARE(batch::enterGroup(*r.db, batch::Numbers::of(list), 1, nullptr).counted, 0);
        QCOMPARE(r.count("select count(*) from CLIENTES_GRUPOS where numero_grupo=1"), 7);
    }

    // TempNumbers is filled directly, without any selection. Person 5 gets three links and person
    // 2 only group 3, hence 4. Leaving 1 and 3 then removes two links from each, so each keeps
    // only group 2.
    void pairsOfPeopleAndGroups() {
        Registry r;
        fill(r);
        batch::TempNumbers chosen(*r.db);
        chosen.append({5, 2});
        QCOMPARE(chosen.count(), 2);
        auto res = batch::enterGroups(*r.db, batch::Numbers::of(chosen), {1, 2, 3}, nullptr);
        QCOMPARE(res.counted, 4);  // 5 enters three groups, 2 only group 3
        res = batch::leaveGroups(*r.db, batch::Numbers::of(chosen), {1, 3}, nullptr);
        QCOMPARE(res.counted, 4);
        QCOMPARE(links(r, 5), 1);
        QCOMPARE(links(r, 2), 1);
    }

    // The new number is the highest plus one, not the count plus one: person 1 has 1, 2 and 5 and
    // receives 6, while person 2 with none receives 1. The text with an apostrophe and accents
    // must be stored unchanged.
    void occurrenceNumbersFollowTheHighest() {
        Registry r;
        fill(r);
        r.occurrence(1, 1);
        r.occurrence(1, 2);
        r.occurrence(1, 5);
        auto sel = r.selection(QStringLiteral("select * from CLIENTES where numero<=2"));
        db::NumberList list(*r.db, *sel);
        batch::NewOccurrence o{1, QDate(2024, 3, 15), QStringLiteral("Reunião d'água")};
        const auto res = batch::addOccurrence(*r.db, batch::Numbers::of(list), o, nullptr);
        QVERIFY2(res.ok(), qPrintable(res.error));
        QCOMPARE(res.counted, 2);
        QCOMPARE(r.column("select max(numero_ocorrencia) from OCORRENCIAS where numero_cliente=1"),
                 QStringList{"6"});
        QCOMPARE(r.column("select numero_ocorrencia from OCORRENCIAS where numero_cliente=2"),
                 QStringList{"1"});
        QCOMPARE(r.column("select obs_ocorrencia from OCORRENCIAS where numero_cliente=2"),
                 QStringList{"Reunião d'água"});
        QCOMPARE(r.column("select data_ocorrencia from OCORRENCIAS where numero_cliente=2")
                     .value(0)
                     .left(10),
                 QStringLiteral("2024-03-15"));
    }

    // Rows taken by the engine: a five-digit owner, or six digits not starting with 0, then P, at
    // least two photo digits and .jpg; -1 means the name belongs to no person.
    void photoOwners_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("owner");
        QTest::newRow("five digits") << "00012P01.jpg" << qint64(12);
        QTest::newRow("long photo number") << "00012P100.jpg" << qint64(12);
        QTest::newRow("six digits") << "123456P01.jpg" << qint64(123456);
        QTest::newRow("padded too much") << "012345P01.jpg" << qint64(-1);
        QTest::newRow("one photo digit") << "00012P1.jpg" << qint64(-1);
        QTest::newRow("other extension") << "00012P01.png" << qint64(-1);
        QTest::newRow("short") << "0012P01.jpg" << qint64(-1);
    }
    void photoOwners() {
        QFETCH(QString, name);
        QFETCH(qint64, owner);
        QCOMPARE(batch::photoOwner(name), owner);
    }

    // Three people in two chunks of two, in name order. Only photos whose number is a deleted
    // person go: 00120 belongs to person 120, who was not selected, and no person 12 was deleted.
    void deletionTakesLinksOccurrencesAndPhotos() {
        Registry r;
        fill(r);
        r.person(123456, QStringLiteral("Seis Digitos"));
        r.person(120, QStringLiteral("Outro"));
        r.link(123456, 2);
        r.occurrence(2, 1);
        r.occurrence(123456, 1);
        const QString images = r.dir.filePath(QStringLiteral("imagens/Telmora/"));
        QDir().mkpath(images);
        for (const char* f :
             {"00002P01.jpg", "00002P02.jpg", "123456P01.jpg", "00120P01.jpg", "00012P01.jpg"})
            touch(images + QLatin1String(f));
        auto sel = r.selection(
            QStringLiteral("select * from CLIENTES where numero in (2,3,123456) order by nome"));
        db::NumberList list(*r.db, *sel);
        bool photos = false;
        const auto res =
            batch::deletePeople(*r.db, batch::Numbers::of(list), images, nullptr, 2, &photos);
        QVERIFY(res.ok());
        QCOMPARE(res.counted, 3);
        QVERIFY(photos);
        // People 1, 4, 5, 6 and 120 remain; both occurrences belonged to deleted people.
        QCOMPARE(r.count("select count(*) from CLIENTES"), 5);
        QCOMPARE(r.count("select count(*) from CLIENTES_GRUPOS where numero_cliente in "
                         "(2,3,123456)"),
                 0);
        QCOMPARE(r.count("select count(*) from OCORRENCIAS"), 0);
        QCOMPARE(QDir(images).entryList(QDir::Files),
                 (QStringList{"00012P01.jpg", "00120P01.jpg"}));
    }

    void excluiPessoaAlone() {
        Registry r;
        fill(r);
        r.occurrence(2, 1);
        const QString images = r.dir.filePath(QStringLiteral("img/"));
        QDir().mkpath(images);
        touch(images + QStringLiteral("00002P01.jpg"));
        touch(images + QStringLiteral("00020P01.jpg"));
        // Removes one person by number along with its links, occurrences and photos; 00020P01.jpg
        // belongs to person 20 and stays.
        batch::Exclui_Pessoa(*r.db, 2, images);
        QCOMPARE(r.count("select count(*) from CLIENTES where numero=2"), 0);
        QCOMPARE(links(r, 2), 0);
        QCOMPARE(r.count("select count(*) from OCORRENCIAS"), 0);
        QCOMPARE(QDir(images).entryList(QDir::Files), QStringList{"00020P01.jpg"});
    }

    // A run of many chunks is one operation of the journal: undone as one, everybody back.
    void aChunkedRunIsOneOperation() {
        Registry r;
        fill(r);
        // Skips rather than fails when the registry keeps no journal.
        if (!db::journal::enabled(*r.db)) QSKIP("this registry keeps no journal");
        const qint64 before = db::journal::operations(*r.db).size();
        auto sel = r.selection();
        db::NumberList list(*r.db, *sel);
        // An empty images path; six people in chunks of two.
        const auto res =
            batch::deletePeople(*r.db, batch::Numbers::of(list), QString(), nullptr, 2);
        QVERIFY(res.ok());
        QCOMPARE(r.count("select count(*) from CLIENTES"), 0);
        const auto ops = db::journal::operations(*r.db);
        QCOMPARE(ops.size(), before + 1);  // three chunks of two, one operation
        QCOMPARE(ops.first().kind, db::operation::kBatch);
        QCOMPARE(ops.first().people, qint64(6));
        // The test takes ops.first() as the operation of the run just made. Undoing it restores
        // all six people and all six link rows, including person 4's duplicate.
        const auto undone = db::journal::undo(*r.db, ops.first().id);
        QVERIFY(undone.conflicts.isEmpty());
        QCOMPARE(r.count("select count(*) from CLIENTES"), 6);
        QCOMPARE(r.count("select count(*) from CLIENTES_GRUPOS"), 6);
    }

    // A cancel between chunks: what was reported is exactly what is on disk.
    void cancelReportsWhatIsOnDisk() {
        Registry r;
        for (int i = 1; i <= 25; ++i) r.person(i, QStringLiteral("P%1").arg(i));
        auto sel = r.selection();
        db::NumberList list(*r.db, *sel);
        // Chunks of ten over 25 people: two chunks run and the third is refused. 20 joined, and
        // that is both what was reported and what is on disk.
        Stopper stop(2);
        const auto res = batch::enterGroup(*r.db, batch::Numbers::of(list), 3, &stop, 10);
        QVERIFY(res.cancelled);
        QCOMPARE(res.done, 20);
        QCOMPARE(res.counted, 20);
        QCOMPARE(stop.lastCounted, 20);
        QCOMPARE(r.count("select count(*) from CLIENTES_GRUPOS where numero_grupo=3"), 20);
    }

    // An error in a later chunk keeps the earlier chunks and reports them.
    void errorKeepsEarlierChunks() {
        Registry r;
        for (int i = 1; i <= 12; ++i) r.person(i, QStringLiteral("P%1").arg(i));
        r.occurrence(11, 32767);  // the next number does not fit the column
        auto sel = r.selection();
        db::NumberList list(*r.db, *sel);
        // Chunks of five: 1-5, 6-10, 11-12. The third chunk fails on person 11, so it adds
        // nothing, not even for person 12; the ten earlier occurrences plus the one made above
        // give 11 rows.
        const auto res =
            batch::addOccurrence(*r.db, batch::Numbers::of(list),
                                 batch::NewOccurrence{1, QDate(), QString()}, nullptr, 5);
        QVERIFY(!res.ok());
        QCOMPARE(res.counted, 10);
        QCOMPARE(r.count("select count(*) from OCORRENCIAS"), 11);
    }

    void emailIndexTwiceLeavesSelectionAlone() {
        Registry r;
        fill(r);
        auto sel = r.selection();
        // The selection is left on its second row (person 2) to show that creating the index does
        // not move or rebuild it.
        sel->moveFirst();
        sel->moveNext();
        QVERIFY(batch::createEmailIndex(*r.db));
        // The second call finds ind2 already present and returns false without adding another.
        QVERIFY(!batch::createEmailIndex(*r.db));
        QCOMPARE(sel->value(QStringLiteral("numero")).toInt(), 2);
        sel->moveNext();
        QCOMPARE(sel->value(QStringLiteral("numero")).toInt(), 3);
        QCOMPARE(sel->recordCount(), 6);
        int ind2 = 0;
        for (const db::Index& ix : r.db->tableDef(QStringLiteral("CLIENTES")).indexes)
            if (ix.name == QLatin1String("ind2")) ++ind2;
        QCOMPARE(ind2, 1);
    }
};

QTEST_GUILESS_MAIN(TestBatchEngine)
#include "tst_batch_engine.moc"
