// Tables, indexes and transactions of a server database.
#include <QRegularExpression>

#include "db/dialect_target.h"
#include "db/journal_server.h"
#include "db/pg_listen.h"
#include "db/pg_support.h"

namespace db::pg {

using dialect::Target;

// ---------------------------------------------------------------------------------------------
// Database operations

qint64 execute(Connection& c, const QString& jetSql) {
    c.requireOpen();
    // Select queries are refused before translation, since this path only reports how many rows a
    // statement changed; the dialect decides from the Jet text.
    if (dialect::analyse(jetSql, Target::Postgres).isSelect)
        throw Error(QStringLiteral("Não é possível executar uma consulta seleção."));
    const QString sql = dialect::translate(jetSql, Target::Postgres);
    Result r = c.change(sql);
    // The count is also kept on the connection, where it can be read again later.
    c.affected = r.affected();
    return c.affected;
}

QStringList tableNames(Connection& c) {
    c.requireOpen();
    // The names are read once and cached on the connection. An empty list counts as "not loaded",
    // so a schema with no tables asks the server again on every call.
    if (c.names.isEmpty()) {
        Result r = c.run(QStringLiteral(
            "SELECT c.relname, obj_description(c.oid, 'pg_class') FROM pg_class c JOIN "
            "pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() AND "
            "c.relkind = 'r' AND c.relname NOT LIKE 'telmora\\_%' ORDER BY c.oid"));
        // Each name comes from the table's comment when that comment carries the tag, keeping the
        // program's spelling; otherwise the server's lower-case name is used. Tables named
        // telmora_ followed by anything are left out, and the rest are listed in the order of
        // their oids.
        for (int i = 0; i < r.rows(); ++i) c.names << untag(r.text(i, 1), r.text(i, 0));
    }
    return c.names;
}

void createTable(Connection& c, const TableDef& table) {
    c.requireOpen();
    // An empty field list is refused before anything reaches the server.
    if (table.fields.isEmpty())
        throw Error(
            QStringLiteral("A tabela '%1' precisa de pelo menos um campo.").arg(table.name));
    // The row id keeps the order rows were stored in and identifies a row for record sets. It
    // comes first, where the server reads it without walking the row's texts, and only the
    // server writes it: an insert without a list of columns is refused, never shifted.
    QStringList cols{QStringLiteral("rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY")};
    for (const Field& f : table.fields) cols << columnSql(f);
    const QString t = sqlIdentifier(physical(table.name));
    // Only a call outside beginTrans opens and commits its own transaction. Inside one, the
    // statements join the caller's transaction, and the caller commits or rolls back.
    const bool outer = c.transDepth == 0;
    if (outer) raw(c.conn, QStringLiteral("BEGIN"));
    try {
        // The people's table leaves room in each page, so that a change of marks (which no
        // index holds) is written beside the row it changes instead of through every index.
        const bool people = t == QLatin1String("\"clientes\"");
        c.change(QStringLiteral("CREATE TABLE %1 (%2)%3")
                     .arg(t, cols.join(QStringLiteral(", ")),
                          people ? QStringLiteral(" WITH (fillfactor = 80)") : QString()));
        c.run(QStringLiteral("COMMENT ON TABLE %1 IS %2").arg(t, tagged(table.name)));
        // A column gets a comment only when lowering changes its name. For example, "nome" needs
        // none, while "Nome" keeps its spelling in the tagged comment.
        for (const Field& f : table.fields)
            if (f.name != physical(f.name))
                c.run(QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
                          .arg(t, sqlIdentifier(physical(f.name)), tagged(f.name)));
        // This comes before the indexes, which build their statements from c.def(table.name).
        c.schemaChanged();
        for (const Index& ix : table.indexes) c.change(indexSql(c.def(table.name), ix, false));
        if (people) prepareMarks(c);
        if (outer) raw(c.conn, QStringLiteral("COMMIT"));
    } catch (...) {
        // The rollback's own result is discarded so the first exception is the one rethrown. The
        // schema is marked changed, since the work was undone.
        if (outer) PQclear(PQexec(c.conn, "ROLLBACK"));
        c.schemaChanged();
        throw;
    }
    c.schemaChanged();
    // These follow the commit, once the table exists for every session.
    journal::server::prepare(c);
    prepareLive(c);
}

void appendField(Connection& c, const QString& table, const Field& field) {
    const TableDef t = c.def(table);
    // Names are compared ignoring case because the server stores them lowered. For example, adding
    // "Nome" to a table that has "nome" is refused.
    for (const Field& f : t.fields)
        if (f.name.compare(field.name, Qt::CaseInsensitive) == 0)
            throw Error(
                QStringLiteral("O campo '%1' já existe na tabela '%2'.").arg(field.name, t.name));
    c.change(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                 .arg(sqlIdentifier(physical(t.name)), columnSql(field)));
    if (field.name != physical(field.name))
        c.run(QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
                  .arg(sqlIdentifier(physical(t.name)), sqlIdentifier(physical(field.name)),
                       tagged(field.name)));
    c.schemaChanged();
    journal::server::prepare(c);
}

void createIndex(Connection& c, const QString& table, const Index& index, bool ifMissing) {
    // With ifMissing, an index of the same name is left as it is without an error.
    c.change(indexSql(c.def(table), index, ifMissing));
    c.schemaChanged();
}

void dropIndex(Connection& c, const QString& table, const QString& indexName) {
    const TableDef& t = c.def(table);
    // The server's index name is the lowered table name, a dot and the index name as one
    // identifier, the same form indexSql creates. For example, "Clientes" and "ix" give
    // "clientes.ix".
    c.change(QStringLiteral("DROP INDEX %1")
                 .arg(sqlIdentifier(physical(t.name) + QLatin1Char('.') + indexName)));
    c.schemaChanged();
}

void beginTrans(Connection& c) {
    c.requireOpen();
    // Only the outermost level sends BEGIN. Nested levels create a savepoint named after the depth
    // before it grows, so the first nested call makes telmora_sp1.
    if (c.transDepth == 0) {
        // A transaction begins on a live session: one lost since the last action is renewed.
        c.revive();
        Result r(PQexec(c.conn, "BEGIN"));
        // A failure other than a lost connection throws. A lost connection is renewed and BEGIN is
        // sent once more, and a second failure throws from raw.
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            if (!connectionLost(c.conn, r.get())) failResult(c.conn, r.get());
            c.revive(true);
            raw(c.conn, QStringLiteral("BEGIN"));
        }
    } else
        raw(c.conn, QStringLiteral("SAVEPOINT telmora_sp%1").arg(c.transDepth));
    ++c.transDepth;
}

