#include "db/pg_backend.h"

#include "db/dialect.h"
#include "db/pg_listen.h"
#include "db/pg_support.h"

namespace db {

namespace {

// Dates as the server reads them.
QList<QVariant> serverValues(const QList<QVariant>& values) {
    QList<QVariant> out = values;
    for (QVariant& v : out)
        if (v.typeId() == QMetaType::QDateTime)
            v = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return out;
}

// A statement of db::Statement on the server: prepared there once per session.
class ServerStatement final : public StatementRun {
  public:
    ServerStatement(std::shared_ptr<PgBackend> c, QString sql)
        : c_(std::move(c)), sql_(std::move(sql)) {
        c_->connection().prepare(sql_);  // a text the dialect refuses is said now, as on a file
    }
    bool isSelect() override { return c_->connection().prepare(sql_).select; }
    qint64 execute(const QList<QVariant>& values) override {
        pg::Connection& c = c_->connection();
        c.runPrepared(c.prepare(sql_), serverValues(values));
        return c.affected;
    }
    bool next(const QList<QVariant>& values) override {
        if (current_ < 0) {
            pg::Connection& c = c_->connection();
            result_ = c.runPrepared(c.prepare(sql_), serverValues(values));
        }
        ++current_;
        return current_ < result_.rows();
    }
    int columnCount() const override { return result_.columns(); }
    QVariant value(int column) const override {
        if (current_ < 0 || current_ >= result_.rows())
            throw Error(QStringLiteral("Não há registro atual."));
        if (result_.isNull(current_, column)) return {};
        switch (PQftype(result_.get(), column)) {
            case pg::kBool:
                return qint64(result_.text(current_, column) == QLatin1String("t") ? -1 : 0);
            case pg::kInt8:
            case pg::kInt2:
            case pg::kInt4:
                return result_.integer(current_, column);
            case pg::kFloat4:
            case pg::kFloat8:
            case pg::kNumeric:
                return result_.text(current_, column).toDouble();
            default:
                return result_.text(current_, column);
        }
    }
    void reset() override {
        result_ = pg::Result();
        current_ = -1;
    }

  private:
    std::shared_ptr<PgBackend> c_;
    QString sql_;
    pg::Result result_;
    int current_ = -1;
};

// One table's rows by row id, read a page at a time around the cursor. The current row is kept
// as it was read when the cursor moved there, with the row's version then: a change written
// through the cursor must find the row still at that version (another desk may have changed it
// since it was shown). Read again after a move or after a change made on this connection.
class ServerRows final : public TableRows {
  public:
    ServerRows(std::shared_ptr<PgBackend> c, QString table, QList<Field> fields)
        : c_(std::move(c)), table_(std::move(table)), fields_(fields), pages_(table_, fields) {}

    const std::vector<QVariant>& row(const std::vector<qint64>& ids, qint64 pos) override {
        pg::Connection& c = c_->connection();
        const qint64 id = ids[size_t(pos)];
        if (seenId_ == id && seenCounter_ == c.changes) return seenRow_;
        seenRow_ = pages_.row(c, ids, pos);
        seenId_ = id;
        seenCounter_ = c.changes;
        seenVersion_ = pages_.version(id);
        return seenRow_;
    }
    const QVariant& cell(const std::vector<qint64>& ids, qint64 pos, int column) override {
        return row(ids, pos)[size_t(column)];
    }
    void moved() override { seenId_ = -1; }  // the version goes with the values read there
    void forget() override {
        pages_.forget();
        seenId_ = -1;
    }

    qsizetype firstMatch(const QString& criteria, const std::vector<qint64>& ids) override {
        // The rows near the cursor asked in one statement.
        const auto hits = pg::matching(c_->connection(), table_, where(criteria), &ids);
        for (size_t k = 0; k < ids.size(); ++k)
            if (hits.count(ids[k])) return qsizetype(k);
        return -1;
    }
    std::unordered_set<qint64> matching(const QString& criteria) override {
        return pg::matching(c_->connection(), table_, where(criteria));
    }

