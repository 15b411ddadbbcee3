// The server's session: statements run, prepared, guarded and renewed; tables read; the
// database made.
#include <QRegularExpression>

#include "db/dialect_target.h"
#include "db/journal_server.h"
#include "db/marks.h"
#include "db/pg_support.h"
#include "db/values.h"

namespace db::pg {

using dialect::Target;

// ---------------------------------------------------------------------------------------------
// Connection

Connection::~Connection() {
    close();
}

void Connection::close() {
    if (conn) PQfinish(conn);
    conn = nullptr;
    transDepth = 0;
    schemaChanged();
}

void Connection::requireOpen() const {
    if (!conn) throw Error(QStringLiteral("O banco de dados está fechado."));
}

void Connection::revive(bool lost) {
    if (!conn || transDepth > 0 || (!lost && PQstatus(conn) == CONNECTION_OK)) return;
    // Outside a transaction nothing is lost with the old session: a new one, set up as the
    // first was. The record sets keep their people's ids and read on through it.
    PQreset(conn);
    if (PQstatus(conn) != CONNECTION_OK)
        throw Error(QStringLiteral("O servidor do banco de dados não responde (ele foi desligado "
                                   "ou a rede caiu). O que foi digitado continua na tela: tente "
                                   "de novo quando o servidor voltar."),
                    ErrorKind::Io);
    sessionSettings(*this);
    ++session;  // what the server had prepared went with the old session
    ++changes;  // what caches remember may have changed meanwhile
}

QString Connection::withMarks(const QString& given) {
    if (marksColumns.isEmpty()) return given;
    return marks::rewrite(given, marksColumns, [this](const QString& table) {
        const QString key = table.toLower();
        auto it = hasMark.find(key);
        if (it == hasMark.end()) {
            Result r = run(QStringLiteral("SELECT 1 FROM pg_attribute WHERE attrelid = "
                                          "to_regclass($1) AND attname = 'sel' AND NOT "
                                          "attisdropped"),
                           {key});
            it = hasMark.insert(key, r.rows() > 0);
        }
        return *it;
    });
}

template <typename Send>
Result Connection::guarded(bool savepoint, Send send) {
    if (savepoint) raw(conn, QStringLiteral("SAVEPOINT telmora_st"));
    Result r = send();
    if (failed(r) && transDepth == 0 && connectionLost(conn, r.get())) {
        revive(true);
        r = send();
    }
    if (failed(r)) {
        if (savepoint)
            PQclear(PQexec(conn, "ROLLBACK TO SAVEPOINT telmora_st; RELEASE telmora_st"));
        failResult(conn, r.get());
    }
    if (savepoint) raw(conn, QStringLiteral("RELEASE telmora_st"));
    return r;
}

namespace {
// Whether our rewriting made the statement an update of the marks table.
bool updatesMarks(const QString& rewritten) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*UPDATE\s+"?telmora_marcas"?\s)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(rewritten).hasMatch();
}
}  // namespace

void Connection::afterMarksUpdate(qint64 rows) {
    // The server's statistics of the marks describe them as they were until its own next pass, a
    // minute or more later: a statement that reads the marks after "everybody marked" would be
    // planned for one marked person (a nested loop over a million: minutes). They are counted
    // again, once, before the next statement that chooses people by their marks (a statement
    // that sets everybody's mark needs no plan, and marking everybody stays one pass).
    constexpr qint64 kMany = 50000;
    if (rows >= kMany) marksStale = true;
}

