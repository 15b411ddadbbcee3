#pragma once
// Private to db/: what the files of the server backend share (pg_support.cpp).
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <mutex>
#include <optional>
#include <vector>

#include "db/address.h"
#include "db/dialect_target.h"
#include "db/pg_impl.h"

namespace db::pg {

QByteArray utf8(const QString& s);
// A failed statement's or connection's description, in Portuguese, thrown with its kind.
[[noreturn]] void failResult(PGconn* conn, const PGresult* r);
[[noreturn]] void failConnect(PGconn* conn, const QString& address);
// Whether a failure means the connection is gone (the server stopped or restarted, an
// administrator ended the session, the network fell): the server keeps nothing of a statement
// that was not inside a transaction, and it may run again on a new connection.
bool connectionLost(PGconn* conn, const PGresult* r);
bool failed(const Result& x);

// The password the address carries for this run; none leaves it to the server's own means.
std::optional<QByteArray> passwordFor(const Address& a);
// A connection to the address's database (or otherDbname on the same server) with the
// program's options; an Error in Portuguese when it fails.
PGconn* openConn(const Address& a, const char* otherDbname = nullptr);
// Runs a statement without parameters outside the savepoint guard (transaction control).
Result raw(PGconn* conn, const QString& sql);
QString dbnameOf(const QString& address);
// The registry's functions and collation on the database (made once per version of them).
void ensureDialect(Connection& c);
// The settings of a new session (lock timeout, date style, search path).
void sessionSettings(Connection& c);

constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kFloat4 = 700,
              kFloat8 = 701, kDate = 1082, kTimestamp = 1114, kTimestamptz = 1184, kNumeric = 1700;

// A value as the program reads it, from the server's text form.
QVariant fromText(int type, const Result& r, int row, int col);
// A column's type and size as the registry's fields give them, from the server's type and its
// modifier.
void setType(Field& f, Oid type, int mod);

// Parameters in the server's text form (values as toStorage() leaves them).
struct Params {
    std::vector<QByteArray> data;
    std::vector<const char*> pointers;
    explicit Params(const QList<QVariant>& values) {
        data.reserve(size_t(values.size()));
        for (const QVariant& v : values) {
            if (v.isNull() || !v.isValid()) {
                data.emplace_back();
            } else if (v.typeId() == QMetaType::Double) {
                data.push_back(QByteArray::number(v.toDouble(), 'g', 17));
            } else if (v.typeId() == QMetaType::Bool) {
                data.push_back(v.toBool() ? "-1" : "0");
            } else {
                data.push_back(v.toString().toUtf8());
            }
        }
        for (size_t i = 0; i < data.size(); ++i) {
            const QVariant& v = values[qsizetype(i)];
            pointers.push_back(v.isNull() || !v.isValid() ? nullptr : data[i].constData());
        }
    }
};

bool isTransactionControl(const QString& sql);
// ids[from, to) as the server's array literal.
QString arrayOf(const std::vector<qint64>& ids, size_t from, size_t to);
QString typeOf(const Field& f);
QString columnSql(const Field& f);
// Names the program gave, kept where the server folds them to lower case.
QString tagged(const QString& name);
QString untag(const QString& comment, const QString& fallback);
QString indexSql(const TableDef& t, const Index& index, bool ifMissing);

}  // namespace db::pg
