#pragma once
// Where a Permuto suite keeps its registries. Every suite that writes one runs on files and again
// against a PostgreSQL server (the "_pg" twins: TELMORA_DB_ENGINE=postgresql, the server at
// TELMORA_PG_ADDRESS, which scripts/pg-cluster.sh starts): there each registry is a database of
// its own on the server, and its photos are kept in the user's data folder, the test's own.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QUrl>

namespace permuto_test {

inline bool onServer() {
    return qEnvironmentVariable("TELMORA_DB_ENGINE") == QLatin1String("postgresql");
}

// The registry called name ("reg.dbk") of the folder dir: the file there, or on the server a
// database of its own, the same one for the same folder and name ("p<pid>_<n>_<name>").
inline QString registry(const QString& dir, const QString& name) {
    if (!onServer()) return QDir(dir).filePath(name);
    const QString base = qEnvironmentVariable("TELMORA_PG_ADDRESS");
    if (base.isEmpty())
        qFatal(
            "TELMORA_DB_ENGINE=postgresql needs a server: TELMORA_PG_ADDRESS is not set. Run "
            "the tests through scripts/pg-cluster.sh (scripts/test.sh does), or leave the "
            "server half out with ctest -LE postgresql.");
    static QHash<QString, QString> names;
    const QString key = dir + QLatin1Char('/') + name;
    auto it = names.find(key);
    if (it == names.end()) {
        static const QRegularExpression unsafe(QStringLiteral("[^a-z0-9_]"));
        QString stem = name.section(QLatin1Char('.'), 0, 0).toLower();
        stem.replace(unsafe, QStringLiteral("_"));
        it = names.insert(key, QStringLiteral("p%1_%2_%3")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(names.size() + 1)
                                   .arg(stem.left(30)));
    }
    return base + QLatin1Char('/') + *it;
}

// A server registry's photos are kept under the user's data folder (XDG_DATA_HOME): the test's
// folder instead, for this process and the programs it starts.
inline void keepUserDataIn(const QString& dir) {
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir));
}

// The folder of a registry's photos: for a file, besideFile (the "imagens" folder beside it); for
// a server's database, "Zarn/Telmora/imagens/<host>_<port>_<database>/" of the user's data
// folder.
inline QString photoFolder(const QString& registry, const QString& besideFile) {
    if (!registry.startsWith(QLatin1String("postgresql://"))) return besideFile;
    const QUrl url(registry);
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Zarn/Telmora/imagens/%1_%2_%3/")
                                                       .arg(url.host())
                                                       .arg(url.port())
                                                       .arg(url.path().mid(1));
}

#ifdef TELMORA_DB_PROGRAM
// A whole copy of the registry file source at destination (a file, or a server's address, where
// the companion copies it as users do). False with the reason in why when it failed.
inline bool copyRegistry(const QString& source, const QString& destination, QString* why) {
    if (!destination.startsWith(QLatin1String("postgresql://"))) {
        if (QFile::copy(source, destination)) return true;
        *why = QStringLiteral("the file could not be copied");
        return false;
    }
    QProcess p;
    p.start(QStringLiteral(TELMORA_DB_PROGRAM), {QStringLiteral("copiar"), source, destination});
    p.waitForFinished(300000);
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
    *why = QString::fromUtf8(p.readAllStandardError());
    return false;
}
#endif

}  // namespace permuto_test