void Connection::beforeMarksRead(const QString& rewritten) {
    if (!marksStale || !rewritten.contains(QLatin1String("telmora_marcas"))) return;
    static const QRegularExpression chooses(QStringLiteral(R"(\b(WHERE|JOIN)\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!chooses.match(rewritten).hasMatch()) return;
    marksStale = false;
    raw(conn, QStringLiteral("ANALYZE telmora_marcas"));
}

Result Connection::run(const QString& given, const QList<QVariant>& params) {
    requireOpen();
    revive();
    // CLIENTES.sel read from and written to the marks table, as on a file.
    const QString sql = withMarks(given);
    if (sql != given) beforeMarksRead(sql);
    const Params p(params);
    const QByteArray text = utf8(sql);
    Result r = guarded(transDepth > 0 && !isTransactionControl(sql), [&] {
        return Result(PQexecParams(conn, text.constData(), int(p.pointers.size()), nullptr,
                                   p.pointers.data(), nullptr, nullptr, 0));
    });
    if (sql != given && updatesMarks(sql)) afterMarksUpdate(r.affected());
    return r;
}

Connection::Prepared& Connection::prepare(const QString& jetSql) {
    requireOpen();
    auto make = [&](Prepared& p) {
        const QString translated = dialect::translate(jetSql, Target::Postgres);
        const QString rewritten = withMarks(translated);
        p.select = dialect::analyse(jetSql, Target::Postgres).isSelect;
        p.marks = rewritten != translated && updatesMarks(rewritten);
        p.readsMarks = rewritten != translated;
        p.sql = utf8(rewritten);
    };
    // A long text is a statement made for one run (a block of a file's rows): translated, run
    // once and not kept, neither here nor on the server.
    constexpr qsizetype kLong = 4096;
    if (jetSql.size() > kLong) {
        if (oneOffText != jetSql) {
            oneOff = Prepared{};
            make(oneOff);
            oneOffText = jetSql;
        }
        return oneOff;
    }
    auto it = prepared.find(jetSql);
    if (it != prepared.end()) return *it;
    // A bounded number kept: past it the server forgets them all and they are prepared again as
    // they come.
    constexpr qsizetype kKept = 256;
    if (prepared.size() >= kKept) {
        if (conn) PQclear(PQexec(conn, "DEALLOCATE ALL"));
        prepared.clear();
    }
    Prepared p;
    make(p);
    p.name = "telmora_p" + QByteArray::number(++preparedNames);
    return *prepared.insert(jetSql, p);
}

Result Connection::runPrepared(Prepared& p, const QList<QVariant>& params) {
    requireOpen();
    revive();
    if (p.readsMarks) beforeMarksRead(QString::fromUtf8(p.sql));
    const Params values(params);
    Result r = guarded(transDepth > 0, [&] {
        if (p.name.isEmpty())
            return Result(PQexecParams(conn, p.sql.constData(), int(values.pointers.size()),
                                       nullptr, values.pointers.data(), nullptr, nullptr, 0));
        if (p.session != session) {
            Result made(PQprepare(conn, p.name.constData(), p.sql.constData(), 0, nullptr));
            if (failed(made)) return made;
            p.session = session;
        }
        return Result(PQexecPrepared(conn, p.name.constData(), int(values.pointers.size()),
                                     values.pointers.data(), nullptr, nullptr, 0));
    });
    if (!p.select) {
        ++changes;
        affected = r.affected();
        if (p.marks) afterMarksUpdate(affected);
    }
    return r;
}

Result Connection::change(const QString& sql, const QList<QVariant>& params) {
    Result r = run(sql, params);
    ++changes;
    return r;
}

const TableDef& Connection::def(const QString& table) {
    requireOpen();
    const QString key = table.toLower();
    auto it = defs.find(key);
    if (it != defs.end()) return *it;
    TableDef t;
    QString oid;
    {
        Result r = run(
            QStringLiteral("SELECT c.oid, c.relname, obj_description(c.oid, 'pg_class') FROM "
                           "pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
                           "n.nspname = current_schema() AND c.relkind = 'r' AND c.relname = $1"),
            {physical(table)});
        if (r.rows() == 0)
            throw Error(QStringLiteral("Não foi encontrada a tabela ou consulta '%1'.").arg(table));
        oid = r.text(0, 0);
        t.name = untag(r.text(0, 2), r.text(0, 1));
    }
    QHash<QString, QString> shown;  // physical column -> name
    {
        Result r = run(QStringLiteral("SELECT a.attname, a.atttypid, a.atttypmod, "
                                      "col_description(a.attrelid, a.attnum) FROM pg_attribute a "
                                      "WHERE a.attrelid = $1 AND a.attnum > 0 AND NOT "
                                      "a.attisdropped AND a.attname <> 'rowid' ORDER BY a.attnum"),
                       {oid});
        for (int i = 0; i < r.rows(); ++i) {
            Field f;
            f.name = untag(r.text(i, 3), r.text(i, 0));
            shown.insert(r.text(i, 0), f.name);
            const Oid type = Oid(r.integer(i, 1));
            const int mod = int(r.integer(i, 2));
            setType(f, type, mod);
            t.fields << f;
        }
    }
    {
        Result r = run(
            QStringLiteral("SELECT i.relname, x.indisunique, array_to_string(ARRAY(SELECT "
                           "a.attname FROM unnest(x.indkey::int2[]) WITH ORDINALITY k(n, o) JOIN "
                           "pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.n WHERE "
                           "k.o <= x.indnkeyatts ORDER BY k.o), ',') FROM pg_index x JOIN pg_class "
                           "i ON i.oid = x.indexrelid "
                           "WHERE x.indrelid = $1 AND NOT x.indisprimary ORDER BY i.oid"),
            {oid});
        const QString prefix = physical(t.name) + QLatin1Char('.');
        for (int i = 0; i < r.rows(); ++i) {
            Index ix;
            const QString name = r.text(i, 0);
            ix.name = name.startsWith(prefix) ? name.mid(prefix.size()) : name;
            if (ix.name.startsWith(QLatin1String("telmora_"))) continue;  // the engine's own
            ix.unique = r.text(i, 1) == QLatin1String("t");
            for (const QString& col : r.text(i, 2).split(QLatin1Char(','), Qt::SkipEmptyParts))
                ix.fields << shown.value(col, col);
            t.indexes << ix;
        }
    }
    return *defs.insert(key, t);
}

std::unique_ptr<Connection> connect(const Address& address) {
    auto c = std::make_unique<Connection>();
    c->conn = openConn(address);
    c->address = address.text();
    c->at = address;
    sessionSettings(*c);
    ensureDialect(*c);
    prepareMarks(*c);
    journal::server::prepare(*c);
    return c;
}

void prepareMarks(Connection& c) {
    c.marksColumns.clear();
    c.hasMark.clear();
    Result col = c.run(QStringLiteral(
        "SELECT format_type(a.atttypid, a.atttypmod), coalesce(quote_ident(l.collname), '') FROM "
        "pg_attribute a LEFT JOIN pg_collation l ON l.oid = a.attcollation AND a.attcollation <> "
        "100 WHERE a.attrelid = to_regclass('clientes') AND a.attname = 'sel' AND NOT "
        "a.attisdropped"));
    if (col.rows() == 0) return;
    Result there = c.run(QStringLiteral("SELECT to_regclass('telmora_marcas') IS NOT NULL"));
    if (there.text(0, 0) != QLatin1String("t")) {
        // People marked or unmarked all at once write this narrow table, not a million wide rows
        // (each page half empty, so that a change stays beside its row). Triggers of the
        // database keep it in step with every program's writes: the people added or removed by
        // a statement, and a mark written into CLIENTES.sel.
        const QString type =
            col.text(0, 0) +
            (col.text(0, 1).isEmpty() ? QString() : QStringLiteral(" COLLATE ") + col.text(0, 1));
        const bool outer = c.transDepth == 0;
        if (outer) raw(c.conn, QStringLiteral("BEGIN"));
        try {
            for (const QString& sql :
                 {QStringLiteral("CREATE TABLE telmora_marcas (id bigint PRIMARY KEY, sel %1) "
                                 "WITH (fillfactor = 50)")
                      .arg(type),
                  QStringLiteral("INSERT INTO telmora_marcas (id, sel) SELECT rowid, sel FROM "
                                 "clientes"),
                  QStringLiteral("CREATE OR REPLACE FUNCTION telmora_marcas_novos() RETURNS "
                                 "trigger LANGUAGE plpgsql AS $f$BEGIN INSERT INTO "
                                 "telmora_marcas (id, sel) SELECT rowid, sel FROM "
                                 "telmora_novos ON CONFLICT (id) DO UPDATE SET sel = "
                                 "excluded.sel; RETURN NULL; END$f$"),
                  QStringLiteral("CREATE TRIGGER telmora_marcas_novo AFTER INSERT ON clientes "
                                 "REFERENCING NEW TABLE AS telmora_novos FOR EACH STATEMENT "
                                 "EXECUTE FUNCTION telmora_marcas_novos()"),
                  QStringLiteral("CREATE OR REPLACE FUNCTION telmora_marcas_fora() RETURNS "
                                 "trigger LANGUAGE plpgsql AS $f$BEGIN DELETE FROM "
                                 "telmora_marcas m USING telmora_velhos v WHERE m.id = "
                                 "v.rowid; RETURN NULL; END$f$"),
                  QStringLiteral("CREATE TRIGGER telmora_marcas_fora AFTER DELETE ON clientes "
                                 "REFERENCING OLD TABLE AS telmora_velhos FOR EACH STATEMENT "
                                 "EXECUTE FUNCTION telmora_marcas_fora()"),
                  QStringLiteral("CREATE OR REPLACE FUNCTION telmora_marcas_muda() RETURNS "
                                 "trigger LANGUAGE plpgsql AS $f$BEGIN UPDATE telmora_marcas "
                                 "SET sel = NEW.sel WHERE id = NEW.rowid; RETURN NULL; "
                                 "END$f$"),
                  QStringLiteral("CREATE TRIGGER telmora_marcas_muda AFTER UPDATE OF sel ON "
                                 "clientes FOR EACH ROW EXECUTE FUNCTION "
                                 "telmora_marcas_muda()")})
                raw(c.conn, sql);
            if (outer) raw(c.conn, QStringLiteral("COMMIT"));
        } catch (const Error&) {
            if (outer) PQclear(PQexec(c.conn, "ROLLBACK"));
            // A login that may not change the database reads the marks as they are written.
            if (outer) return;
            throw;
        }
    }
    for (const Field& f : c.def(QStringLiteral("CLIENTES")).fields)
        c.marksColumns << physical(f.name);
}

std::unique_ptr<Connection> create(const Address& address) {
    const QString name = address.databaseName();
    if (name.isEmpty())
        throw Error(QStringLiteral("Informe o nome do banco de dados no endereço '%1'.")
                        .arg(address.shown()));
    {
        PGconn* admin = openConn(address, "postgres");
        const QString sql = QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'")
                                .arg(sqlIdentifier(name));
        Result r(PQexec(admin, utf8(sql + QStringLiteral(" LC_COLLATE 'C.UTF-8' LC_CTYPE "
                                                         "'C.UTF-8'"))
                                   .constData()));
        const QString state = QString::fromLatin1(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && state == QLatin1String("22023"))
            r = Result(PQexec(admin, utf8(sql).constData()));  // a server without that locale
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            const QString again =
                QString::fromLatin1(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE));
            if (again == QLatin1String("42P04")) {
                PQfinish(admin);
                throw Error(QStringLiteral("O banco de dados '%1' já existe.").arg(name));
            }
            try {
                failResult(admin, r.get());
            } catch (...) {
                PQfinish(admin);
                throw;
            }
        }
        PQfinish(admin);
    }
    return connect(address);
}

}  // namespace db::pg
