// Desks that see each other's changes on a server: the database announces every statement that
// changed rows of the tables a desk shows (LISTEN/NOTIFY, sent at commit, identical notices of
// one transaction folded by the server), and each desk listens on a session of its own.
#include "db/pg_listen.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include "db/live.h"
#include "db/pg_backend.h"
#include "db/pg_support.h"

namespace db {

namespace pg {
namespace {

// The tables whose changes a desk follows.
constexpr const char* kAnnounced[] = {"clientes",     "clientes_grupos", "ocorrencias",
                                      "grupos",       "tipo_ocorrencia", "logradouros",
                                      "telmora_fotos"};

// What the function is made as: made again when this changes.
constexpr const char* kVersion = "telmora_vivo 2";

// One notice per statement that changed rows: the table, the kind of change and the journal's
// operation (when the statement is journaled), so that a desk can read from the journal whom it
// changed. The triggers are named to run after the journal's and the marks', which set the
// operation of the transaction.
const char* const kFunction =
    "CREATE OR REPLACE FUNCTION telmora_vivo_aviso() RETURNS trigger LANGUAGE plpgsql AS $f$ "
    "DECLARE op text := ''; BEGIN "
    "IF NOT EXISTS (SELECT 1 FROM telmora_vivo_linhas) THEN RETURN NULL; END IF; "
    "IF coalesce(current_setting('telmora.op_tipo', true), '') <> '' OR "
    "current_setting('telmora.op_tx', true) = txid_current()::text THEN "
    "op := coalesce(current_setting('telmora.op_id', true), ''); END IF; "
    "PERFORM pg_notify('telmora_vivo', upper(TG_TABLE_NAME) || ' ' || left(TG_OP, 1) || ' ' || "
    "op); RETURN NULL; END $f$";

QStringList triggersOf(const QString& table) {
    QStringList sql;
    const QString t = sqlIdentifier(table);
    for (const auto& [suffix, event, rows] :
         {std::tuple{"i", "INSERT", "NEW"}, std::tuple{"u", "UPDATE", "NEW"},
          std::tuple{"d", "DELETE", "OLD"}}) {
        sql << QStringLiteral("DROP TRIGGER IF EXISTS telmora_vivo_%1 ON %2")
                   .arg(QLatin1String(suffix), t);
        sql << QStringLiteral(
                   "CREATE TRIGGER telmora_vivo_%1 AFTER %2 ON %3 REFERENCING %4 "
                   "TABLE AS telmora_vivo_linhas FOR EACH STATEMENT EXECUTE FUNCTION "
                   "telmora_vivo_aviso()")
                   .arg(QLatin1String(suffix), QLatin1String(event), t, QLatin1String(rows));
    }
    return sql;
}

}  // namespace

void prepareLive(Connection& c) {
    try {
        QStringList existing, armed;
        Result r = c.run(
            QStringLiteral("SELECT c.relname, (SELECT count(*) FROM pg_trigger t WHERE t.tgrelid "
                           "= c.oid AND t.tgname LIKE 'telmora\\_vivo\\_%') FROM pg_class c "
                           "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = "
                           "current_schema() AND c.relkind = 'r' AND c.relname = ANY($1)"),
            {QStringLiteral("{clientes,clientes_grupos,ocorrencias,grupos,tipo_ocorrencia,"
                            "logradouros,telmora_fotos}")});
        for (int i = 0; i < r.rows(); ++i) {
            existing << r.text(i, 0);
            if (r.integer(i, 1) == 3) armed << r.text(i, 0);
        }
        if (!existing.contains(QLatin1String("clientes"))) return;  // not a registry (yet)
        Result v = c.run(QStringLiteral(
            "SELECT obj_description(to_regprocedure('telmora_vivo_aviso()'), 'pg_proc')"));
        const bool current = v.rows() && v.text(0, 0) == QLatin1String(kVersion);
        QStringList sql;
        if (!existing.contains(QLatin1String("telmora_fotos"))) {
            // The photos of the people, kept in the server so that every desk shows them: by
            // the person's number and the photo's, with the image's type and its bytes as given.
            sql << QStringLiteral(
                "CREATE TABLE IF NOT EXISTS telmora_fotos (numero bigint NOT NULL, foto integer "
                "NOT NULL, tipo text NOT NULL, bytes bytea NOT NULL, PRIMARY KEY (numero, foto))");
            existing << QStringLiteral("telmora_fotos");
        }
        if (!current)
            sql << QStringLiteral(
                       "CREATE OR REPLACE FUNCTION telmora_fotos_fora() RETURNS trigger LANGUAGE "
                       "plpgsql AS $f$BEGIN DELETE FROM telmora_fotos f USING telmora_fotos_velhos "
                       "o WHERE f.numero = o.numero; RETURN NULL; END$f$")
                << QStringLiteral("DROP TRIGGER IF EXISTS telmora_fotos_fora ON clientes")
                // A person deleted by any program takes its photos along, as its files go on a
                // file registry: the next person given that number never shows them.
                << QStringLiteral(
                       "CREATE TRIGGER telmora_fotos_fora AFTER DELETE ON clientes "
                       "REFERENCING OLD TABLE AS telmora_fotos_velhos FOR EACH "
                       "STATEMENT EXECUTE FUNCTION telmora_fotos_fora()")
                << QString::fromUtf8(kFunction)
                << QStringLiteral("COMMENT ON FUNCTION telmora_vivo_aviso() IS '%1'")
                       .arg(QLatin1String(kVersion));
        for (const char* table : kAnnounced) {
            const QString t = QLatin1String(table);
            if (existing.contains(t) && (!current || !armed.contains(t))) sql << triggersOf(t);
        }
        if (sql.isEmpty()) return;
        const bool outer = c.transDepth == 0;
        if (outer) raw(c.conn, QStringLiteral("BEGIN"));
        try {
            raw(c.conn, QStringLiteral("SELECT pg_advisory_xact_lock(74836502)"));  // one desk
            for (const QString& s : sql) raw(c.conn, s);
            if (outer) raw(c.conn, QStringLiteral("COMMIT"));
        } catch (const Error&) {
            if (outer) PQclear(PQexec(c.conn, "ROLLBACK"));
            if (!outer) throw;
        }
    } catch (const Error&) {
        // A login that may not change the database: the desks simply do not see each other.
        if (c.transDepth > 0) throw;
    }
}

}  // namespace pg

// ---------------------------------------------------------------------------------------------
// The listening session

struct LiveChanges::Impl {
    Address address;
    PGconn* conn = nullptr;
    std::weak_ptr<Backend> work;  // the desk's own session: its notices are its own
    std::unique_ptr<QSocketNotifier> notifier;
    QTimer resume;
    // Renewing the session without waiting on it: started, then polled until it answers.
    bool resetting = false;
    QElapsedTimer resetClock;
    // The count of the other desks asked and not answered yet.
    bool counting = false;

