#pragma once
// The panel's numbers: each chart is one aggregate statement run by the engine over the whole
// registry or over the people of the current selection, and each of its bars (or points) keeps
// the condition that finds exactly its people, so that choosing it makes them the selection.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "db/chunked.h"
#include "db/engine.h"
#include "db/recordset.h"

namespace panel {

enum class Chart {
    Grupos,             // people per group
    Idades,             // the age pyramid by sex
    Aniversarios,       // birthdays per month
    AniversariosDoMes,  // this month's birthdays by day
    Cadastros,          // people registered per year (dtcadastro)
    Adesoes,            // people joined per year (dtadesao)
    Cidades,            // the 15 cities with most people
    Estados,            // the 15 states with most people
    Ocorrencias,        // occurrences per type per month over the last two years
};
inline constexpr Chart kCharts[] = {
    Chart::Grupos,  Chart::Idades,  Chart::Aniversarios, Chart::AniversariosDoMes, Chart::Cadastros,
    Chart::Adesoes, Chart::Cidades, Chart::Estados,      Chart::Ocorrencias};

// One bar, slice or point: how many of category in series, and the condition over CLIENTES
// (in the program's dialect) that finds those people.
struct Point {
    QString category;
    QString series;
    qint64 count = 0;
    QString condition;
};

struct ChartData {
    Chart chart = Chart::Grupos;
    QString title;           // the chart's caption
    QString categoryTitle;   // what the categories are ("Grupo", "Mês"...)
    QString valueTitle;      // what is counted ("Pessoas", "Ocorrências")
    QStringList categories;  // in the order they are drawn
    QStringList series;      // one series, or several (sexes, occurrence types)
    QList<Point> points;     // the cells that hold someone, categories then series order
    qint64 count(const QString& category, const QString& series) const;
    qint64 total() const;
};

// This month's birthdays by name: who, on which day, in day and name order. A large registry
// lists the first people of the month only (total says how many the month has).
struct Birthday {
    int day = 0;
    qint64 number = 0;
    QString name;
    QString condition;  // the person, as a bar's condition
};
struct BirthdayList {
    int month = 0;
    QList<Birthday> people;
    qint64 total = 0;
    // The condition that finds the people born on day of this month (any year).
    QString dayCondition(int day) const;
};
inline constexpr int kBirthdayListLimit = 500;

// The short name of a chart (file names, object names).
QString chartKey(Chart chart);

class PanelEngine {
  public:
    // today fixes the ages, this month and the last two years.
    PanelEngine(db::Database& db, QDate today);
    ~PanelEngine();
    PanelEngine(const PanelEngine&) = delete;
    PanelEngine& operator=(const PanelEngine&) = delete;

    // Counts the people of selection (a record set of CLIENTES) from now on; null counts the
    // whole registry. The numbers are copied, so the selection may change afterwards.
    void setScope(const db::Recordset* selection);
    bool scopedToSelection() const { return scope_ != nullptr; }
    qint64 scopeCount() const;

    ChartData compute(Chart chart);
    // The names beside the chart of this month's birthdays (up to limit of them).
    BirthdayList birthdayList(int limit = kBirthdayListLimit);

    // The indexes the charts read instead of the whole registry (the engine's own, never
    // listed): made once, the first time the panel opens on a registry; a few seconds on a
    // million people, nothing afterwards.
    void ensureIndexes();

    // The statement of the new selection made of the people of point (within the scope): a
    // statement over CLIENTES as the filter window writes them, ordered by name.
    QString selectionStatement(const Point& point);

  private:
    // The people of one birth date: all of them, the men, the women.
    struct BirthDay {
        QDate date;
        qint64 all = 0, men = 0, women = 0;
    };
    QString peopleIn(const QString& column) const;  // "" or " and column in (scope)"
    // CLIENTES, or within a selection the copy of its people's counted columns.
    QString people() const;
    const QList<BirthDay>& births();
    void dropScopeTable() noexcept;
    ChartData groups();
    ChartData ages();
    ChartData birthdaysPerMonth();
    ChartData birthdaysThisMonth();
    ChartData perYear(Chart chart, const QString& column);
    ChartData topPlaces(Chart chart, const QString& column);
    ChartData occurrences();

    db::Database& db_;
    QDate today_;
    std::unique_ptr<db::NumberList> scope_;
    QString scopeTable_;
    std::optional<QList<BirthDay>> births_;  // shared by the three charts of birth dates
};

// "#m/d/yyyy#", a date of the program's dialect.
QString jetDate(QDate date);

}  // namespace panel
