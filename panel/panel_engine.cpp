#include "panel/panel_engine.h"

#include <QHash>
#include <QMap>
#include <algorithm>

#include "db/dialect.h"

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

QString bandName(int band) {
    if (band >= kBands - 1) return QStringLiteral("%1 ou mais").arg(10 * (kBands - 1));
    return QStringLiteral("%1 a %2").arg(10 * band).arg(10 * band + 9);
}

// Every row of a grouped statement, read whole.
template <typename F>
void eachRow(db::Database& db, const QString& sql, F&& row) {
    auto rs = db.openRecordset(sql, db::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) row(*rs);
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

PanelEngine::~PanelEngine() = default;

void PanelEngine::setScope(const db::Recordset* selection) {
    scope_.reset();
    if (selection) scope_ = std::make_unique<db::NumberList>(db_, *selection);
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

// Each person once per group, however many times an old file links them to it, read in the
// order of the panel's index on the links (the server then streams its groups). Groups in the
// registry's name order; links to a group that no longer exists are not counted.
ChartData PanelEngine::groups() {
    ChartData c;
    c.chart = Chart::Grupos;
    c.title = QStringLiteral("Pessoas por grupo");
    c.categoryTitle = QStringLiteral("Grupo");
    c.valueTitle = QStringLiteral("Pessoas");
    c.series << c.valueTitle;
    QList<QPair<int, QString>> groups;
    eachRow(db_, QStringLiteral("select numero, nome from GRUPOS order by nome"),
            [&](db::Recordset& rs) {
                groups.append({rs.value(0).toInt(), rs.value(1).toString()});
            });
    QHash<int, qint64> counts;
    eachRow(db_,
            QStringLiteral("select numero_grupo, count(distinct numero_cliente) from "
                           "CLIENTES_GRUPOS where 1=1%1 group by numero_grupo")
                .arg(peopleIn(QStringLiteral("numero_cliente"))),
            [&](db::Recordset& rs) { counts[rs.value(0).toInt()] += rs.value(1).toLongLong(); });
    for (const auto& [number, name] : groups) {
        if (!counts.contains(number)) continue;
        c.categories << name;
        c.points << Point{name, c.valueTitle, counts.take(number),
                          QStringLiteral("numero in (select numero_cliente from CLIENTES_GRUPOS "
                                         "where numero_grupo=%1)")
                              .arg(number)};
    }
    return c;
}

// Ages as ranges of birth dates, so the statement compares dates (no arithmetic per row) and
// each bar's people are a range again. The age a is reached on the a-th birthday: born on or
// before today a years ago. A date with a time of day on the last day still counts.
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
    // The engine counts people per birth date and sex in the order of the panel's index on
    // them (no sorting, no function per row); the dates fall into their bands here.
    const QString sql = QStringLiteral(
                            "select dtnascimento, sexo, count(*) from CLIENTES where "
                            "dtnascimento is not null%1 group by dtnascimento, sexo")
                            .arg(peopleIn(QStringLiteral("numero")));
    for (int k = kBands - 1; k >= 0; --k) c.categories << bandName(k);
    QHash<QString, qint64> counts;  // "band|series"
    bool unknown = false;
    eachRow(db_, sql, [&](db::Recordset& rs) {
        const QDate born = rs.value(0).toDateTime().date();
        if (!born.isValid() || born >= tomorrow) return;  // no age yet
        int band = kBands - 1;
        for (int k = 0; k < kBands - 1; ++k)
            if (born >= starts[k]) {
                band = k;
                break;
            }
        const QString sex = rs.value(1).toString().trimmed().toUpper();
        const QString series = sex == QLatin1String("M")   ? kMale
                               : sex == QLatin1String("F") ? kFemale
                                                           : kUnknownSex;
        if (series == kUnknownSex) unknown = true;
        counts[QString::number(band) + QLatin1Char('|') + series] += rs.value(2).toLongLong();
    });
    if (unknown) c.series << kUnknownSex;
    for (int k = kBands - 1; k >= 0; --k) {
        QString range = QStringLiteral("dtnascimento >= %1").arg(jetDate(starts[k]));
        range += QStringLiteral(" and dtnascimento < %1")
                     .arg(jetDate(k == 0 ? tomorrow : starts[k - 1]));
        if (k == kBands - 1)
            range = QStringLiteral("dtnascimento < %1").arg(jetDate(starts[k - 1]));
        for (const QString& s : c.series) {
            const qint64 n = counts.value(QString::number(k) + QLatin1Char('|') + s);
            if (n == 0) continue;
            QString sex;
            if (s == kMale)
                sex = QStringLiteral("sexo='M'");
            else if (s == kFemale)
                sex = QStringLiteral("sexo='F'");
            else
                sex = QStringLiteral("(sexo is null or sexo not in ('M','F'))");
            c.points << Point{bandName(k), s, n, range + QStringLiteral(" and ") + sex};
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
    eachRow(db_,
            // Per birth date in the index's order, folded into months here.
            QStringLiteral("select dtnascimento, count(*) from CLIENTES where dtnascimento is "
                           "not null%1 group by dtnascimento")
                .arg(peopleIn(QStringLiteral("numero"))),
            [&](db::Recordset& rs) {
                const QDate d = rs.value(0).toDateTime().date();
                if (d.isValid()) counts[d.month()] += rs.value(1).toLongLong();
            });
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
    c.title =
        QStringLiteral("Aniversários de %1, por dia")
            .arg(QStringList{
                QStringLiteral("janeiro"), QStringLiteral("fevereiro"), QStringLiteral("março"),
                QStringLiteral("abril"), QStringLiteral("maio"), QStringLiteral("junho"),
                QStringLiteral("julho"), QStringLiteral("agosto"), QStringLiteral("setembro"),
                QStringLiteral("outubro"), QStringLiteral("novembro"), QStringLiteral("dezembro")}
                     .at(month - 1));
    c.categoryTitle = QStringLiteral("Dia");
    c.valueTitle = QStringLiteral("Pessoas");
    c.series << c.valueTitle;
    // Every day a birthday of this month can fall on (29 February included).
    const int days = QDate(2000, month, 1).daysInMonth();
    for (int d = 1; d <= days; ++d) c.categories << QString::number(d);
    QList<qint64> counts(32, 0);
    eachRow(db_,
            QStringLiteral("select day(dtnascimento), count(*) from CLIENTES where "
                           "month(dtnascimento)=%1%2 group by day(dtnascimento)")
                .arg(month)
                .arg(peopleIn(QStringLiteral("numero"))),
            [&](db::Recordset& rs) {
                const int d = rs.value(0).toInt();
                if (d >= 1 && d <= 31) counts[d] = rs.value(1).toLongLong();
            });
    for (int d = 1; d <= days; ++d)
        if (counts[d])
            c.points << Point{QString::number(d), c.valueTitle, counts[d],
                              QStringLiteral("month(dtnascimento)=%1 and day(dtnascimento)=%2")
                                  .arg(month)
                                  .arg(d)};
    return c;
}

ChartData PanelEngine::perYear(Chart chart, const QString& column) {
    ChartData c;
    c.chart = chart;
    c.title = chart == Chart::Cadastros ? QStringLiteral("Pessoas cadastradas por ano")
                                        : QStringLiteral("Adesões por ano");
    c.categoryTitle = QStringLiteral("Ano");
    c.valueTitle = QStringLiteral("Pessoas");
    c.series << c.valueTitle;
    QMap<int, qint64> years;  // in year order, whatever order the rows come in
    eachRow(db_,
            // Per date in the order of the panel's index on the column, folded into years here.
            QStringLiteral("select %1, count(*) from CLIENTES where %1 is not null%2 group by %1")
                .arg(column, peopleIn(QStringLiteral("numero"))),
            [&](db::Recordset& rs) {
                const QDate d = rs.value(0).toDateTime().date();
                if (d.isValid()) years[d.year()] += rs.value(1).toLongLong();
            });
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
            QStringLiteral("select %1, count(*) from CLIENTES where %1 is not null and %1<>''%2 "
                           "group by %1")
                .arg(column, peopleIn(QStringLiteral("numero"))),
            [&](db::Recordset& rs) {
                places.append({rs.value(0).toString(), rs.value(1).toLongLong()});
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
            [&](db::Recordset& rs) {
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
                           "count(*) from OCORRENCIAS where data_ocorrencia >= %1 and "
                           "data_ocorrencia < %2%3 group by tipo_ocorrencia, "
                           "year(data_ocorrencia), month(data_ocorrencia)")
                .arg(jetDate(first), jetDate(end), peopleIn(QStringLiteral("numero_cliente"))),
            [&](db::Recordset& rs) {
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
