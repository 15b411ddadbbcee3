/*
 * Opens and closes the program's database and keeps what depends on it. A Connection holds one
 * Database handle, its address, the count of people, and callbacks that drop holders' record sets
 * before the handle closes. Abre_Banco checks the target and swaps in the new handle. It then
 * checks for missing tables, upgrades the collation, adds the derived CLIENTES columns, ensures
 * the internal indexes and counts the clientes. Any exception on that path resets the state and is
 * thrown on. Free helpers read the parametros row, build chooser lists from lookup tables, and
 * recompute a person's folded name and e-mail domain.
 */
#include "db/connection.h"

#include <QFileInfo>

#include "db/address.h"
#include "db/schema.h"
#include "ground/text_rules/text_rules.h"

namespace db {

namespace {
QString textOf(const QVariant& v) {
    // A null value becomes an empty string, so callers can simply test isEmpty().
    return v.isNull() ? QString() : v.toString();
}

QList<ChooserItem> choices(Database& db, const QString& sql, const char* textField,
                           const char* dataField) {
    QList<ChooserItem> out;
    auto rs = db.openRecordset(sql, RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) {
        const QVariant text = rs->value(QString::fromLatin1(textField));
        // Rows with a null text are left out. A null data value becomes 0 through toInt().
        if (text.isNull()) continue;
        out << ChooserItem{text.toString(), rs->value(QString::fromLatin1(dataField)).toInt()};
    }
    return out;
}

// The derived columns of one person: the folded name and the e-mail's domain.
void fillDerived(Recordset& rs) {
    // Expects rs positioned on a CLIENTES row. Both derived columns are written in one edit/update
    // pair.
    rs.edit();
    rs.setValue(QStringLiteral("nome_sem_acento"),
                text_rules::Remove_Acentos(textOf(rs.value(QStringLiteral("nome")))));
    rs.setValue(QStringLiteral("dominio"),
                text_rules::Dominio_Email(textOf(rs.value(QStringLiteral("email")))));
    rs.update();
}
}  // namespace

DbParameters loadParameters(Database& db) {
    DbParameters p;
    // The twelve slots are filled first, so both lists always hold 12 entries, even when
    // parametros has no row.
    for (int i = 0; i < 12; ++i) {
        p.labels << QString();
        p.labelIsSet << false;
    }
    auto rs = db.openRecordset(QStringLiteral("parametros"), RecordsetType::Snapshot);
    if (rs->eof()) return p;
    p.hasRow = true;
    for (int i = 0; i < 12; ++i) {
        const QVariant v = rs->value(QStringLiteral("campo%1").arg(i + 1));
        p.labels[i] = textOf(v);
        // labelIsSet tells a null label (campo1 maps to index 0) from one set to empty text.
        p.labelIsSet[i] = !v.isNull();
    }
    p.estado = textOf(rs->value(QStringLiteral("estado")));
    p.cidade = textOf(rs->value(QStringLiteral("cidade")));
    p.pais = textOf(rs->value(QStringLiteral("pais")));
    p.grupo = rs->value(QStringLiteral("grupo")).toInt();
    p.tipoOcorrencia = rs->value(QStringLiteral("tipo_ocorrencia")).toInt();
    return p;
}

QList<ChooserItem> groupChoices(Database& db) {
    // A group whose state was never written (Null) is not disabled.
    return choices(db,
                   QStringLiteral("select * from grupos where (situacao <> 'd' or situacao is "
                                  "null) order by nome "),
                   "nome", "numero");
}
QList<ChooserItem> streetTypeChoices(Database& db) {
    return choices(db, QStringLiteral("select * from LOGRADOUROS"), "nome", "numero");
}
QList<ChooserItem> occurrenceTypeChoices(Database& db) {
    return choices(db,
                   QStringLiteral("select * from TIPO_OCORRENCIA where (situacao <> 'd' or "
                                  "situacao is null)"),
                   "descricao_tipo", "numero_tipo");
}

Connection::Connection(Feedback& feedback) : feedback_(feedback) {}
Connection::~Connection() {
    resetState();
}

void Connection::onClosing(const QObject* holder, std::function<void()> drop) {
    // Entries whose holder object is already gone are pruned before the new one is added.
    std::erase_if(closing_, [](const auto& h) { return h.first.isNull(); });
    closing_.emplace_back(holder, std::move(drop));
}

void Connection::resetState() {
    // The holders' record sets go before the database they read.
    if (db_)
        for (const auto& [holder, drop] : closing_)
            if (holder) drop();
    if (db_) db_->close();
    db_.reset();
    open_ = false;
}

bool Connection::Abre_Banco(const QString& path) {
    return Abre_Banco(Address::of(path));
}

bool Connection::Abre_Banco(const Address& address) {
    const QString& path = address.text();
    // A server address skips the file-existence check.
    if (!address.isServer() && !QFileInfo::exists(path)) {
        feedback_.message(QStringLiteral("Banco de dados não encontrado."));
        resetState();
        return false;
    }
    try {
        // The new handle replaces the old one.
        auto fresh = Database::open(address, kConnect);
        resetState();
        db_ = std::move(fresh);
        if (!db_->tableNames().contains(QStringLiteral("PARAMETROS"))) {
            feedback_.message(QStringLiteral("Este banco de dados não é válido."));
            resetState();
            return false;
        }
        // A file of ours holds every table of its form; one without them was cut short.
        if (db_->fileForm() >= 1) {
            QStringList missing;
            const QStringList present = db_->tableNames();
            for (const TableDef& t : schemaTables())
                if (!present.contains(t.name)) missing << t.name;
            // Thrown as Damaged. The outer catch resets the state and rethrows it.
            if (!missing.isEmpty())
                throw Error(QStringLiteral("O banco de dados está danificado (faltam as tabelas "
                                           "%1).")
                                .arg(missing.join(QStringLiteral(", "))),
                            ErrorKind::Damaged);
        }
        path_ = path;
        address_ = address;
        upgradeCollation();
        Atualiza_Banco();
        feedback_.busy(true);
        ensureInternalIndexes(*db_);  // a read-only file works without them, only slower
        try {
            // Counting a group's members (the groups editor) reads only that group's entries.
            db_->ensureInternalIndex(
                QStringLiteral("CLIENTES_GRUPOS"),
                {QStringLiteral("telmora_numero_grupo"), {QStringLiteral("numero_grupo")}});
        } catch (const Error&) {
        }
        feedback_.busy(false);
        if (onLoaded) onLoaded();
        auto count = db_->openRecordset(QStringLiteral("select count(*) from clientes"),
                                        RecordsetType::Snapshot);
        // An empty result counts as zero people.
        personCount_ = count->eof() ? 0 : count->value(0).toInt();
        open_ = true;
        return true;
    } catch (...) {
        // Never half open: the caller reports the error with nothing left open.
        resetState();
        throw;
    }
}

void Connection::upgradeCollation() {
    if (!db_->hasOldCollation()) return;
    feedback_.busy(true);
    const QString what = QStringLiteral("Atualizando os índices do banco de dados...");
    try {
        db_->upgradeCollation([&](int done, int total) { feedback_.progress(what, done, total); });
        feedback_.busy(false);
    } catch (const Error& e) {
        // Nothing changed: the file keeps working in its older form (our connection reads it by
        // the same rules) and the next open tries again. A file that cannot be written now
        // (locked, read-only) is not worth a message; anything else is.
        feedback_.busy(false);
        feedback_.progress(what, 1, 1);
        // Only Damaged or Other errors produce a message. Other kinds are passed over silently.
        if (e.kind() == ErrorKind::Damaged || e.kind() == ErrorKind::Other)
            feedback_.message(e.description() + QStringLiteral("  -  ") +
                              QStringLiteral("Erro na Atualização do banco de dados."));
    }
}

void Connection::Fecha_Banco() {
    // Closing with nothing open does nothing beyond clearing the flag.
    if (open_) resetState();
    open_ = false;
}

bool Connection::Tem_Campo(const QString& table, const QString& field, Database& db) {
    // Field names are compared exactly, with case.
    for (const Field& f : db.tableDef(table).fields)
        if (f.name == field) return true;
    return false;
}

void Connection::Atualiza_Banco() {
    try {
        // A CLIENTES table that already has a status column is treated as upgraded and left alone.
        if (Tem_Campo(QStringLiteral("CLIENTES"), QStringLiteral("status"), *db_)) return;
        feedback_.busy(true);
        const TableDef t = db_->tableDef(QStringLiteral("CLIENTES"));
        for (const Field& f : {Field{QStringLiteral("nome_sem_acento"), Text, 60, true},
                               Field{QStringLiteral("status"), Text, 4, true},
                               Field{QStringLiteral("dominio"), Text, 60, true}}) {
            // A file upgraded half-way before keeps the fields it already has.
            if (t.fieldIndex(f.name) < 0) db_->appendField(QStringLiteral("CLIENTES"), f);
        }
        {
            // Every row's derived values are written in one transaction, committed only after the
            // last row.
            Transaction tx(*db_);
            auto rs = db_->openRecordset(QStringLiteral("select * from CLIENTES"),
                                         RecordsetType::Dynaset);
            for (; !rs->eof(); rs->moveNext()) fillDerived(*rs);
            tx.commit();
        }
        feedback_.busy(false);
        feedback_.message(QStringLiteral("Banco de dados atualizado para nova versão."));
    } catch (const Error& e) {
        feedback_.busy(false);
        feedback_.message(e.description() + QStringLiteral("  -  ") +
                          QStringLiteral("Erro na Atualização do banco de dados."));
    }
}

void Connection::Corrige_Dados() {
    feedback_.busy(true);
    try {
        Transaction tx(*db_);
        auto rs =
            db_->openRecordset(QStringLiteral("select * from CLIENTES"), RecordsetType::Dynaset);
        for (; !rs->eof(); rs->moveNext()) {
            // Only rows missing the folded name or the domain are recomputed. Rows already filled
            // keep their values.
            if (textOf(rs->value(QStringLiteral("dominio"))).isEmpty() ||
                textOf(rs->value(QStringLiteral("nome_sem_acento"))).isEmpty())
                fillDerived(*rs);
        }
        tx.commit();
    } catch (...) {
        // The busy state is cleared before the error is thrown on. The transaction is left without
        // a commit.
        feedback_.busy(false);
        throw;
    }
    feedback_.busy(false);
}

}  // namespace db
