#include "panel/panel_engine.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <tuple>

#include "db/address.h"
#include "db/dialect.h"
#include "db/statement.h"

namespace panel {
namespace {

const char* const kMonths[] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                               "Jul", "Ago", "Set", "Out", "Nov", "Dez"};

QString monthName(int m) {
    return QString::fromLatin1(kMonths[(m - 1) % 12]);
}

constexpr int kBands = 10;  // 0-9 ... 80-89, 90 and over
constexpr int kTopPlaces = 15;
constexpr int kOccurrenceMonths = 24;

const QString kMale = QStringLiteral("Masculino");
const QString kFemale = QStringLiteral("Feminino");
const QString kUnknownSex = QStringLiteral("Não informado");

QString monthWord(int m) {
    static const char* const words[] = {"janeiro",  "fevereiro", "março",    "abril",
                                        "maio",     "junho",     "julho",    "agosto",
                                        "setembro", "outubro",   "novembro", "dezembro"};
    return QString::fromUtf8(words[(m - 1) % 12]);
}

QString bandName(int band) {
    if (band >= kBands - 1) return QStringLiteral("%1 ou mais").arg(10 * (kBands - 1));
    return QStringLiteral("%1 a %2").arg(10 * band).arg(10 * band + 9);
}

// Every row of a grouped statement, its values bound to ?1, ?2... in order, read as they come.
template <typename F>
void eachRow(db::Database& db, const QString& sql, const QList<QVariant>& values, F&& row) {
    db::Statement st(db, sql);
    st.bindAll(values);
    while (st.next()) row(st);
}
template <typename F>
void eachRow(db::Database& db, const QString& sql, F&& row) {
    eachRow(db, sql, {}, std::forward<F>(row));
}

// A date as the engine gives it back: its stored text ("yyyy-mm-dd", a time of day perhaps
// after it) or a date and time. Read by hand: tens of thousands of rows come through here.
QDate dateOf(const QVariant& v) {
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() != QMetaType::QString) return {};
    const QString s = v.toString();
    if (s.size() < 10 || s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-')) return {};
    auto number = [&](int from, int length) {
        int n = 0;
        for (int i = from; i < from + length; ++i) {
            if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9')) return -1;
            n = n * 10 + (s[i].unicode() - '0');
        }
        return n;
    };
    const int y = number(0, 4), m = number(5, 2), d = number(8, 2);
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

}  // namespace

QString jetDate(QDate date) {
    return QStringLiteral("#%1/%2/%3#").arg(date.month()).arg(date.day()).arg(date.year());
}

QString chartKey(Chart chart) {
    switch (chart) {
        case Chart::Grupos:
            return QStringLiteral("grupos");
        case Chart::Idades:
            return QStringLiteral("idades");
        case Chart::Aniversarios:
            return QStringLiteral("aniversarios");
        case Chart::AniversariosDoMes:
            return QStringLiteral("aniversarios_do_mes");
        case Chart::Cadastros:
            return QStringLiteral("cadastros");
        case Chart::Adesoes:
            return QStringLiteral("adesoes");
        case Chart::Cidades:
            return QStringLiteral("cidades");
        case Chart::Estados:
            return QStringLiteral("estados");
        case Chart::Ocorrencias:
            return QStringLiteral("ocorrencias");
    }
    return QString();
}

qint64 ChartData::count(const QString& category, const QString& s) const {
    for (const Point& p : points)
        if (p.category == category && p.series == s) return p.count;
    return 0;
}

qint64 ChartData::total() const {
    qint64 t = 0;
    for (const Point& p : points) t += p.count;
    return t;
}

PanelEngine::PanelEngine(db::Database& db, QDate today) : db_(db), today_(today) {}

PanelEngine::~PanelEngine() {
    dropScopeTable();
}

// Within a selection the charts read a copy of the columns they count, made once: the people of
// a selection lie all over the registry, and reading their rows again for every chart costs a
// pass over most of the table each time.
void PanelEngine::setScope(const db::Recordset* selection) {
    births_.reset();
    dropScopeTable();
    scope_.reset();
    if (!selection) return;
    // Nothing of a half-made scope stays: a failure leaves the whole registry counted.
    auto numbers = std::make_unique<db::NumberList>(db_, *selection);
    static int tables = 0;  // tables made on any connection of this program
    const QString table = QStringLiteral("telmora_painel_escopo%1").arg(++tables);
    db_.execute(QStringLiteral("create temp table %1 as select numero, dtnascimento, sexo, "
                               "dtcadastro, dtadesao, cidade, estado from CLIENTES where numero "
                               "in (select numero from temp.%2)")
                    .arg(table, numbers->table()));
    scope_ = std::move(numbers);
    scopeTable_ = table;
}

void PanelEngine::dropScopeTable() noexcept {
    if (scopeTable_.isEmpty()) return;
    try {
        db_.execute(QStringLiteral("drop table temp.%1").arg(scopeTable_));
    } catch (...) {
    }
    scopeTable_.clear();
}

QString PanelEngine::people() const {
    return scopeTable_.isEmpty() ? QStringLiteral("CLIENTES")
                                 : QStringLiteral("temp.") + scopeTable_;
}

void PanelEngine::ensureIndexes() {
    struct Wanted {
        const char* table;
        const char* name;
        QStringList fields;
    };
    static const Wanted wanted[] = {
        {"CLIENTES", "telmora_painel_nascimento", {"dtnascimento", "sexo"}},
        {"CLIENTES", "telmora_painel_cadastro", {"dtcadastro"}},
        {"CLIENTES", "telmora_painel_adesao", {"dtadesao"}},
        {"CLIENTES", "telmora_painel_cidade", {"cidade"}},
        {"CLIENTES", "telmora_painel_estado", {"estado"}},
        {"CLIENTES_GRUPOS", "telmora_painel_grupos", {"numero_grupo", "numero_cliente"}},
        {"OCORRENCIAS", "telmora_painel_ocorrencias", {"data_ocorrencia", "tipo_ocorrencia"}},
    };
    for (const Wanted& w : wanted)
        db_.ensureInternalIndex(QString::fromLatin1(w.table),
                                db::Index{QString::fromLatin1(w.name), w.fields, false, false});
}

qint64 PanelEngine::scopeCount() const {
    if (scope_) return scope_->count();
    auto rs = db_.openRecordset(QStringLiteral("select count(*) from CLIENTES"),
                                db::RecordsetType::Snapshot);
    return rs->eof() ? 0 : rs->value(0).toLongLong();
}

QString PanelEngine::peopleIn(const QString& column) const {
    if (!scope_) return QString();
    return QStringLiteral(" and %1 in (select numero from temp.%2)").arg(column, scope_->table());
}

ChartData PanelEngine::compute(Chart chart) {
    switch (chart) {
        case Chart::Grupos:
            return groups();
        case Chart::Idades:
            return ages();
        case Chart::Aniversarios:
            return birthdaysPerMonth();
        case Chart::AniversariosDoMes:
            return birthdaysThisMonth();
        case Chart::Cadastros:
            return perYear(chart, QStringLiteral("dtcadastro"));
        case Chart::Adesoes:
            return perYear(chart, QStringLiteral("dtadesao"));
        case Chart::Cidades:
            return topPlaces(chart, QStringLiteral("cidade"));
        case Chart::Estados:
            return topPlaces(chart, QStringLiteral("estado"));
        case Chart::Ocorrencias:
            return occurrences();
    }
    return {};
}

// Each person once per group, however many times an old file links them to it; links to a
// group that no longer exists are not counted. Over the whole registry each group's people are
// read apart in the order of the panel's index on the links, so telling a repeated link needs
// only the previous one (a distinct over the whole table keeps every person it has seen).
ChartData PanelEngine::groups() {
    ChartData c;
    c.chart = Chart::Grupos;
    c.title = QStringLiteral("Pessoas por grupo");
    c.categoryTitle = QStringLiteral("Grupo");
    c.valueTitle = QStringLiteral("Pessoas");
    c.series << c.valueTitle;
    QList<std::tuple<int, QString, qint64>> groups;  // in the registry's name order
    if (!scope_) {
        eachRow(db_,
                QStringLiteral("select g.numero, g.nome, (select count(*) from (select distinct "
                               "numero_cliente from CLIENTES_GRUPOS where "
                               "numero_grupo=g.numero)) from GRUPOS g order by g.nome"),
                [&](const db::Statement& rs) {
                    groups.append(
                        {rs.value(0).toInt(), rs.value(1).toString(), rs.value(2).toLongLong()});
                });
    } else {
        QHash<int, qint64> counts;
        eachRow(db_,
                QStringLiteral("select numero_grupo, count(distinct numero_cliente) from "
                               "CLIENTES_GRUPOS where 1=1%1 group by numero_grupo")
                    .arg(peopleIn(QStringLiteral("numero_cliente"))),
                [&](const db::Statement& rs) {
                    counts[rs.value(0).toInt()] += rs.value(1).toLongLong();
                });
        eachRow(db_, QStringLiteral("select numero, nome from GRUPOS order by nome"),
                [&](const db::Statement& rs) {
                    const int number = rs.value(0).toInt();
                    groups.append({number, rs.value(1).toString(), counts.value(number)});
                });
    }
    QSet<int> seen;  // a number given to two groups counts under the first name only
    for (const auto& [number, name, n] : groups) {
        if (seen.contains(number)) continue;
        seen.insert(number);
        if (n == 0) continue;
        c.categories << name;
        c.points << Point{name, c.valueTitle, n,
                          QStringLiteral("numero in (select numero_cliente from CLIENTES_GRUPOS "
                                         "where numero_grupo=%1)")
                              .arg(number)};
    }
    return c;
}

// The people per birth date, with the men and the women among them: one pass in the order of
// the panel's index on birth date and sex serves the pyramid, the months and this month's days.
// The sex compares as the registry compares text ("m" is "M"), as the bars' conditions do.
const QList<PanelEngine::BirthDay>& PanelEngine::births() {
    if (births_) return *births_;
    QList<BirthDay> rows;
    eachRow(db_,
            QStringLiteral("select dtnascimento, sexo, count(*) from %1 where dtnascimento is not "
                           "null group by dtnascimento, sexo")
                .arg(people()),
            [&](const db::Statement& rs) {
                const QDate d = dateOf(rs.value(0));
                if (!d.isValid()) return;
                // The rows of one day come together (a date written with a time of day too).
                if (rows.isEmpty() || rows.last().date != d) rows.append({d});
                BirthDay& b = rows.last();
                const qint64 n = rs.value(2).toLongLong();
                const QString sex = rs.value(1).toString().toUpper();
                b.all += n;
                if (sex == QLatin1String("M"))
                    b.men += n;
                else if (sex == QLatin1String("F"))
                    b.women += n;
            });
    births_ = std::move(rows);
    return *births_;
}

// Ages as ranges of birth dates, so each bar's people are a range again. The age a is reached
// on the a-th birthday: born on or before today a years ago. A date with a time of day on the
// last day still counts.
ChartData PanelEngine::ages() {
    ChartData c;
    c.chart = Chart::Idades;
    c.title = QStringLiteral("Pirâmide de idades");
    c.categoryTitle = QStringLiteral("Idade");
    c.valueTitle = QStringLiteral("Pessoas");
    c.series << kMale << kFemale;
    // Band k holds birth dates from starts[k] (inclusive) to starts[k-1] (exclusive).
    QList<QDate> starts;
    for (int k = 0; k < kBands; ++k) starts << today_.addYears(-10 * (k + 1)).addDays(1);
    const QDate tomorrow = today_.addDays(1);
    for (int k = kBands - 1; k >= 0; --k) c.categories << bandName(k);
    qint64 counts[kBands][3] = {};  // men, women, neither
    for (const BirthDay& b : births()) {
        if (b.date >= tomorrow) continue;  // no age yet
        int band = kBands - 1;
        for (int k = 0; k < kBands - 1; ++k)
            if (b.date >= starts[k]) {
                band = k;
                break;
            }
        counts[band][0] += b.men;
        counts[band][1] += b.women;
        counts[band][2] += b.all - b.men - b.women;
    }
    bool unknown = false;
    for (int k = 0; k < kBands; ++k) unknown = unknown || counts[k][2] > 0;
    if (unknown) c.series << kUnknownSex;
    for (int k = kBands - 1; k >= 0; --k) {
        QString range = QStringLiteral("dtnascimento >= %1").arg(jetDate(starts[k]));
        range += QStringLiteral(" and dtnascimento < %1")
                     .arg(jetDate(k == 0 ? tomorrow : starts[k - 1]));
        if (k == kBands - 1)
            range = QStringLiteral("dtnascimento < %1").arg(jetDate(starts[k - 1]));
        for (int s = 0; s < c.series.size(); ++s) {
            const qint64 n = counts[k][s];
            if (n == 0) continue;
            const QString sex = s == 0 ? QStringLiteral("sexo='M'")
                                : s == 1
                                    ? QStringLiteral("sexo='F'")
                                    : QStringLiteral("(sexo is null or sexo not in ('M','F'))");
            c.points << Point{bandName(k), c.series[s], n, range + QStringLiteral(" and ") + sex};
        }
    }
    return c;
}

ChartData PanelEngine::birthdaysPerMonth() {
    ChartData c;
    c.chart = Chart::Aniversarios;
    c.title = QStringLiteral("Aniversários por mês");
    c.categoryTitle = QStringLiteral("Mês");
    c.valueTitle = QStringLiteral("Pessoas");
    c.series << c.valueTitle;
    for (int m = 1; m <= 12; ++m) c.categories << monthName(m);
    QList<qint64> counts(13, 0);
    for (const BirthDay& b : births()) counts[b.date.month()] += b.all;
    for (int m = 1; m <= 12; ++m)
        if (counts[m])
            c.points << Point{monthName(m), c.valueTitle, counts[m],
                              QStringLiteral("month(dtnascimento)=%1").arg(m)};
    return c;
}

ChartData PanelEngine::birthdaysThisMonth() {
    ChartData c;
    c.chart = Chart::AniversariosDoMes;
    const int month = today_.month();
    c.title = QStringLiteral("Aniversários de %1, por dia").arg(monthWord(month));
    c.categoryTitle = QStringLiteral("Dia");
    c.valueTitle = QStringLiteral("Pessoas");
    c.series << c.valueTitle;
    // Every day a birthday of this month can fall on (29 February included).
    const int days = QDate(2000, month, 1).daysInMonth();
    for (int d = 1; d <= days; ++d) c.categories << QString::number(d);
    QList<qint64> counts(32, 0);
    for (const BirthDay& b : births())
        if (b.date.month() == month) counts[b.date.day()] += b.all;
    for (int d = 1; d <= days; ++d)
        if (counts[d])
            c.points << Point{QString::number(d), c.valueTitle, counts[d],
                              QStringLiteral("month(dtnascimento)=%1 and day(dtnascimento)=%2")
                                  .arg(month)
                                  .arg(d)};
    return c;
}

QString BirthdayList::dayCondition(int day) const {
    return QStringLiteral("month(dtnascimento)=%1 and day(dtnascimento)=%2").arg(month).arg(day);
}

// The names are read for the first days of the month only, as many as fill the list: each year's
// part of those days is a range of the panel's index on birth dates, so a large registry reads
// those people's rows and no others.
BirthdayList PanelEngine::birthdayList(int limit) {
    BirthdayList list;
    list.month = today_.month();
    QList<qint64> perDay(32, 0);
    QList<int> years;  // those with someone born in this month
    for (const BirthDay& b : births()) {
        if (b.date.month() != list.month) continue;
        perDay[b.date.day()] += b.all;
        list.total += b.all;
        if (!years.contains(b.date.year())) years << b.date.year();
    }
    if (list.total == 0 || limit <= 0) return list;
    int last = 1;
    for (qint64 sum = 0; last <= 31; ++last) {
        sum += perDay[last];
        if (sum >= limit) break;
    }
    last = std::min(last, 31);
    // Each year's part of those days, as two bound dates (a registry with birth years
    // mistyped all over is read by the day of the month instead).
    QStringList ranges;
    QList<QVariant> values;
    if (years.size() <= 400) {
        for (int y : years) {
            const QDate from(y, list.month, 1);
            const QDate to =
                last >= from.daysInMonth() ? from.addMonths(1) : QDate(y, list.month, last + 1);
            ranges << QStringLiteral("(dtnascimento >= ?%1 and dtnascimento < ?%2)")
                          .arg(values.size() + 1)
                          .arg(values.size() + 2);
            values << from << to;
        }
    } else {
        ranges << QStringLiteral("month(dtnascimento)=?1 and day(dtnascimento)<=?2");
        values << list.month << last;
    }
    eachRow(db_,
            QStringLiteral("select numero, nome, dtnascimento from CLIENTES where (%1)%2 order by "
                           "day(dtnascimento), nome")
                .arg(ranges.join(QStringLiteral(" or ")), peopleIn(QStringLiteral("numero"))),
            values, [&](const db::Statement& rs) {
                if (list.people.size() >= limit) return;
                const qint64 number = rs.value(0).toLongLong();
                list.people << Birthday{dateOf(rs.value(2)).day(), number, rs.value(1).toString(),
                                        QStringLiteral("numero=%1").arg(number)};
            });
    return list;
}

// Over the whole registry each year is a range of the panel's index on the column, counted
// without reading a value (the first and the last date bound the years); within a selection, per
// date of its copy, folded into years here.
ChartData PanelEngine::perYear(Chart chart, const QString& column) {
    ChartData c;
    c.chart = chart;
    c.title = chart == Chart::Cadastros ? QStringLiteral("Pessoas cadastradas por ano")
                                        : QStringLiteral("Adesões por ano");
    c.categoryTitle = QStringLiteral("Ano");
    c.valueTitle = QStringLiteral("Pessoas");
    c.series << c.valueTitle;
    QMap<int, qint64> years;  // in year order, whatever order the rows come in
    auto perDate = [&](const QString& from) {
        eachRow(db_,
                QStringLiteral("select %1, count(*) from %2 where %1 is not null group by %1")
                    .arg(column, from),
                [&](const db::Statement& rs) {
                    const QDate d = dateOf(rs.value(0));
                    if (d.isValid()) years[d.year()] += rs.value(1).toLongLong();
                });
    };
    if (scope_) {
        perDate(people());
    } else {
        QDate first, last;
        eachRow(db_,
                QStringLiteral("select (select min(%1) from CLIENTES), (select max(%1) from "
                               "CLIENTES)")
                    .arg(column),
                [&](const db::Statement& rs) {
                    first = dateOf(rs.value(0));
                    last = dateOf(rs.value(1));
                });
        // A mistyped year far away would make a range for every year between: the few dates
        // are then simply grouped.
        if (first.isValid() && last.isValid() && last.year() - first.year() < 200) {
            QStringList parts;
            QList<QVariant> values;
            for (int y = first.year(); y <= last.year(); ++y) {
                parts << QStringLiteral(
                             "select %1, count(*) from CLIENTES where %2 >= ?%3 and "
                             "%2 < ?%4")
                             .arg(y)
                             .arg(column)
                             .arg(values.size() + 1)
                             .arg(values.size() + 2);
                values << QDate(y, 1, 1) << QDate(y + 1, 1, 1);
            }
            eachRow(db_, parts.join(QStringLiteral(" union all ")), values,
                    [&](const db::Statement& rs) {
                        if (const qint64 n = rs.integer(1)) years[int(rs.integer(0))] += n;
                    });
        } else if (first.isValid()) {
            perDate(QStringLiteral("CLIENTES"));
        }
    }
    for (auto it = years.cbegin(); it != years.cend(); ++it) {
        const int year = it.key();
        const qint64 n = it.value();
        const QString label = QString::number(year);
        c.categories << label;
        c.points << Point{
            label, c.valueTitle, n,
            QStringLiteral("%1 >= %2 and %1 < %3")
                .arg(column, jetDate(QDate(year, 1, 1)), jetDate(QDate(year + 1, 1, 1)))};
    }
    return c;
}

// Places compare as the registry compares text (case aside), so "São Paulo" and "SÃO PAULO"
// are one city, and the condition finds both.
ChartData PanelEngine::topPlaces(Chart chart, const QString& column) {
    ChartData c;
    c.chart = chart;
    c.title = chart == Chart::Cidades
                  ? QStringLiteral("As %1 cidades com mais pessoas").arg(kTopPlaces)
                  : QStringLiteral("Os %1 estados com mais pessoas").arg(kTopPlaces);
    c.categoryTitle = chart == Chart::Cidades ? QStringLiteral("Cidade") : QStringLiteral("Estado");
    c.valueTitle = QStringLiteral("Pessoas");
    c.series << c.valueTitle;
    struct Place {
        QString name;
        qint64 n;
    };
    QList<Place> places;
    eachRow(db_,
            // A file's copy of a selection has no collation of its own: the registry's is named
            // (the server's copy keeps the column's). The empty place is left out here rather
            // than by comparing every row with it.
            QStringLiteral("select %1, count(*) from %2 where %1 is not null group by %1%3")
                .arg(column, people(),
                     scope_ && !db_.address().isServer() ? QStringLiteral(" collate TELMORA_PT")
                                                         : QString()),
            [&](const db::Statement& rs) {
                const QString name = rs.value(0).toString();
                if (!name.isEmpty()) places.append({name, rs.value(1).toLongLong()});
            });
    // Most people first; a tie in name order, so the same registry always shows the same 15.
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        if (a.n != b.n) return a.n > b.n;
        return a.name < b.name;
    });
    if (places.size() > kTopPlaces) places.resize(kTopPlaces);
    for (const Place& p : places) {
        c.categories << p.name;
        c.points << Point{p.name, c.valueTitle, p.n,
                          QStringLiteral("%1=%2").arg(column, db::sqlText(p.name))};
    }
    return c;
}

