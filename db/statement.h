#pragma once
// The program's own statements, with their values bound to ?1, ?2, … instead of spliced into the
// text. The text is the dialect's (as Database::execute takes it): it is translated, rewritten
// for the marks and prepared once per connection, then kept for the next run (a bounded cache
// keyed by the text), so a statement run a thousand times is translated once.
//
//     db::Statement del(db, QStringLiteral("delete from CLIENTES where numero=?1"));
//     del.bind(1, numero).execute();
//
//     db::Statement q(db, QStringLiteral("select nome, dtnascimento from CLIENTES where
//     cidade=?1")); q.bind(1, cidade); while (q.next()) use(q.text(0), q.date(1));
//
// A value bound is compared under the rules of the column it meets (its collation for texts).
// Dates are bound as QDate or QDateTime; texts, numbers and null (QVariant()) as they are.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

#include "db/engine.h"

namespace db {

class Statement {
  public:
    Statement(Database& db, const QString& sql);
    ~Statement();
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds ?index (from 1). Bindings stay until reset() or the next bind of the same index.
    Statement& bind(int index, const QVariant& value);
    // Binds ?1, ?2, … in order.
    Statement& bindAll(const QList<QVariant>& values);

    // Runs a statement that changes data; returns the rows it changed (also the database's
    // recordsAffected()). Throws on a select.
    qint64 execute();
    // Runs the query at its first call, then moves to its next row; false after the last.
    bool next();
    int columnCount() const;
    // The current row's values: null, qint64, double or QString (dates as their stored text).
    QVariant value(int column) const;
    bool isNull(int column) const;
    qint64 integer(int column) const;  // 0 for null
    double real(int column) const;     // 0 for null
    QString text(int column) const;    // empty for null
    QDateTime date(int column) const;  // invalid for null or a text that is no date

    // Ends the current run (its rows are forgotten) and forgets the bindings; the statement may
    // be bound and run again.
    void reset();

    struct Impl;

  private:
    std::unique_ptr<Impl> d;
};

// One change with its values bound in order: the rows it changed.
qint64 execute(Database& db, const QString& sql, const QList<QVariant>& values);
// The first column of a query's first row with its values bound in order (null when no row).
QVariant scalar(Database& db, const QString& sql, const QList<QVariant>& values = {});

}  // namespace db