    ~Impl() {
        notifier.reset();
        if (conn) PQfinish(conn);
    }
    // The session as a desk: its name, the channels, and the other desks told it came.
    bool setUp() {
        pg::Result r(PQexec(conn,
                            "SET application_name = 'telmora-mesa'; LISTEN telmora_vivo; "
                            "LISTEN telmora_vivo_mesa; NOTIFY telmora_vivo_mesa"));
        return PQresultStatus(r.get()) == PGRES_COMMAND_OK;
    }
    int ownPid() const {
        const auto b = work.lock();
        auto* pgb = dynamic_cast<PgBackend*>(b.get());
        return pgb && pgb->connection().conn ? PQbackendPID(pgb->connection().conn) : 0;
    }
};

LiveChanges::LiveChanges(std::unique_ptr<Impl> impl, QObject* parent)
    : QObject(parent), d(std::move(impl)) {
    d->notifier = std::make_unique<QSocketNotifier>(PQsocket(d->conn), QSocketNotifier::Read);
    connect(d->notifier.get(), &QSocketNotifier::activated, this, &LiveChanges::readNotices);
    d->resume.setInterval(2000);
    connect(&d->resume, &QTimer::timeout, this, &LiveChanges::tryResume);
}

LiveChanges::~LiveChanges() = default;

std::unique_ptr<LiveChanges> LiveChanges::listen(Database& db, QObject* parent) {
    const std::shared_ptr<Backend> b = sharedBackendOf(db);
    auto* pgb = dynamic_cast<PgBackend*>(b.get());
    if (!pgb || !pgb->isOpen()) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->address = pgb->connection().at;  // with this run's password
    impl->work = b;
    try {
        impl->conn = pg::openConn(impl->address);
    } catch (const Error&) {
        return nullptr;
    }
    if (!impl->setUp()) return nullptr;
    return std::unique_ptr<LiveChanges>(new LiveChanges(std::move(impl), parent));
}

bool LiveChanges::listensTo(Database& db) const {
    const std::shared_ptr<Backend> mine = d->work.lock();
    return mine && mine == sharedBackendOf(db);
}

bool LiveChanges::listening() const {
    return d->conn && PQstatus(d->conn) == CONNECTION_OK && !d->resume.isActive();
}

void LiveChanges::readNotices() {
    if (!d->conn) return;
    if (d->resume.isActive()) return;  // being renewed
    if (!PQconsumeInput(d->conn) || PQstatus(d->conn) != CONNECTION_OK) {
        // The server went away: the desk works on, and listens again when it comes back.
        d->notifier.reset();
        d->counting = false;
        d->resume.start(2000);
        return;
    }
    if (d->counting && !PQisBusy(d->conn)) {
        int n = -1;
        while (PGresult* r = PQgetResult(d->conn)) {
            if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
                n = int(std::strtol(PQgetvalue(r, 0, 0), nullptr, 10));
            PQclear(r);
        }
        d->counting = false;
        emit otherDesksCounted(n);
    }
    QList<LiveChange> changes;
    bool arrived = false;
    const int own = d->ownPid();
    while (PGnotify* n = PQnotifies(d->conn)) {
        const QByteArray channel(n->relname);
        if (channel == "telmora_vivo_mesa") {
            arrived = arrived || n->be_pid != PQbackendPID(d->conn);
        } else if (channel == "telmora_vivo") {
            const QStringList parts = QString::fromUtf8(n->extra).split(QLatin1Char(' '));
            LiveChange c;
            c.table = parts.value(0);
            c.action = parts.value(1).isEmpty() ? QChar(u'U') : parts.value(1).at(0);
            c.operation = parts.value(2).toLongLong();
            c.own = own != 0 && n->be_pid == own;
            changes << c;
        }
        PQfreemem(n);
    }
    if (arrived) emit deskArrived();
    if (!changes.isEmpty()) emit changed(changes);
}

void LiveChanges::tryResume() {
    // Never waiting on the network on the main thread: a server that does not answer at all
    // would freeze the window. The renewal is started, then polled, and given up after a while
    // (tried again two seconds later).
    if (!d->resetting) {
        if (!PQresetStart(d->conn)) return;
        d->resetting = true;
        d->resetClock.start();
        d->resume.setInterval(100);
        return;
    }
    const PostgresPollingStatusType st = PQresetPoll(d->conn);
    if (st == PGRES_POLLING_OK && d->setUp()) {
        d->resetting = false;
        d->resume.stop();
        d->notifier = std::make_unique<QSocketNotifier>(PQsocket(d->conn), QSocketNotifier::Read);
        connect(d->notifier.get(), &QSocketNotifier::activated, this, &LiveChanges::readNotices);
        emit resumed();
        return;
    }
    if (st == PGRES_POLLING_OK || st == PGRES_POLLING_FAILED || d->resetClock.elapsed() > 10000) {
        d->resetting = false;
        d->resume.setInterval(2000);
    }
}

namespace {
const char* const kOtherDesks =
    "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
    "application_name = 'telmora-mesa' AND pid <> pg_backend_pid()";

// A question asked on the listening session; notices that came with its answer are read next.
pg::Result ask(PGconn* conn, const char* sql, const QList<QVariant>& params = {}) {
    const pg::Params p(params);
    return pg::Result(PQexecParams(conn, sql, int(p.pointers.size()), nullptr, p.pointers.data(),
                                   nullptr, nullptr, 0));
}
}  // namespace

void LiveChanges::forgetRowsRead() {
    if (auto* pgb = dynamic_cast<PgBackend*>(d->work.lock().get())) ++pgb->connection().changes;
}

void LiveChanges::countOtherDesks() {
    if (!listening()) {
        emit otherDesksCounted(-1);
        return;
    }
    if (d->counting) return;  // its answer comes
    d->counting = PQsendQuery(d->conn, kOtherDesks) == 1;
    if (!d->counting) emit otherDesksCounted(-1);
}

void LiveChanges::finishCount() {
    while (d->counting) {
        PGresult* r = PQgetResult(d->conn);
        if (!r) {
            d->counting = false;
            break;
        }
        PQclear(r);
    }
}

bool LiveChanges::touched(qint64 operation, qint64 person) {
    if (!listening() || operation <= 0) return true;  // unknown: as if it did
    finishCount();
    pg::Result r = ask(d->conn,
                       "SELECT EXISTS (SELECT 1 FROM telmora_mudancas WHERE operacao = $1 AND "
                       "numero = $2)",
                       {operation, person});
    QTimer::singleShot(0, this, &LiveChanges::readNotices);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || r.rows() == 0) return true;
    return r.text(0, 0) == QLatin1String("t");
}

int LiveChanges::otherDesks() {
    if (!listening()) return -1;
    finishCount();
    pg::Result r = ask(d->conn, kOtherDesks);
    QTimer::singleShot(0, this, &LiveChanges::readNotices);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || r.rows() == 0) {
        readNotices();  // a lost session starts its renewal
        return -1;
    }
    return int(r.integer(0, 0));
}

}  // namespace db