    qint64 insert(const std::vector<bool>& dirty, const std::vector<QVariant>& values) override {
        QStringList cols;
        QList<QVariant> vals;
        changed(dirty, values, cols, vals);
        return pg::insertRow(c_->connection(), table_, cols, vals);
    }
    void update(qint64 id, const std::vector<bool>& dirty,
                const std::vector<QVariant>& values) override {
        QStringList cols;
        QList<QVariant> vals;
        changed(dirty, values, cols, vals);
        const QString version = seenId_ == id ? seenVersion_ : QString();
        try {
            pg::updateRow(c_->connection(), table_, cols, vals, id, version);
            seenId_ = -1;  // read again: what was written
        } catch (const Error& e) {
            if (e.kind() == ErrorKind::Changed) forget();  // what is read next is the other desk's
            throw;
        }
    }
    void remove(qint64 id) override { pg::deleteRow(c_->connection(), table_, id); }
    qint64 copyColumn(const QString& tempTable, int column,
                      const std::vector<qint64>& ids) override {
        return pg::copyColumn(c_->connection(), tempTable, table_, fields_[column].name, ids);
    }

  private:
    static QString where(const QString& criteria) {
        return dialect::translate(criteria, dialect::Target::Postgres);
    }
    void changed(const std::vector<bool>& dirty, const std::vector<QVariant>& values,
                 QStringList& cols, QList<QVariant>& vals) const {
        for (int k = 0; k < fields_.size(); ++k)
            if (dirty[size_t(k)]) cols << fields_[k].name, vals << values[size_t(k)];
    }

    std::shared_ptr<PgBackend> c_;
    QString table_;
    QList<Field> fields_;
    pg::RowPages pages_;
    qint64 seenId_ = -1;
    qint64 seenCounter_ = -1;
    QString seenVersion_;
    std::vector<QVariant> seenRow_;
};

}  // namespace

std::shared_ptr<PgBackend> PgBackend::open(const Address& address, bool create) {
    auto b = std::make_shared<PgBackend>();
    b->conn_ = create ? pg::create(address) : pg::connect(address);
    b->path = address.text();
    b->address = address;
    pg::prepareLive(*b->conn_);  // other desks see what this one changes
    return b;
}

std::unique_ptr<StatementRun> PgBackend::statement(const QString& jetSql) {
    requireOpen();
    return std::make_unique<ServerStatement>(
        std::static_pointer_cast<PgBackend>(shared_from_this()), jetSql);
}

void PgBackend::optimize() {
    requireOpen();
    // Outside a transaction the tables are also vacuumed: after a whole copy their visibility is
    // unset, and a statement over every person (marking the whole listing) then reads the
    // people's table twice instead of the number index alone.
    conn_->run(conn_->transDepth > 0 ? QStringLiteral("ANALYZE")
                                     : QStringLiteral("VACUUM ANALYZE"));
}

QStringList PgBackend::check(bool, int) {
    requireOpen();
    return {QStringLiteral("ok")};
}

void PgBackend::repair() {
    // The server keeps its own files sound; rebuilding the indexes is what is left to do.
    requireOpen();
    conn_->run(QStringLiteral("REINDEX DATABASE %1")
                   .arg(sqlIdentifier(QString::fromUtf8(PQdb(conn_->conn)))));
}

int PgBackend::fileForm() {
    requireOpen();
    return Database::kFileForm;
}

QString PgBackend::allRowIds(const TableDef& table) {
    return QStringLiteral("SELECT rowid FROM %1").arg(sqlIdentifier(pg::physical(table.name)));
}

std::unique_ptr<TableRows> PgBackend::tableRows(const QString& table, const QList<Field>& fields) {
    return std::make_unique<ServerRows>(std::static_pointer_cast<PgBackend>(shared_from_this()),
                                        table, fields);
}

}  // namespace db
