#include "connection.h"

#include <QFileInfo>

#include "schema.h"
#include "text_rules.h"

namespace db {

namespace {
QString textOf(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

QList<ChooserItem> choices(Database& db, const QString& sql, const char* textField,
                           const char* dataField) {
    QList<ChooserItem> out;
    auto rs = db.openRecordset(sql, RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) {
        const QVariant text = rs->value(QString::fromLatin1(textField));
        if (text.isNull()) continue;
        out << ChooserItem{text.toString(), rs->value(QString::fromLatin1(dataField)).toInt()};
    }
    return out;
}

// The derived columns of one person: the folded name and the e-mail's domain.
void fillDerived(Recordset& rs) {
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
    return choices(db, QStringLiteral("select * from grupos where situacao <> 'd' order by nome "),
                   "nome", "numero");
}
QList<ChooserItem> streetTypeChoices(Database& db) {
    return choices(db, QStringLiteral("select * from LOGRADOUROS"), "nome", "numero");
}
QList<ChooserItem> occurrenceTypeChoices(Database& db) {
    return choices(db, QStringLiteral("select * from TIPO_OCORRENCIA where situacao <> 'd'"),
                   "descricao_tipo", "numero_tipo");
}

Connection::Connection(Feedback& feedback) : m_feedback(feedback) {}
Connection::~Connection() {
    resetState();
}

void Connection::resetState() {
    m_main.reset();
    m_occurrences.reset();
    if (m_db) m_db->close();
    m_db.reset();
    m_open = false;
}

bool Connection::Abre_Banco(const QString& path) {
    if (!QFileInfo::exists(path)) {
        m_feedback.message(QStringLiteral("Banco de dados não encontrado."));
        resetState();
        return false;
    }
    try {
        // The new handle replaces the old one.
        auto fresh = Database::open(path, kConnect);
        resetState();
        m_db = std::move(fresh);
        if (!m_db->tableNames().contains(QStringLiteral("PARAMETROS"))) {
            m_feedback.message(QStringLiteral("Este banco de dados não é válido."));
            resetState();
            return false;
        }
        m_path = path;
        Atualiza_Banco();
        m_feedback.busy(true);
        ensureInternalIndexes(*m_db);  // a read-only file works without them, only slower
        m_feedback.busy(false);
        m_main = m_db->openRecordset(QStringLiteral("clientes"), RecordsetType::Dynaset);
        if (onLoaded) onLoaded();
        auto count = m_db->openRecordset(QStringLiteral("select count(*) from clientes"),
                                         RecordsetType::Snapshot);
        m_personCount = count->eof() ? 0 : count->value(0).toInt();
        m_occurrences = m_db->openRecordset(
            QStringLiteral("select * from OCORRENCIAS where numero_cliente=") +
                QStringLiteral("-999") + QStringLiteral(" order by numero_ocorrencia"),
            RecordsetType::Dynaset);
        m_open = true;
        nameListStale = true;
        return true;
    } catch (...) {
        // Never half open: the caller reports the error with nothing left open.
        resetState();
        throw;
    }
}

void Connection::Fecha_Banco() {
    if (m_open) resetState();
    m_open = false;
}

bool Connection::Tem_Campo(const QString& table, const QString& field, Database& db) {
    for (const Field& f : db.tableDef(table).fields)
        if (f.name == field) return true;
    return false;
}

void Connection::Atualiza_Banco() {
    try {
        if (Tem_Campo(QStringLiteral("CLIENTES"), QStringLiteral("status"), *m_db)) return;
        m_feedback.busy(true);
        const TableDef t = m_db->tableDef(QStringLiteral("CLIENTES"));
        for (const Field& f : {Field{QStringLiteral("nome_sem_acento"), Text, 60, true},
                               Field{QStringLiteral("status"), Text, 4, true},
                               Field{QStringLiteral("dominio"), Text, 60, true}}) {
            // A file upgraded half-way before keeps the fields it already has.
            if (t.fieldIndex(f.name) < 0) m_db->appendField(QStringLiteral("CLIENTES"), f);
        }
        {
            Transaction tx(*m_db);
            auto rs = m_db->openRecordset(QStringLiteral("select * from CLIENTES"),
                                          RecordsetType::Dynaset);
            for (; !rs->eof(); rs->moveNext()) fillDerived(*rs);
            tx.commit();
        }
        m_feedback.busy(false);
        m_feedback.message(QStringLiteral("Banco de dados atualizado para nova versão."));
    } catch (const Error& e) {
        m_feedback.busy(false);
        m_feedback.message(e.description() + QStringLiteral("  -  ") +
                           QStringLiteral("Erro na Atualização do banco de dados."));
    }
}

void Connection::Corrige_Dados() {
    m_feedback.busy(true);
    try {
        Transaction tx(*m_db);
        auto rs =
            m_db->openRecordset(QStringLiteral("select * from CLIENTES"), RecordsetType::Dynaset);
        for (; !rs->eof(); rs->moveNext()) {
            if (textOf(rs->value(QStringLiteral("dominio"))).isEmpty() ||
                textOf(rs->value(QStringLiteral("nome_sem_acento"))).isEmpty())
                fillDerived(*rs);
        }
        tx.commit();
    } catch (...) {
        m_feedback.busy(false);
        throw;
    }
    m_feedback.busy(false);
}

}  // namespace db
