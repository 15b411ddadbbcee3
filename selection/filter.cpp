/*
 * Turns the filter window's criteria into a selection statement and keeps named filters as
 * fixed-position text rows. checkDates and clearRefusedDates share rangeValid, which lets a range
 * through only when both ends are blank or both are valid dates. buildFilterStatement builds four
 * criteria groups (marks, groups, person, occurrences), picks the joins they need, appends the
 * groups with appendCriterion and then adds the order keys. encodeSavedFilter and
 * decodeSavedFilter use the same character positions; saveFilter, savedFilterText and
 * savedFilterNames read and write those texts in CONSTANTES.
 */
#include "selection/filter.h"

#include "db/dialect.h"
#include "db/engine.h"
#include "db/recordset.h"
#include "ground/text_rules/text_rules.h"

namespace selection {

namespace {

// A date counts as given unless it is kEmptyDate, blank, or only the mask's slashes; "  /  /    "
// trims to "/  /" and is not given.
bool given(const QString& shownDate) {
    return shownDate != kEmptyDate && !shownDate.trimmed().isEmpty() &&
           shownDate.trimmed() != QLatin1String("/  /");
}

// A date range: both empty, or both valid (the texts may be rewritten with four-digit years).
bool rangeValid(QString& first, QString& second) {
    // One end given and the other blank fails, as does either end invalid; Data_Valida sees the
    // second end only after the first has passed.
    if (!given(first) && !given(second)) return true;
    return given(first) && given(second) && text_rules::Data_Valida(first) &&
           text_rules::Data_Valida(second);
}

// Appends a criterion: " where " the first time, " and " afterwards.
void appendCriterion(QString& sql, const QString& criterion) {
    if (criterion.isEmpty()) return;
    // The test is a plain search of the text so far for "where": on "select * from CLIENTES",
    // sel='S' and then sexo ='F' give "select * from CLIENTES where sel='S' and sexo ='F'".
    sql +=
        sql.contains(QLatin1String("where")) ? QStringLiteral(" and ") : QStringLiteral(" where ");
    sql += criterion;
}

QString joined(const QString& a, const QString& b) {
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    return a + QStringLiteral(" and ") + b;
}

// Pads with spaces and then cuts, so the result is exactly width characters: "ab" at 4 gives "ab
// ", "abcdef" gives "abcd".
QString padded(QString text, int width) {
    if (text.size() < width) text += QString(width - text.size(), QLatin1Char(' '));
    return text.left(width);
}

QString digits(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

}  // namespace

QString checkDates(FilterCriteria& c) {
    if (!rangeValid(c.birth1, c.birth2)) return QStringLiteral("Data de nascimento incorreta.");
    if (!rangeValid(c.occurrence1, c.occurrence2))
        return QStringLiteral("Data de ocorrência incorreta.");
    return {};
}

// Unlike checkDates, both ranges are always checked, so two bad ranges are both emptied and both
// messages are returned, birth first.
QStringList clearRefusedDates(FilterCriteria& c) {
    QStringList cleared;
    if (!rangeValid(c.birth1, c.birth2)) {
        c.birth1 = c.birth2 = kEmptyDate;
        cleared << QStringLiteral("Data de nascimento incorreta.");
    }
    if (!rangeValid(c.occurrence1, c.occurrence2)) {
        c.occurrence1 = c.occurrence2 = kEmptyDate;
        cleared << QStringLiteral("Data de ocorrência incorreta.");
    }
    return cleared;
}

FilterStatement buildFilterStatement(const FilterCriteria& c, const QStringList& columns) {
    // M: marks.
    QString m;
    if (c.marks == 1) m = QStringLiteral("sel='S'");
    if (c.marks == 2) m = QStringLiteral("sel<>") + QStringLiteral("'S'");

    // G: groups, or W: nobody's groups.
    QString g;
    // noGroup overrides any selected groups; otherwise the groups are ORed in parentheses, so
    // {3,5} gives "( numero_grupo=3 or  numero_grupo=5)".
    if (c.noGroup) {
        g = QStringLiteral(" numero not in (select numero_cliente from CLIENTES_GRUPOS)");
    } else if (!c.groups.isEmpty()) {
        g = QStringLiteral("(") + QStringLiteral(" numero_grupo=") + QString::number(c.groups[0]);
        for (qsizetype i = 1; i < c.groups.size(); ++i)
            g += QStringLiteral(" or ") + QStringLiteral(" numero_grupo=") +
                 QString::number(c.groups[i]);
        g += QStringLiteral(")");
    }

    // S: sex and birth.
    QString sex;
    if (c.sex == 1 || c.sex == 2)
        sex = QStringLiteral("sexo ='") + (c.sex == 1 ? QStringLiteral("M") : QStringLiteral("F")) +
              QStringLiteral("'");
    QString birth;
    if (given(c.birth1) && given(c.birth2)) {
        // monthOnly compares months only: mid(3,2) of "15/03/1980" is "03", so both ends lose
        // their day and year.
        if (c.monthOnly)
            birth = QStringLiteral(" Month(dtNascimento) >= ") + c.birth1.mid(3, 2) +
                    QStringLiteral(" And Month(dtNascimento) <= ") + c.birth2.mid(3, 2);
        else
            birth = QStringLiteral(" dtnascimento >=#") + text_rules::Data_SQL(c.birth1) +
                    QStringLiteral("# and dtnascimento <=#") + text_rules::Data_SQL(c.birth2) +
                    QStringLiteral("# ");
    }
    const QString s = joined(sex, birth);

    // O: occurrences. The dates go only with "com" (the window disables them with "sem").
    QString type;
    // With "com" the type is matched on the joined occurrence rows; with "sem" a subquery excludes
    // the clients having any occurrence of that type, so no join is needed.
    if (c.occurrenceType > 0)
        type = c.withOccurrence
                   ? QStringLiteral(" tipo_ocorrencia = ") + QString::number(c.occurrenceType)
                   : QStringLiteral(
                         " numero not in (select numero_cliente from OCORRENCIAS where "
                         "tipo_ocorrencia=") +
                         QString::number(c.occurrenceType) + QStringLiteral(")");
    QString dates;
    const bool occurrenceRange = c.withOccurrence && given(c.occurrence1) && given(c.occurrence2);
    if (occurrenceRange)
        dates = QStringLiteral(" data_ocorrencia >=#") + text_rules::Data_SQL(c.occurrence1) +
                QStringLiteral("# and data_ocorrencia <=#") + text_rules::Data_SQL(c.occurrence2) +
                QStringLiteral("# ");
    const QString o = joined(type, dates);

    // The columns of the current selection but usuario, which the group links also have.
    QStringList kept;
    for (const QString& col : columns)
        if (col.compare(QLatin1String("usuario"), Qt::CaseInsensitive) != 0) kept << col;
    const QString list = kept.join(QLatin1Char(','));

    // The occurrence join is needed only when "com" brings a type or a full date range; the group
    // join when groups are selected or when ordering by group (option 7), even with no group
    // chosen. DISTINCTROW keeps one row per client even though a join repeats it; with no join the
    // statement reads every column of CLIENTES.
    const bool jo = c.withOccurrence && (c.occurrenceType > 0 || occurrenceRange);
    const bool jg = (!c.noGroup && !g.isEmpty()) || c.orderOption == 7;
    QString sql;
    if (jo && jg)
        sql = QStringLiteral("select DISTINCTROW ") + list +
              QStringLiteral(
                  " from ((CLIENTES inner join OCORRENCIAS on CLIENTES.numero = "
                  "OCORRENCIAS.numero_cliente) ") +
              QStringLiteral(
                  " inner join CLIENTES_GRUPOS on CLIENTES.numero = "
                  "CLIENTES_GRUPOS.numero_cliente)");
    else if (jg)
        sql = QStringLiteral("select DISTINCTROW ") + list +
              QStringLiteral(
                  " from CLIENTES inner join CLIENTES_GRUPOS on CLIENTES.numero = "
                  "CLIENTES_GRUPOS.numero_cliente");
    else if (jo)
        sql = QStringLiteral("select DISTINCTROW ") + list +
              QStringLiteral(
                  " from CLIENTES inner join OCORRENCIAS on CLIENTES.numero = "
                  "OCORRENCIAS.numero_cliente");
    else
        sql = QStringLiteral("select * from CLIENTES");

    appendCriterion(sql, m);
    appendCriterion(sql, g);
    appendCriterion(sql, s);
    appendCriterion(sql, o);

    // A second key without a first is used as the only key.
    const QString first = c.order1.isEmpty() ? c.order2 : c.order1;
    const QString second = c.order1.isEmpty() ? QString() : c.order2;
    if (!first.isEmpty()) sql += QStringLiteral(" order by ") + first;
    if (!second.isEmpty()) sql += QStringLiteral(" ,") + second;

    // The indicator follows the marks, groups and person criteria only; an occurrence criterion
    // alone does not turn it on.
    return {sql, !m.isEmpty() || !g.isEmpty() || !s.isEmpty()};
}

// Field after field, with no separators: marks, sex, two 10-character birth dates, the month flag,
// a 4-digit type, two 10-character occurrence dates, a 2-digit order option, a 3-digit group count
// and 4 digits per group; with groups {4,12} the text ends "0020004" followed by "0012", 60
// characters in all.
QString encodeSavedFilter(const FilterCriteria& c) {
    QString t;
    t += QString::number(c.marks);
    t += QString::number(c.sex);
    t += padded(c.birth1, 10);
    t += padded(c.birth2, 10);
    t += c.monthOnly ? QLatin1Char('1') : QLatin1Char('0');
    t += digits(c.occurrenceType, 4);
    t += padded(c.occurrence1, 10);
    t += padded(c.occurrence2, 10);
    t += digits(c.orderOption, 2);
    // The count written is the full number of groups, even when only the first kSavedGroupsMax
    // numbers follow it.
    t += digits(int(c.groups.size()), 3);
    for (qsizetype i = 0; i < c.groups.size() && i < kSavedGroupsMax; ++i)
        t += digits(c.groups[i], 4);
    return t;
}

bool decodeSavedFilter(const QString& t, FilterCriteria& c) {
    if (t.size() < 40) return false;
    // position is 1-based, as in the layout; a field that is not a number gives the fallback, so a
    // damaged marks or sex digit keeps the value already in c.
    auto number = [&](int position, int length, int fallback) {
        bool ok = false;
        const int v = t.mid(position - 1, length).trimmed().toInt(&ok);
        return ok ? v : fallback;
    };
    const int marks = number(1, 1, c.marks);
    if (marks >= 0 && marks <= 2) c.marks = marks;
    const int sex = number(2, 1, c.sex);
    if (sex >= 0 && sex <= 2) c.sex = sex;
    c.birth1 = t.mid(2, 10);
    c.birth2 = t.mid(12, 10);
    c.monthOnly = t.mid(22, 1) == QLatin1String("1");
    c.occurrenceType = number(24, 4, 0);
    // Padded because a text near the 40-character minimum ends inside these fields: at 40
    // characters mid(37,10) holds 3 characters and gets 7 spaces.
    c.occurrence1 = padded(t.mid(27, 10), 10);
    c.occurrence2 = padded(t.mid(37, 10), 10);
    const int option = number(48, 2, 0);
    c.orderOption = option >= 0 && option <= 7 ? option : 0;
    c.groups.clear();
    const int count = number(50, 3, 0);
    for (int i = 0; i <= count && i <= kSavedGroupsMax; ++i) {
        const QString field = t.mid(52 + 4 * i, 4);
        bool ok = false;
        const int group = field.toInt(&ok);
        // A field past the end of the text comes back shorter than 4 characters and is skipped, as
        // is one that is not a number; the list never grows beyond kSavedGroupsMax.
        if (field.size() == 4 && ok && c.groups.size() < kSavedGroupsMax) c.groups << group;
    }
    return true;
}

QStringList savedFilterNames(db::Database& db) {
    QStringList names;
    auto rs = db.openRecordset(QStringLiteral("select * from CONSTANTES where tipo_const=1"),
                               db::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext())
        names << text_rules::Texto_Campo(rs->value(QStringLiteral("nome_const")));
    return names;
}

namespace {
QString findStatement(const QString& name) {
    // The name is carried as a quoted literal, so an apostrophe in it is just a character.
    return QStringLiteral("select * from CONSTANTES where tipo_const=1 and nome_const=") +
           db::sqlText(name);
}
}  // namespace

std::optional<QString> savedFilterText(db::Database& db, const QString& name) {
    auto rs = db.openRecordset(findStatement(name), db::RecordsetType::Snapshot);
    if (rs->eof()) return std::nullopt;
    return text_rules::Texto_Campo(rs->value(QStringLiteral("descricao_const")));
}

bool saveFilter(db::Database& db, const QString& name, const QString& text) {
    // The lookup, the new number and the write run under one transaction, and commit is reached
    // only when every call before it has returned without throwing.
    db::Transaction tr(db);
    auto rs = db.openRecordset(findStatement(name), db::RecordsetType::Dynaset);
    const bool created = rs->eof();
    if (created) {
        int next = 1;
        auto mx = db.openRecordset(QStringLiteral("select max(numero_const) from CONSTANTES"),
                                   db::RecordsetType::Snapshot);
        // The next number is one past the highest numero_const of the whole table, whatever its
        // tipo_const: a highest of 41 gives 42, and an empty table (Null max) gives 1.
        if (!mx->eof() && !mx->value(0).isNull()) next = mx->value(0).toInt() + 1;
        rs->addNew();
        rs->setValue(QStringLiteral("tipo_const"), 1);
        rs->setValue(QStringLiteral("numero_const"), next);
        rs->setValue(QStringLiteral("nome_const"), name);
    } else {
        rs->edit();
    }
    rs->setValue(QStringLiteral("descricao_const"), text);
    rs->setValue(QStringLiteral("situacao_const"), QStringLiteral("A"));
    rs->update();
    rs.reset();
    tr.commit();
    // False for an overwrite; the window uses this to leave its name list unchanged.
    return created;
}

}  // namespace selection
