// The photos kept in a server database (photos.h): bytes travel as binary parameters and
// results, never as text.
#include "db/pg_backend.h"
#include "db/pg_support.h"
#include "db/photos.h"

namespace db {

namespace {

// Turns the store's weak hold on the backend into its server session, or throws the "closed" error
// when the backend is gone or is not a server one. Every store method starts here, so requireOpen
// and revive run before each of its statements.
pg::Connection& sessionOf(const std::weak_ptr<Backend>& backend) {
    auto b = backend.lock();
    auto* pgb = dynamic_cast<PgBackend*>(b.get());
    if (!pgb) throw Error(QStringLiteral("O banco de dados está fechado."));
    pg::Connection& c = pgb->connection();
    c.requireOpen();
    c.revive();
    return c;
}

// One statement with parameters (the binary ones marked), its result as binary when asked.
pg::Result exec(pg::Connection& c, const char* sql, const QList<QByteArray>& params,
                const QList<bool>& binary, bool binaryResult) {
    // Parallel arrays for PQexecParams: value pointers, lengths and formats (1 binary, 0 text).
    // Lengths are given for every value, because binary bytes may hold zero bytes. binary.value(i)
    // is false past the list's end, so an empty list sends every parameter as text.
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (int i = 0; i < params.size(); ++i) {
        values.push_back(params[i].constData());
        lengths.push_back(int(params[i].size()));
        formats.push_back(binary.value(i) ? 1 : 0);
    }
    // Kept as a lambda so that the very same statement can be sent a second time.
    auto send = [&] {
        return pg::Result(PQexecParams(c.conn, sql, int(values.size()), nullptr, values.data(),
                                       lengths.data(), formats.data(), binaryResult ? 1 : 0));
    };
    pg::Result r = send();
    // One resend, only when no transaction is open and the failure was a lost connection. Inside a
    // transaction the failure goes on as it is, since a renewed session would not hold the
    // transaction's earlier statements.
    if (pg::failed(r) && c.transDepth == 0 && pg::connectionLost(c.conn, r.get())) {
        c.revive(true);
        r = send();
    }
    // A failure that remains after the resend is handed to failResult with the session and its
    // result.
    if (pg::failed(r)) pg::failResult(c.conn, r.get());
    return r;
}

// Keys travel as decimal text parameters, e.g. 42 becomes "42".
QByteArray number(qint64 n) {
    return QByteArray::number(n);
}

}  // namespace

// Null when the database is not an open server one, or when it has no telmora_fotos table:
// to_regclass gives null for a missing name, so the answer is "f". The store keeps the shared
// backend.
std::shared_ptr<PhotoStore> PhotoStore::of(Database& db) {
    const std::shared_ptr<Backend> b = sharedBackendOf(db);
    auto* pgb = dynamic_cast<PgBackend*>(b.get());
    if (!pgb || !pgb->isOpen()) return nullptr;
    pg::Result r =
        pgb->connection().run(QStringLiteral("SELECT to_regclass('telmora_fotos') IS NOT NULL"));
    if (r.rows() == 0 || r.text(0, 0) != QLatin1String("t")) return nullptr;
    return std::make_shared<PhotoStore>(b);
}

// The server hashes the bytes, so comparing a photo needs only its hex md5 to travel. The result
// is empty when no such photo exists.
QByteArray PhotoStore::digest(qint64 person, int photo) {
    pg::Connection& c = sessionOf(backend_);
    pg::Result r = exec(c, "SELECT md5(bytes) FROM telmora_fotos WHERE numero = $1 AND foto = $2",
                        {number(person), number(photo)}, {}, false);
    return r.rows() ? r.text(0, 0).toLatin1() : QByteArray();
}

std::optional<StoredPhoto> PhotoStore::read(qint64 person, int photo) {
    pg::Connection& c = sessionOf(backend_);
    // A binary result: the type's text as it is, the bytes without an escaped form.
    pg::Result r = exec(c, "SELECT tipo, bytes FROM telmora_fotos WHERE numero = $1 AND foto = $2",
                        {number(person), number(photo)}, {}, true);
    if (r.rows() == 0) return std::nullopt;
    StoredPhoto p;
    p.person = person;
    p.photo = photo;
    // In a binary result the text column arrives as its raw UTF-8 bytes. The bytea arrives
    // unescaped, and PQgetlength is needed because the image may contain zero bytes.
    p.type = QString::fromUtf8(PQgetvalue(r.get(), 0, 0), PQgetlength(r.get(), 0, 0));
    p.bytes = QByteArray(PQgetvalue(r.get(), 0, 1), PQgetlength(r.get(), 0, 1));
    return p;
}

// The person's photo numbers in ascending order; an empty list when there are none.
QList<int> PhotoStore::photosOf(qint64 person) {
    pg::Connection& c = sessionOf(backend_);
    pg::Result r = exec(c, "SELECT foto FROM telmora_fotos WHERE numero = $1 ORDER BY foto",
                        {number(person)}, {}, false);
    QList<int> out;
    for (int i = 0; i < r.rows(); ++i) out << int(r.integer(i, 0));
    return out;
}

// Every (person, photo) key, ordered by person and then by photo.
QList<std::pair<qint64, int>> PhotoStore::all() {
    pg::Connection& c = sessionOf(backend_);
    pg::Result r =
        exec(c, "SELECT numero, foto FROM telmora_fotos ORDER BY numero, foto", {}, {}, false);
    QList<std::pair<qint64, int>> out;
    for (int i = 0; i < r.rows(); ++i) out.append({r.integer(i, 0), int(r.integer(i, 1))});
    return out;
}

// INSERT ... SELECT ... WHERE EXISTS writes nothing for a number missing from clientes, and then
// the method returns false. On an existing (numero, foto) the type and bytes are replaced, which
// also counts as affected. Only the bytes go as binary. The casts give the untyped text parameters
// their types, and $1 is used twice.
bool PhotoStore::write(const StoredPhoto& p) {
    pg::Connection& c = sessionOf(backend_);
    pg::Result r = exec(
        c,
        "INSERT INTO telmora_fotos (numero, foto, tipo, bytes) SELECT $1::bigint, $2::integer, "
        "$3::text, $4::bytea WHERE "
        "EXISTS (SELECT 1 FROM clientes WHERE numero = $1) ON CONFLICT (numero, foto) DO UPDATE "
        "SET tipo = excluded.tipo, bytes = excluded.bytes",
        {number(p.person), number(p.photo), p.type.toUtf8(), p.bytes}, {false, false, false, true},
        false);
    // The session's change counter moves even when nothing was written; RowPages::row drops its
    // cached rows when it sees the counter move.
    ++c.changes;
    return r.affected() > 0;
}

// A missing photo is not an error; the delete simply removes no row.
void PhotoStore::remove(qint64 person, int photo) {
    pg::Connection& c = sessionOf(backend_);
    exec(c, "DELETE FROM telmora_fotos WHERE numero = $1 AND foto = $2",
         {number(person), number(photo)}, {}, false);
    ++c.changes;
}

void PhotoStore::removePerson(qint64 person) {
    pg::Connection& c = sessionOf(backend_);
    exec(c, "DELETE FROM telmora_fotos WHERE numero = $1", {number(person)}, {}, false);
    ++c.changes;
}

}  // namespace db