void commitTrans(Connection& c) {
    c.requireOpen();
    if (c.transDepth == 0) throw Error(QStringLiteral("Não há transação aberta para confirmar."));
    // level is the depth after this call. For example, depth 2 releases telmora_sp1, the name
    // beginTrans gave at that depth.
    const int level = c.transDepth - 1;
    if (level == 0) {
        // A transaction that an error interrupted cannot be committed: the server would roll
        // it back and answer as if committed.
        if (PQtransactionStatus(c.conn) == PQTRANS_INERROR)
            throw Error(QStringLiteral("A transação foi interrompida por um erro anterior."),
                        ErrorKind::Other);
        Result r = raw(c.conn, QStringLiteral("COMMIT"));
        // The server answers COMMIT on an aborted transaction with the tag ROLLBACK instead of an
        // error, so the tag is checked.
        if (QByteArray(PQcmdStatus(r.get())) == "ROLLBACK")
            throw Error(QStringLiteral("A transação foi desfeita pelo servidor."),
                        ErrorKind::Other);
    } else {
        raw(c.conn, QStringLiteral("RELEASE SAVEPOINT telmora_sp%1").arg(level));
    }
    // The depth drops only after the server accepts. The counter grows for every commit or
    // release.
    c.transDepth = level;
    ++c.changes;
}

void rollback(Connection& c) {
    c.requireOpen();
    if (c.transDepth == 0) throw Error(QStringLiteral("Não há transação aberta para desfazer."));
    // The depth drops before the server statements, so the level is left even if they throw. The
    // outer ROLLBACK is skipped when the server reports no open transaction.
    const int level = --c.transDepth;
    if (level == 0) {
        if (PQtransactionStatus(c.conn) != PQTRANS_IDLE) raw(c.conn, QStringLiteral("ROLLBACK"));
    } else {
        // Rolling back to a savepoint keeps it, so it is released too, and a later beginTrans at
        // this depth creates it again.
        raw(c.conn, QStringLiteral("ROLLBACK TO SAVEPOINT telmora_sp%1").arg(level));
        raw(c.conn, QStringLiteral("RELEASE SAVEPOINT telmora_sp%1").arg(level));
    }
    // The undone statements may have created or altered tables.
    c.schemaChanged();
}

bool inTransaction(const Connection& c) {
    if (!c.conn) return false;
    const PGTransactionStatusType s = PQtransactionStatus(c.conn);
    // The server's own state decides here, not transDepth.
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

QStringList queryPlan(Connection& c, const QString& jetSql) {
    Result r = c.run(QStringLiteral("EXPLAIN ") + dialect::translate(jetSql, Target::Postgres));
    QStringList steps;
    for (int i = 0; i < r.rows(); ++i) steps << r.text(i, 0);
    return steps;
}

QSet<QString> indexedColumns(Connection& c, const QString& table) {
    QSet<QString> out;
    // Only each index's first column is read (indkey[0]). to_regclass gives null for an unknown
    // table, which yields an empty set rather than an error.
    Result r = c.run(QStringLiteral("SELECT a.attname FROM pg_index x JOIN pg_attribute a ON "
                                    "a.attrelid = x.indrelid AND a.attnum = x.indkey[0] WHERE "
                                    "x.indrelid = to_regclass($1)"),
                     {sqlIdentifier(physical(table))});
    for (int i = 0; i < r.rows(); ++i) out << r.text(i, 0).toLower();
    return out;
}

}  // namespace db::pg
