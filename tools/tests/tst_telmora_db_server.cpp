// The companion against a PostgreSQL server that stops under it: a whole copy cut short by the
// server itself stopping at once (no checkpoint, every session dropped), then the retry once the
// server is back. Needs the test cluster's folder (TELMORA_PG_DIR, set by scripts/pg-cluster.sh
// run) to stop and start the server; skipped without it.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int code;
    QString out, err;
};
Run run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(300000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
Run tool(const QStringList& args) {
    return run(QStringLiteral(TELMORA_DB_BIN), args);
}

// Stops the test cluster's server at once ("stop-fast") or starts it again ("restart").
void cluster(const char* command) {
    const Run r = run(QStringLiteral(PG_CLUSTER_SCRIPT),
                      {QString::fromLatin1(command), qEnvironmentVariable("TELMORA_PG_DIR")});
    if (r.code != 0) qFatal("pg-cluster.sh %s: %s", command, qPrintable(r.err));
}

}  // namespace

class TstTelmoraDbServer : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("TELMORA_PG_DIR") ||
            qEnvironmentVariableIsEmpty("TELMORA_PG_ADDRESS"))
            QSKIP("needs the test cluster's folder: run through scripts/pg-cluster.sh run");
    }

    // The server stops at once half-way through a copy: the companion says the copy is
    // incomplete and that the registry was not made; with the server back, verifica says so
    // too, the same command begins the copy again and completes it, and a third one is refused.
    void serverStoppedInTheMiddleOfACopy() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("grande.dbk"));
        QCOMPARE(tool({QStringLiteral("demo"), file, QStringLiteral("20000")}).code, 0);
        const QString server = qEnvironmentVariable("TELMORA_PG_ADDRESS") +
                               QStringLiteral("/parada_%1").arg(QCoreApplication::applicationPid());
        {
            QProcess copy;
            copy.start(QStringLiteral(TELMORA_DB_BIN), {QStringLiteral("copiar"), file, server});
            // Stopped once some people are in, well before the end.
            static const QRegularExpression someCopied(
                QStringLiteral("\\b[1-9][0-9]* de [0-9]+ registros copiados"));
            QString seen;
            while (!someCopied.match(seen).hasMatch() && copy.state() != QProcess::NotRunning) {
                copy.waitForReadyRead(50);
                seen += QString::fromUtf8(copy.readAllStandardError());
            }
            QVERIFY2(copy.state() == QProcess::Running, qPrintable(seen));
            cluster("stop-fast");
            QVERIFY2(copy.waitForFinished(60000), "the copy hangs on a stopped server");
            seen += QString::fromUtf8(copy.readAllStandardError());
            QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
            QCOMPARE(copy.exitCode(), 1);
            QVERIFY2(seen.contains(QStringLiteral("Erro ao copiar")), qPrintable(seen));
            QVERIFY2(seen.contains(QStringLiteral("ficou incompleta")), qPrintable(seen));
            QVERIFY2(!seen.contains(QStringLiteral("Cópia completa")), qPrintable(seen));
        }
        // While the server is down the companion says so and does nothing.
        Run r = tool({QStringLiteral("verifica"), server});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("o servidor recusou a conexão")), qPrintable(r.err));
        cluster("restart");
        // The name asked for holds nothing: the copy cut short is not the registry.
        r = tool({QStringLiteral("verifica"), server});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("está incompleto")), qPrintable(r.err));
        r = tool({QStringLiteral("sql"), server, QStringLiteral("select count(*) from CLIENTES")});
        QCOMPARE(r.code, 1);
        // The retry throws the interrupted copy away and completes.
        r = tool({QStringLiteral("copiar"), file, server});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("foi descartada")), qPrintable(r.err));
        QVERIFY2(r.out.contains(QLatin1String("CLIENTES\t20000\t20000")), qPrintable(r.out));
        r = tool({QStringLiteral("verifica"), server});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(
            tool({QStringLiteral("sql"), server, QStringLiteral("select count(*) from CLIENTES")})
                .out,
            QStringLiteral("count\n20000\n"));
        // A complete copy is never replaced.
        r = tool({QStringLiteral("copiar"), file, server});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("já existe")), qPrintable(r.err));
        QCOMPARE(
            tool({QStringLiteral("sql"), server, QStringLiteral("select count(*) from CLIENTES")})
                .out,
            QStringLiteral("count\n20000\n"));
    }

    void cleanupTestCase() {
        // Never leave the cluster stopped for the suites after this one.
        const QString dir = qEnvironmentVariable("TELMORA_PG_DIR");
        if (!dir.isEmpty() && !QFile::exists(dir + QStringLiteral("/data/postmaster.pid")))
            cluster("restart");
    }
};

QTEST_GUILESS_MAIN(TstTelmoraDbServer)
#include "tst_telmora_db_server.moc"
