#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>

#include "db/engine.h"

namespace db {

// A cursor over rows. A dynaset keeps the row ids of one table in the query's order and reads
// each row when asked, so opening a million people reads no person; a snapshot is read-only;
// a query whose rows are not rows of one table (counts, groups) is read whole, read-only.
// Values are QVariant: null for Null, QString, int (Integer, Long), double (Single, Double),
// QDateTime in UTC holding the stored date and time (Date).
class Recordset {
  public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    RecordsetType type() const;
    bool updatable() const;
    QString source() const;

    bool bof() const;  // before the first row (or no rows)
    bool eof() const;  // after the last row (or no rows)
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();

    // criteria is a condition of the dialect over the fields ("nome_sem_acento like 'JOSE*'").
    void findFirst(const QString& criteria);
    void findLast(const QString& criteria);
    void findNext(const QString& criteria);
    void findPrevious(const QString& criteria);
    bool noMatch() const;

    int absolutePosition() const;  // 0-based; -1 when there is no current row
    void setAbsolutePosition(int position);
    int recordCount() const;

    QByteArray bookmark() const;
    void setBookmark(const QByteArray& bookmark);
    QByteArray lastModified() const;  // the row last added or changed through this cursor

    std::unique_ptr<Recordset> clone() const;
    // Writes (ordem, value of column) of every row, in order, into the temporary table
    // tempTable (columns ordem, numero); returns the rows written. Batch work copies a
    // selection's numbers this way, then changes them with one statement per chunk.
    qint64 copyColumnTo(const QString& tempTable, const QString& column) const;

    void addNew();
    void edit();
    void update();
    void cancelUpdate();
    void remove();  // Delete
    bool editing() const;
    void requery();

    int fieldCount() const;
    Field field(int index) const;
    int fieldIndex(const QString& name) const;  // -1 when absent (names compare without case)
    QVariant value(int index) const;
    QVariant value(const QString& name) const;
    void setValue(int index, const QVariant& value);
    void setValue(const QString& name, const QVariant& value);

    void close();

    struct Impl;

  private:
    friend class Database;
    explicit Recordset(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

}  // namespace db
