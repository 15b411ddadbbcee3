// Permuto on a database on a PostgreSQL server (scripts/pg-cluster.sh gives the server): the same
// people exported from a file and from its copy on the server give the same bytes in every
// format, and a file imported into a new file and into a new server database exports the same.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Result of one child program: its exit code, which starts at -1, and everything it printed.
struct Run {
    int code = -1;
    QString said;
};
// Waits up to 300000 ms (five minutes) for the child to finish. The text holds standard output
// read as UTF-8 followed by standard error in the local 8-bit encoding, so each failed check below
// can print both.
Run run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(300000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()) +
                              QString::fromLocal8Bit(p.readAllStandardError())};
}
// The program's path comes from the TELMORA_DB_PROGRAM macro. Its first argument picks the action:
// "demo", "copiar" or "nova".
Run telmoraDb(const QStringList& args) {
    return run(QStringLiteral(TELMORA_DB_PROGRAM), args);
}
// The path comes from the PERMUTO_PROGRAM macro. The first argument is "exportar" or "importar",
// then the database, then the file.
Run permuto(const QStringList& args) {
    return run(QStringLiteral(PERMUTO_PROGRAM), args);
}
// Gives the whole file, or an empty array when it cannot be opened. Two missing files would
// therefore compare equal, which is why the export test also checks that one output is not empty.
QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// dir_ holds every file of the run and is deleted with the object. file_ and server_ name the same
// demo database as a file and on the server. initTestCase sets both, and every later test reads
// them.
class TstPermutoServer : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString file_, server_;

    // Appends "/permuto<pid>_<name>" to the server address taken from the environment, so runs in
    // parallel get their own databases. For example, pid 4242 and "demo" give the address followed
    // by "/permuto4242_demo".
    QString serverDatabase(const char* name) const {
        const QString base = qEnvironmentVariable("TELMORA_PG_ADDRESS");
        return base + QStringLiteral("/permuto%1_%2")
                          .arg(QCoreApplication::applicationPid())
                          .arg(QLatin1String(name));
    }

  private slots:
    // Fails the whole run at once when no server address is set, because every test needs the
    // server.
    void initTestCase() {
        if (qEnvironmentVariable("TELMORA_PG_ADDRESS").isEmpty())
            QFAIL("no server: run the tests through scripts/pg-cluster.sh (scripts/test.sh does)");
        file_ = dir_.filePath(QStringLiteral("demo.dbk"));
        server_ = serverDatabase("demo");
        // The demo file is built with the argument "300" and then copied to the server. The copy
        // must come second, since it reads the file just made.
        Run r = telmoraDb({QStringLiteral("demo"), file_, QStringLiteral("300")});
        QVERIFY2(r.code == 0, qPrintable(r.said));
        r = telmoraDb({QStringLiteral("copiar"), file_, server_});
        QVERIFY2(r.code == 0, qPrintable(r.said));
    }

    // One row per export format. Each row is named after its format, and the same text is passed
    // on as the "--formato=" value.
    void exportGivesTheSameBytes_data() {
        QTest::addColumn<QString>("formato");
        for (const char* f : {"csv", "webmail", "vcard3", "vcard4"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void exportGivesTheSameBytes() {
        QFETCH(QString, formato);
        const QString fromFile = dir_.filePath(QStringLiteral("arquivo.") + formato);
        const QString fromServer = dir_.filePath(QStringLiteral("servidor.") + formato);
        const QString option = QStringLiteral("--formato=") + formato;
        Run r = permuto({QStringLiteral("exportar"), file_, fromFile, option});
        QVERIFY2(r.code == 0, qPrintable(r.said));
        r = permuto({QStringLiteral("exportar"), server_, fromServer, option});
        QVERIFY2(r.code == 0, qPrintable(r.said));
        // Without this check, two empty outputs would still compare equal.
        QVERIFY(!bytes(fromFile).isEmpty());
        QCOMPARE(bytes(fromServer), bytes(fromFile));
    }

    // Exports the demo as vCard 4.0 and imports that one file twice: into a new file database and
    // into a new server database. Each is then exported again as CSV, and the two results must
    // match byte for byte.
    void importGivesTheSamePeople() {
        const QString cards = dir_.filePath(QStringLiteral("pessoas.vcf"));
        Run r =
            permuto({QStringLiteral("exportar"), file_, cards, QStringLiteral("--formato=vcard4")});
        QVERIFY2(r.code == 0, qPrintable(r.said));
        const QString newFile = dir_.filePath(QStringLiteral("nova.dbk"));
        const QString newServer = serverDatabase("nova");
        QStringList exported;
        for (const QString& target : {newFile, newServer}) {
            r = telmoraDb({QStringLiteral("nova"), target});
            QVERIFY2(r.code == 0, qPrintable(r.said));
            r = permuto({QStringLiteral("importar"), target, cards});
            QVERIFY2(r.code == 0, qPrintable(r.said));
            // The import's own output must report 299 people added.
            QVERIFY2(r.said.contains(QStringLiteral("299 incluído(s)")), qPrintable(r.said));
            // Each output is named by exported.size() before it is appended, so the file target
            // writes de_0.csv and the server target writes de_1.csv.
            const QString out = dir_.filePath(QStringLiteral("de_%1.csv").arg(exported.size()));
            r = permuto({QStringLiteral("exportar"), target, out});
            QVERIFY2(r.code == 0, qPrintable(r.said));
            exported << out;
        }
        QCOMPARE(bytes(exported[1]), bytes(exported[0]));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstPermutoServer)
#include "tst_permuto_server.moc"