// The 24 months ending with this one; a point is the people with such an occurrence then.
ChartData PanelEngine::occurrences() {
    ChartData c;
    c.chart = Chart::Ocorrencias;
    c.title = QStringLiteral("Ocorrências por tipo e mês (últimos dois anos)");
    c.categoryTitle = QStringLiteral("Mês");
    c.valueTitle = QStringLiteral("Ocorrências");
    const QDate first = QDate(today_.year(), today_.month(), 1).addMonths(1 - kOccurrenceMonths);
    const QDate end = QDate(today_.year(), today_.month(), 1).addMonths(1);
    for (int i = 0; i < kOccurrenceMonths; ++i) {
        const QDate m = first.addMonths(i);
        c.categories << QStringLiteral("%1/%2").arg(monthName(m.month())).arg(m.year());
    }
    QHash<int, QString> typeNames;
    QList<int> typeOrder;
    eachRow(db_,
            QStringLiteral("select numero_tipo, descricao_tipo from TIPO_OCORRENCIA order by "
                           "numero_tipo"),
            [&](const db::Statement& rs) {
                const int t = rs.value(0).toInt();
                if (typeNames.contains(t)) return;
                typeNames.insert(t, rs.value(1).toString());
                typeOrder << t;
            });
    struct Cell {
        int type, index;
        qint64 n;
    };
    QList<Cell> cells;
    QList<int> typesSeen;
    eachRow(db_,
            QStringLiteral("select tipo_ocorrencia, year(data_ocorrencia), month(data_ocorrencia), "
                           "count(*) from OCORRENCIAS where data_ocorrencia >= ?1 and "
                           "data_ocorrencia < ?2%1 group by tipo_ocorrencia, "
                           "year(data_ocorrencia), month(data_ocorrencia)")
                .arg(peopleIn(QStringLiteral("numero_cliente"))),
            {first, end}, [&](const db::Statement& rs) {
                const int type = rs.value(0).toInt();
                const int index =
                    (rs.value(1).toInt() - first.year()) * 12 + rs.value(2).toInt() - first.month();
                if (index < 0 || index >= kOccurrenceMonths) return;
                cells.append({type, index, rs.value(3).toLongLong()});
                if (!typesSeen.contains(type)) typesSeen << type;
            });
    // The series in the types' order; a type no longer in the table keeps its number.
    QList<int> order;
    for (int t : typeOrder)
        if (typesSeen.contains(t)) order << t;
    for (int t : typesSeen)
        if (!order.contains(t)) order << t;
    auto typeName = [&](int t) {
        return typeNames.contains(t) ? typeNames.value(t) : QStringLiteral("Tipo %1").arg(t);
    };
    for (int t : order) c.series << typeName(t);
    std::sort(cells.begin(), cells.end(), [&](const Cell& a, const Cell& b) {
        if (a.index != b.index) return a.index < b.index;
        return order.indexOf(a.type) < order.indexOf(b.type);
    });
    for (const Cell& cell : cells) {
        const QDate m = first.addMonths(cell.index);
        c.points << Point{c.categories.at(cell.index), typeName(cell.type), cell.n,
                          QStringLiteral("numero in (select numero_cliente from OCORRENCIAS where "
                                         "tipo_ocorrencia=%1 and data_ocorrencia >= %2 and "
                                         "data_ocorrencia < %3)")
                              .arg(cell.type)
                              .arg(jetDate(m), jetDate(m.addMonths(1)))};
    }
    return c;
}

// Over the whole registry the statement stands on its own and a later requery finds the same
// people. Within a selection, the chosen people are kept in a temporary table of their own
// for as long as the connection lives, so the statement never depends on a scope that changes.
QString PanelEngine::selectionStatement(const Point& point) {
    if (!scope_)
        return QStringLiteral("select * from CLIENTES where %1 order by nome").arg(point.condition);
    static int chosen = 0;  // tables made on any connection of this program
    const QString table = QStringLiteral("telmora_painel%1").arg(++chosen);
    db_.execute(QStringLiteral("create temp table %1 (numero integer)").arg(table));
    db_.execute(QStringLiteral("insert into temp.%1 (numero) select numero from CLIENTES where "
                               "%2%3")
                    .arg(table, point.condition, peopleIn(QStringLiteral("numero"))));
    return QStringLiteral(
               "select * from CLIENTES where numero in (select numero from temp.%1) "
               "order by nome")
        .arg(table);
}

}  // namespace panel
