#pragma once
// The small tables every person points to, as their editors keep them: groups, street types and
// occurrence types. No widgets: each class runs the statements of its editor on the open
// database, with every typed name quoted, and answers in plain values.
#include <QHash>
#include <QList>
#include <QString>

#include "db/engine.h"

namespace reference {

// A row of a reference table as its editor lists it.
struct Entry {
    int number = 0;
    QString name;
    bool disabled = false;  // situacao "d"; any other value (also Null) is enabled
    bool operator==(const Entry&) const = default;
};

// What the editors' saving needs of a table: its rows by name, and adding and renaming one.
class NamedTable {
  public:
    virtual ~NamedTable() = default;
    // The numbers of the rows with this name (letter case ignored, as the engine compares).
    virtual QList<int> numbersNamed(const QString& name) const = 0;
    // The highest number plus one; 1 for an empty table.
    virtual int nextNumber() const = 0;
    virtual void add(int number, const QString& name) = 0;
    virtual void rename(int number, const QString& name) = 0;
};

// The longest name each table keeps (its column's size).
inline constexpr int kGroupNameSize = 50;
inline constexpr int kStreetTypeNameSize = 10;
inline constexpr int kOccurrenceTypeNameSize = 20;

// GRUPOS: groups of people, disabled rather than deleted while they have members.
class GroupsTable : public NamedTable {
  public:
    explicit GroupsTable(db::Database& db) : db_(db) {}
    // Every named group, ordered by name.
    QList<Entry> load() const;
    QList<int> numbersNamed(const QString& name) const override;
    int nextNumber() const override;
    void add(int number, const QString& name) override;
    void rename(int number, const QString& name) override;
    void setDisabled(int number, bool disabled);
    // The groups a person can join: enabled (a Null state is enabled too), ordered by name.
    QList<Entry> enabled() const;
    qint64 memberCount(int number) const;
    // Members of every group that has any, in one pass.
    QHash<int, qint64> memberCounts() const;
    void remove(int number);

  private:
    db::Database& db_;
};

// LOGRADOUROS: the street-type words offered with an address; deleted outright.
class StreetTypesTable : public NamedTable {
  public:
    explicit StreetTypesTable(db::Database& db) : db_(db) {}
    // Every named row, in stored order.
    QList<Entry> load() const;
    QList<int> numbersNamed(const QString& name) const override;
    int nextNumber() const override;
    void add(int number, const QString& name) override;
    void rename(int number, const QString& name) override;
    void remove(int number);

  private:
    db::Database& db_;
};

// TIPO_OCORRENCIA: kinds of occurrence; never deleted, only disabled and enabled again.
class OccurrenceTypesTable : public NamedTable {
  public:
    explicit OccurrenceTypesTable(db::Database& db) : db_(db) {}
    // Every described row, in stored order.
    QList<Entry> load() const;
    QList<int> numbersNamed(const QString& name) const override;
    int nextNumber() const override;
    void add(int number, const QString& name) override;
    void rename(int number, const QString& name) override;
    void setDisabled(int number, bool disabled);
    // The types offered for new occurrences: enabled (a Null state too), in stored order.
    QList<Entry> enabled() const;

  private:
    db::Database& db_;
};

// The line of a list that shows a state: "d-" for a disabled row, " -" otherwise.
QString statePrefix(bool disabled);
// The suffix of a group that holds a function key: " - (F5)" … " - (F8)" for slot 0 … 3.
QString keySuffix(int slot);

}  // namespace reference
