// Whole server databases: their names, existence, removal and renaming.
#include <QRegularExpression>
#include <QUrl>
#include <mutex>

#include "db/dialect_target.h"
#include "db/pg_support.h"
#include "db/transfer.h"

namespace db {

// A server address gets its database name from its text through pg::dbnameOf; any other address
// gets an empty string.
QString Address::databaseName() const {
    return server_ ? pg::dbnameOf(text_) : QString();
}

// Only the URL's path becomes /name, so host, port and query stay as they were; the password is
// copied across by hand onto the address that of() builds.
Address Address::withDatabase(const QString& name) const {
    QUrl url(text_);
    url.setPath(QLatin1Char('/') + name);
    Address a = of(url.toString(QUrl::FullyEncoded));
    a.password_ = password_;
    return a;
}

// Example: an address of database ventas gives one of ventas__incompleto on the same server.
Address incompleteCopyOf(const Address& address) {
    return address.withDatabase(address.databaseName() + QStringLiteral("__incompleto"));
}

namespace {
// A statement on the server's maintenance database, as the owner of address connects.
pg::Result onMaintenance(const Address& address, const QString& sql,
                         const QList<QByteArray>& params = {}) {
    // The session opens on the postgres database because PostgreSQL refuses to drop or rename the
    // database a session is connected to.
    PGconn* admin = pg::openConn(address, "postgres");
    std::vector<const char*> values;
    for (const QByteArray& p : params) values.push_back(p.constData());
    pg::Result r(PQexecParams(admin, pg::utf8(sql).constData(), int(values.size()), nullptr,
                              values.data(), nullptr, nullptr, 0));
    const ExecStatusType st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        // When failResult throws, the connection is closed before the exception goes on.
        try {
            pg::failResult(admin, r.get());
        } catch (...) {
            PQfinish(admin);
            throw;
        }
    }
    PQfinish(admin);
    return r;
}
}  // namespace

// The name goes as parameter $1, so it needs no quoting; any row found means it exists.
bool serverDatabaseExists(const Address& address) {
    const pg::Result r = onMaintenance(address,
                                       QStringLiteral("SELECT 1 FROM pg_database WHERE "
                                                      "datname = $1"),
                                       {pg::utf8(address.databaseName())});
    return PQntuples(r.get()) > 0;
}

// A database name cannot be a parameter, so sqlIdentifier quotes it; IF EXISTS makes a missing
// database no error.
void dropServerDatabase(const Address& address) {
    onMaintenance(
        address,
        QStringLiteral("DROP DATABASE IF EXISTS %1").arg(sqlIdentifier(address.databaseName())));
}

void renameServerDatabase(const Address& address, const QString& newName) {
    onMaintenance(address, QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                               .arg(sqlIdentifier(address.databaseName()), sqlIdentifier(newName)));
}

}  // namespace db
