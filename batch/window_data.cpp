/*
 * Gives the batch window its small database reads and one write: occurrence types for a chooser,
 * people ordered by name (everyone, or one group), a range of a temporary number list appended to
 * a selection, and every person's sel mark reset to 'N'.
 */
#include "batch/window_data.h"

#include "batch/batch_engine.h"
#include "db/chunked.h"

namespace batch {

QList<db::ChooserItem> occurrenceTypesInUse(db::Database& db) {
    QList<db::ChooserItem> out;
    auto rs =
        db.openRecordset(QStringLiteral("select * from TIPO_OCORRENCIA where situacao <> 'd'"),
                         db::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) {
        const QVariant text = rs->value(QStringLiteral("descricao_tipo"));
        // Only a null description is skipped; an empty text is still listed.
        if (text.isNull()) continue;
        out << db::ChooserItem{text.toString(), rs->value(QStringLiteral("numero_tipo")).toInt()};
    }
    return out;
}

std::unique_ptr<db::Recordset> everybodyByName(db::Database& db) {
    return db.openRecordset(QStringLiteral("select nome,numero from CLIENTES order by nome"),
                            db::RecordsetType::Dynaset);
}

std::unique_ptr<db::Recordset> groupByName(db::Database& db, int group) {
    return db.openRecordset(
        QStringLiteral("select DISTINCTROW nome,numero from CLIENTES inner join "
                       "CLIENTES_GRUPOS on CLIENTES.numero = CLIENTES_GRUPOS.numero_cliente "
                       "where numero_grupo=") +
            QString::number(group) + QStringLiteral("  order by nome"),
        db::RecordsetType::Dynaset);
}

void appendListed(TempNumbers& chosen, const db::NumberList& listed, qint64 top, qint64 bottom) {
    // Both ends are inclusive on ordem, so top 5 and bottom 7 append three numbers; a top past
    // bottom appends none.
    chosen.appendSelect(
        QStringLiteral(
            "select numero from temp.%1 where ordem >= %2 and ordem <= %3 order by ordem")
            .arg(listed.table())
            .arg(top)
            .arg(bottom));
}

void unmarkEveryone(db::Database& db) {
    db::Transaction tx(db);
    db.execute(QStringLiteral("update CLIENTES set sel = 'N'"));
    tx.commit();
}

}  // namespace batch
