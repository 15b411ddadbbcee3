/*
 * Checks and saves the parts of the settings window that live in the database: the row of
 * PARAMETROS, the start-up password and the list of groups. checkParametros and saveParametros
 * both walk the same column list from columnsOf, so every text column that is saved is also the
 * one whose length is checked. The check returns a message and writes nothing, so it has to run
 * before the save for the limits to count.
 */
#include "shell/parametros.h"

#include "db/engine.h"
#include "db/recordset.h"
#include "startup/password.h"

namespace shell {

namespace {

// The text columns in a fixed order: campo1 to campo12, then cidade, estado and pais.
// campos.value(i) yields an empty string when the row holds fewer than twelve titles, so a short
// list saves empty fields.
QList<std::pair<QString, QString>> columnsOf(const ParametrosRow& row) {
    QList<std::pair<QString, QString>> out;
    for (int i = 0; i < 12; ++i)
        out.append({QStringLiteral("campo%1").arg(i + 1), row.campos.value(i)});
    out.append({QStringLiteral("cidade"), row.cidade});
    out.append({QStringLiteral("estado"), row.estado});
    out.append({QStringLiteral("pais"), row.pais});
    return out;
}

// Turns a column name into the word the message shows, e.g. "campo7" gives "Campo7". Any column
// not matched earlier falls through to "País".
QString caption(const QString& column) {
    if (column.startsWith(QLatin1String("campo"))) return QStringLiteral("Campo") + column.mid(5);
    if (column == QLatin1String("cidade")) return QStringLiteral("Cidade");
    if (column == QLatin1String("estado")) return QStringLiteral("Estado");
    return QStringLiteral("País");
}

}  // namespace

QString checkParametros(db::Database& db, const ParametrosRow& row) {
    const db::TableDef def = db.tableDef(QStringLiteral("PARAMETROS"));
    for (const auto& [column, value] : columnsOf(row)) {
        const int i = def.fieldIndex(column);
        // A column the table lacks is skipped, and a size of 0 or less sets no limit. With size 30
        // and a 35-character city, the message reads "O texto de Cidade tem 35 caracteres; o
        // máximo é 30." The first column that is too long decides the message.
        if (i < 0) continue;
        const int size = def.fields[i].size;
        if (size > 0 && value.size() > size)
            return QStringLiteral("O texto de %1 tem %2 caracteres; o máximo é %3.")
                .arg(caption(column))
                .arg(value.size())
                .arg(size);
    }
    return {};
}

void saveParametros(db::Database& db, const ParametrosRow& row) {
    db::Transaction tx(db);
    auto rs = db.openRecordset(QStringLiteral("PARAMETROS"), db::RecordsetType::Dynaset);
    // When eof and bof are both true the table has no row, so one is added. Otherwise the current
    // row, the first one opened, is edited in place.
    if (rs->eof() && rs->bof())
        rs->addNew();
    else
        rs->edit();
    for (const auto& [column, value] : columnsOf(row)) rs->setValue(column, value);
    rs->setValue(QStringLiteral("grupo"), row.grupo);
    rs->setValue(QStringLiteral("tipo_ocorrencia"), row.tipoOcorrencia);
    rs->update();
    tx.commit();
}

QString checkStartupPassword(const QString& password) {
    const QString message =
        QStringLiteral("A senha deve ter de 1 a %1 caracteres, sem espaços no início ou no fim.")
            .arg(theme::kPasswordMaxLength);
    if (password.isEmpty() || password.trimmed() != password ||
        password.size() > theme::kPasswordMaxLength)
        return message;
    // Stored scrambled, it must read back exactly or nobody could start the program again.
    if (theme::Codifica_Senha(theme::Codifica_Senha(password, 1), 2) != password) return message;
    return {};
}

QList<db::ChooserItem> everyGroupByName(db::Database& db) {
    QList<db::ChooserItem> out;
    // The groups come sorted by name, and each item pairs a group's name with its number.
    auto rs = db.openRecordset(QStringLiteral("select * from grupos order by nome"),
                               db::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext())
        out << db::ChooserItem{rs->value(QStringLiteral("nome")).toString(),
                               rs->value(QStringLiteral("numero")).toInt()};
    return out;
}

}  // namespace shell
