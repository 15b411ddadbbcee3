// The history's engine over the database's journal.
#include "history/history_engine.h"

#include "db/statement.h"
#include "history/kept_photos.h"

namespace history {

// Any code other than "I" and "D", "U" included, is shown as an alteration.
QString actionCaption(const QString& action) {
    if (action == QLatin1String("I")) return QStringLiteral("inclusão");
    if (action == QLatin1String("D")) return QStringLiteral("exclusão");
    return QStringLiteral("alteração");
}

QString tableCaption(const QString& table) {
    // The photos table is compared exactly, the others ignoring case. Any other table, CLIENTES
    // included, is shown as "cadastro".
    if (table == db::journal::kPhotos) return QStringLiteral("foto");
    if (table.compare(QLatin1String("CLIENTES_GRUPOS"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("grupo");
    if (table.compare(QLatin1String("OCORRENCIAS"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("ocorrência");
    return QStringLiteral("cadastro");
}

QString stateCaption(const db::journal::OperationRow& op) {
    // "Undone by" wins over "undoes". An operation that is neither shows an empty state.
    if (op.undoneBy > 0) return QStringLiteral("desfeita pela operação %1").arg(op.undoneBy);
    if (op.undoes > 0) return QStringLiteral("desfaz a operação %1").arg(op.undoes);
    return {};
}

bool HistoryEngine::available() const {
    return db::journal::enabled(db_);
}

QList<db::journal::ChangeRow> HistoryEngine::personChanges(qint64 numero) const {
    return db::journal::personChanges(db_, numero);
}

QList<db::journal::OperationRow> HistoryEngine::lastOperations(int limit) const {
    return db::journal::operations(db_, limit);
}

// One prepared statement serves every number: reset, bind, read. A number with no row gets an
// empty name. With no conflicts, no statement is prepared at all.
QList<PersonName> HistoryEngine::conflicts(qint64 operation) const {
    QList<PersonName> list;
    const QList<qint64> numbers = db::journal::conflicts(db_, operation);
    if (numbers.isEmpty()) return list;
    db::Statement name(db_, QStringLiteral("select nome from CLIENTES where numero=?1"));
    for (qint64 n : numbers) {
        name.reset();
        name.bind(1, n);
        list << PersonName{n, name.next() ? name.text(0) : QString()};
    }
    return list;
}

bool HistoryEngine::restorable(const db::journal::ChangeRow& change) {
    // id > 0, action "U", a named field, and a table other than the photos must all hold.
    return change.id > 0 && change.action == QLatin1String("U") && !change.field.isEmpty() &&
           change.table != db::journal::kPhotos;
}

qint64 HistoryEngine::restoreField(const db::journal::ChangeRow& change) {
    // The rule is checked again here, so a caller that skips the button's test still gets a
    // db::Error and not a restoration.
    if (!restorable(change))
        throw db::Error(QStringLiteral("Só o valor anterior de um campo pode ser restaurado."));
    return db::journal::restoreField(db_, change.id);
}

db::journal::UndoResult HistoryEngine::undo(qint64 operation, bool conflictsToo,
                                            db::WorkObserver* observer) {
    // With no observer, both functions are left empty and handed on as they are.
    std::function<void(qint64, qint64)> progress;
    std::function<bool()> cancelled;
    if (observer) {
        progress = [observer](qint64 done, qint64 total) { observer->progress(done, total); };
        cancelled = [observer] { return observer->cancelRequested(); };
    }
    return db::journal::undo(db_, operation, progress, cancelled, conflictsToo);
}

int HistoryEngine::restorePhotos(qint64 operation, const QString& imagesFolder) {
    // Hands over the images folder before the operation, the order history::restorePhotos takes
    // them.
    return history::restorePhotos(db_, imagesFolder, operation);
}

}  // namespace history
