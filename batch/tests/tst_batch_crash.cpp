// A batch deletion and a batch group move killed with SIGKILL at random moments, five times
// each. Afterwards the file is sound (PRAGMA integrity_check), every person is
// either wholly done or wholly untouched, and the count printed before the kill is on disk.
//
// The registry is made with telmora-db demo (20,000 people, so the suite stays quick); set
// TELMORA_CRASH_DB to a registry file to run on a copy of it instead (e.g. 200,000 people).
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "db/chunked.h"
#include "db/engine.h"
#include "db/recordset.h"

namespace {

// Snapshot of a registry, compared before and after a killed run; a person with no links or
// occurrences has no entry, so value() gives an empty list or 0.
struct State {
    QHash<qint64, QList<int>> links;  // sorted groups of each person
    QHash<qint64, int> occurrences;
    QSet<qint64> people;
};

// Opens its own connection to the file. Each recordset lives in its own block, so it is released
// before the next query opens.
State read(const QString& path) {
    State s;
    auto d = db::Database::open(path);
    {
        auto rs = d->openRecordset(QStringLiteral("select numero from CLIENTES"),
                                   db::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) s.people.insert(rs->value(0).toLongLong());
    }
    {
        auto rs = d->openRecordset(
            QStringLiteral("select numero_cliente,numero_grupo from CLIENTES_GRUPOS"),
            db::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            s.links[rs->value(0).toLongLong()] << rs->value(1).toInt();
    }
    // Sorting makes list comparison ignore row order while keeping duplicate rows, e.g. rows 3,1,1
    // become [1,1,3].
    for (auto& l : s.links) std::sort(l.begin(), l.end());
    {
        // Only people with occurrences appear in the result, so a person without any compares as 0
        // on both sides.
        auto rs = d->openRecordset(QStringLiteral("select numero_cliente,count(*) from OCORRENCIAS "
                                                  "group by numero_cliente"),
                                   db::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            s.occurrences[rs->value(0).toLongLong()] = rs->value(1).toInt();
    }
    return s;
}

// Expected groups after a complete move out of group 1 into group 3: every 1 is dropped, 3 is
// added once, then the list is sorted. [1,2] becomes [2,3]; [1,1,3] becomes [3].
QList<int> moved(QList<int> l) {
    l.removeAll(1);
    if (!l.contains(3)) l << 3;
    std::sort(l.begin(), l.end());
    return l;
}

// Runs the worker's check step. Stdout and stderr are joined after trimming, so any extra text on
// either stream makes the result differ from "ok". It waits up to ten minutes.
QString integrity(const QString& path) {
    QProcess p;
    p.start(QStringLiteral(BATCH_CRASH_WORKER),
            {path, QStringLiteral("check"), QStringLiteral("0")});
    p.waitForFinished(600000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed() +
           QString::fromUtf8(p.readAllStandardError()).trimmed();
}

// ms is measured from the worker's start line to its exit. finished is set only when an end line
// was printed.
struct Run {
    qint64 reported = -1;  // last count printed before the end
    bool finished = false;
    qint64 ms = 0;
};

// A killAfterMs of -1 lets the worker run to its end; 0 kills it as soon as its start line is
// read.
Run runWorker(const QString& path, const QString& op, qint64 chunk, qint64 killAfterMs) {
    QProcess p;
    p.setProgram(QStringLiteral(BATCH_CRASH_WORKER));
    p.setArguments({path, op, QString::number(chunk)});
    p.start();
    p.waitForStarted();
    // Moments are counted from the start of the work, once the selection is copied.
    QByteArray out;
    // Polls in steps of 100 ms. It also stops if the worker exits without ever printing its start
    // line.
    while (!out.contains("start ") && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        out += p.readAllStandardOutput();
    }
    QElapsedTimer t;
    t.start();
    Run r;
    // waitForFinished returns true when the worker ends on its own within the delay, and then no
    // kill is sent.
    if (killAfterMs >= 0 && !p.waitForFinished(int(killAfterMs))) p.kill();  // SIGKILL
    // Lets the killed process be reaped before its remaining output is read.
    p.waitForFinished(600000);
    r.ms = t.elapsed();
    out += p.readAllStandardOutput();
    for (const QByteArray& line : out.split('\n')) {
        // Each done line overwrites the last one, so reported keeps the final count the worker
        // printed.
        if (line.startsWith("done ")) r.reported = line.mid(5).toLongLong();
        if (line.startsWith("end ")) r.finished = true;
    }
    return r;
}

}  // namespace

// One base registry is built or copied once; each test then works on fresh copies of it and
// compares against before_.
class TestBatchCrash : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString base_;
    State before_;
    // Chunks of 2000 on the generated registry; replaced by db::kDefaultChunk when a registry file
    // is given.
    qint64 chunk_ = 2000;

  private slots:
    void initTestCase() {
        base_ = dir_.filePath(QStringLiteral("base.dbk"));
        const QByteArray given = qgetenv("TELMORA_CRASH_DB");
        if (!given.isEmpty()) {
            QVERIFY(QFile::copy(QString::fromLocal8Bit(given), base_));
            chunk_ = db::kDefaultChunk;
        } else {
            QProcess p;
            // Generates the base registry with 20,000 people through the registry program's demo
            // command, allowing five minutes.
            p.start(QStringLiteral(TELMORA_DB_PROGRAM), {QStringLiteral("demo"), base_, "20000"});
            QVERIFY(p.waitForFinished(300000));
            QCOMPARE(p.exitCode(), 0);
        }
        before_ = read(base_);
        QVERIFY(before_.people.size() >= 1000);
        qInfo("registry of %lld people, chunks of %lld", qint64(before_.people.size()), chunk_);
    }

    void killedDeletion() {
        const QString path = dir_.filePath(QStringLiteral("del.dbk"));
        QFile::remove(path);
        QVERIFY(QFile::copy(base_, path));
        // An uninterrupted run proves the operation completes, and its duration bounds the random
        // kill moments.
        const Run full = runWorker(path, QStringLiteral("delete"), chunk_, -1);
        QVERIFY(full.finished);
        auto* rng = QRandomGenerator::global();
        for (int round = 0; round < 5; ++round) {
            QFile::remove(path);
            // Removes a journal left by the previous killed round, so it is not taken as belonging
            // to the fresh copy.
            QFile::remove(path + QStringLiteral("-journal"));
            QVERIFY(QFile::copy(base_, path));
            // bounded needs a positive bound, hence qMax with 1; with full.ms = 3500 the kill
            // falls between 0 and 3499 ms.
            const qint64 at = qint64(rng->bounded(int(qMax<qint64>(1, full.ms))));
            const Run r = runWorker(path, QStringLiteral("delete"), chunk_, at);
            QCOMPARE(integrity(path), QStringLiteral("ok"));
            const State after = read(path);
            qint64 gone = 0;
            // Each person must either keep exactly its links and occurrences or have vanished
            // together with all of them.
            for (qint64 n : before_.people) {
                if (after.people.contains(n)) {
                    QCOMPARE(after.links.value(n), before_.links.value(n));
                    QCOMPARE(after.occurrences.value(n), before_.occurrences.value(n));
                } else {
                    ++gone;
                    QVERIFY(!after.links.contains(n));
                    QVERIFY(!after.occurrences.contains(n));
                }
            }
            qInfo("deletion killed at %lld ms: %lld reported, %lld gone%s", at, r.reported, gone,
                  r.finished ? " (it had finished)" : "");
            // Every count printed before the kill must already be on disk; qMax turns a reported
            // -1, meaning nothing printed, into 0.
            QVERIFY(gone >= qMax<qint64>(0, r.reported));
            if (r.finished) QCOMPARE(gone, r.reported);
            // Deletion commits whole chunks, so the number gone is a multiple of the chunk size
            // (e.g. three chunks of 2000 gives 6000). Otherwise it is the full total, when only
            // the end line was lost.
            QCOMPARE(gone % chunk_ == 0 || r.finished || gone == full.reported, true);
        }
    }

    void killedGroupMove() {
        const QString path = dir_.filePath(QStringLiteral("mov.dbk"));
        QFile::remove(path);
        QVERIFY(QFile::copy(base_, path));
        const Run full = runWorker(path, QStringLiteral("move"), chunk_, -1);
        QVERIFY(full.finished);
        auto* rng = QRandomGenerator::global();
        for (int round = 0; round < 5; ++round) {
            QFile::remove(path);
            QFile::remove(path + QStringLiteral("-journal"));
            QVERIFY(QFile::copy(base_, path));
            const qint64 at = qint64(rng->bounded(int(qMax<qint64>(1, full.ms))));
            const Run r = runWorker(path, QStringLiteral("move"), chunk_, at);
            QCOMPARE(integrity(path), QStringLiteral("ok"));
            const State after = read(path);
            // A move deletes nobody, so the count of people must not change.
            QCOMPARE(after.people.size(), before_.people.size());
            qint64 left = 0;
            for (qint64 n : before_.people) {
                const QList<int> was = before_.links.value(n);
                const QList<int> now = after.links.value(n);
                if (now == was) continue;
                QCOMPARE(now, moved(was));  // all of the move or none of it
                // Counts only changed people who had been in group 1, which is what the worker's
                // done lines report.
                if (was.contains(1)) ++left;
            }
            qInfo("group move killed at %lld ms: %lld reported, %lld left group 1%s", at,
                  r.reported, left, r.finished ? " (it had finished)" : "");
            QVERIFY(left >= qMax<qint64>(0, r.reported));
            if (r.finished) QCOMPARE(left, r.reported);
        }
    }

    // Marking from a file (everybody unmarked first) killed at any moment: the file stays sound,
    // at least the people reported marked are marked, and a run that finished marked exactly the
    // people the file names.
    void killedMarkFromFile() {
        const QString path = dir_.filePath(QStringLiteral("mar.dbk"));
        // The people the written file should mark: everyone whose lower-cased address is among the
        // listed ones.
        QSet<qint64> named;
        {
            // The e-mails of the people numbered up to half the highest number; the file names
            // everybody who has one of them.
            auto d = db::Database::open(base_);
            // The third column is a per-row flag, non-zero for numbers up to half the highest,
            // using integer division.
            auto rs = d->openRecordset(
                QStringLiteral("select numero, email, numero <= (select max(numero) from "
                               "CLIENTES)/2 from CLIENTES where email<>''"),
                db::RecordsetType::Snapshot);
            QSet<QString> emails;
            QHash<qint64, QString> emailOf;
            for (; !rs->eof(); rs->moveNext()) {
                // Lower-casing makes addresses differing only in case count as one, so a person
                // above the half whose address matches a listed one is named too.
                const QString e = rs->value(1).toString().toLower();
                emailOf.insert(rs->value(0).toLongLong(), e);
                if (rs->value(2).toInt() != 0) emails.insert(e);
            }
            for (auto it = emailOf.cbegin(); it != emailOf.cend(); ++it)
                if (emails.contains(it.value())) named.insert(it.key());
            // Written inside the block, so the file is closed and the connection to base_ released
            // before any worker runs. It holds one address per line, in QSet order.
            QFile f(path + QStringLiteral(".nomes.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            for (const QString& e : emails) f.write(e.toUtf8() + '\n');
        }
        QVERIFY(named.size() >= 100);
        // Each call opens a new connection and returns the numbers of everyone with sel='S'.
        auto marked = [&path] {
            QSet<qint64> out;
            auto d = db::Database::open(path);
            auto rs = d->openRecordset(QStringLiteral("select numero from CLIENTES where sel='S'"),
                                       db::RecordsetType::Snapshot);
            for (; !rs->eof(); rs->moveNext()) out.insert(rs->value(0).toLongLong());
            return out;
        };
        // Replaces the copy and any leftover journal with a new copy of base_, returning whether
        // the copy succeeded.
        auto fresh = [&] {
            QFile::remove(path);
            QFile::remove(path + QStringLiteral("-journal"));
            return QFile::copy(base_, path);
        };
        QVERIFY(fresh());
        const Run full = runWorker(path, QStringLiteral("mark"), chunk_, -1);
        QVERIFY(full.finished);
        QCOMPARE(marked(), named);
        auto* rng = QRandomGenerator::global();
        for (int round = 0; round < 4; ++round) {
            QVERIFY(fresh());
            const qint64 at = qint64(rng->bounded(int(qMax<qint64>(1, full.ms))));
            const Run r = runWorker(path, QStringLiteral("mark"), chunk_, at);
            QCOMPARE(integrity(path), QStringLiteral("ok"));
            const QSet<qint64> now = marked();
            qint64 namedMarked = 0;
            // Only named people are counted, since reported counts people the file names.
            for (qint64 n : now)
                if (named.contains(n)) ++namedMarked;
            qInfo("marking killed at %lld ms: %lld reported, %lld named people marked%s", at,
                  r.reported, namedMarked, r.finished ? " (it had finished)" : "");
            QVERIFY(namedMarked >= qMax<qint64>(0, r.reported));
            if (r.finished) QCOMPARE(now, named);
        }
    }
};

QTEST_GUILESS_MAIN(TestBatchCrash)
#include "tst_batch_crash.moc"
