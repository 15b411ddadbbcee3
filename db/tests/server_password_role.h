#pragma once
// A login of the test server (TELMORA_PG_ADDRESS, from scripts/pg-cluster.sh) that must give a
// password, as on an office's server: the cluster trusts every other login on loopback, so the
// role gets a line of its own at the top of the server's access rules.
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QTest>
#include <QUrl>

namespace server_test {

// The password of the role: an apostrophe, a semicolon and "pwd=" inside, which must travel as
// typed.
inline const QString kRolePassword = QStringLiteral("Senha d'Água;pwd=1");

inline QString clusterAddress() {
    const QString base = qEnvironmentVariable("TELMORA_PG_ADDRESS");
    if (base.isEmpty())
        qFatal(
            "these tests need a server: TELMORA_PG_ADDRESS is not set. Run them through "
            "scripts/pg-cluster.sh (scripts/test.sh does), or leave them out with ctest -LE "
            "postgresql.");
    return base;
}

// The address of a new database of the test server, name_NNNNNN (the trusted login).
inline QString newDatabase(const char* name) {
    return clusterAddress() + QStringLiteral("/%1_%2")
                                  .arg(QString::fromLatin1(name))
                                  .arg(QRandomGenerator::global()->bounded(1000000));
}

// Runs sql in a database of the test server (by default its "postgres"), as its owner.
inline QString psql(const QString& sql, const QString& database = QStringLiteral("postgres")) {
    QProcess p;
    p.start(QStringLiteral("psql"),
            {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"),
             QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
             clusterAddress() + QLatin1Char('/') + database, QStringLiteral("-c"), sql});
    p.waitForFinished(30000);
    if (p.exitCode() != 0) qFatal("psql: %s", p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The address of a new database (name_NNNNNN) owned by the role "telmora_senha", without its
// password; the role and its rule are made once per cluster.
inline QString passwordDatabase(const char* name) {
    static bool ready = false;
    if (!ready) {
        psql(QStringLiteral(
                 "DO $do$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = "
                 "'telmora_senha') THEN CREATE ROLE telmora_senha LOGIN SUPERUSER PASSWORD %1; "
                 "END IF; END $do$")
                 .arg(QStringLiteral("$pw$") + kRolePassword + QStringLiteral("$pw$")));
        // The rule first, the rest of the file as it was (tabs as spaces: COPY would escape
        // them); written by the server itself, which owns the file.
        psql(QStringLiteral(
            "DO $do$ DECLARE f text := current_setting('hba_file'); body text := "
            "pg_read_file(current_setting('hba_file')); BEGIN IF position('telmora_senha' in "
            "body) = 0 THEN EXECUTE format($q$COPY (SELECT l FROM (SELECT 0::bigint AS n, 'host "
            "all telmora_senha 127.0.0.1/32 scram-sha-256' AS l UNION ALL SELECT n, "
            "replace(l, E'\\t', ' ') FROM unnest(string_to_array(%L, E'\\n')) WITH ORDINALITY "
            "AS t(l, n)) s ORDER BY n) TO %L$q$, body, f); PERFORM pg_reload_conf(); END IF; "
            "END $do$"));
        QTest::qWait(300);  // the server reads its rules again in the background
        ready = true;
    }
    QUrl url(newDatabase(name));
    url.setUserName(QStringLiteral("telmora_senha"));
    return url.toString();
}

}  // namespace server_test
