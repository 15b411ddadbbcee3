/*
 * Describes the twenty tables of a new registry file and builds that file. build assembles each
 * table's fields through the small field makers and the table helper. schemaTables keeps the
 * result in one list made on first use. Cria_Banco walks that list in order to create every table,
 * adds the CLIENTES indexes from internalIndexes and seeds the PARAMETROS, LOGRADOUROS and GRUPOS
 * rows. All of it runs inside one outer transaction, and any Error becomes a message through the
 * Feedback and a false return.
 */
#include "db/schema.h"

#include <memory>

#include "db/dialect.h"
#include "db/feedback.h"
#include "db/recordset.h"

namespace db {
namespace {

Field I(const char* n) {
    return {QString::fromLatin1(n), Integer, 2, true};
}
Field L(const char* n) {
    return {QString::fromLatin1(n), Long, 4, true};
}
Field S(const char* n) {
    return {QString::fromLatin1(n), Single, 4, true};
}
Field D(const char* n) {
    return {QString::fromLatin1(n), Date, 8, true};
}
// T is the only maker whose size is passed in, so each text width is written at its call, as in
// T("estado", 2).
Field T(const char* n, int size) {
    return {QString::fromLatin1(n), Text, size, true};
}

// Gives a table at most one index, named "ind1", over the listed columns in the order given; an
// empty list leaves the table with none. Both flags are false, so the file backend's indexSql
// makes it a plain, non-unique index. CLIENTES_GRUPOS, for one, gets an index over numero_cliente
// then numero_grupo.
TableDef table(const char* name, QList<Field> fields, QStringList index = {}) {
    TableDef t;
    t.name = QString::fromLatin1(name);
    t.fields = std::move(fields);
    if (!index.isEmpty()) t.indexes << Index{QStringLiteral("ind1"), index, false, false};
    return t;
}

// Called once, by schemaTables. The order of the returned list is the order in which Cria_Banco
// creates the tables.
QList<TableDef> build() {
    QList<Field> clientes = {L("numero"),          T("nome", 60),        T("nome_sem_acento", 60),
                             T("sexo", 1),         T("logradouro", 10),  T("rua", 60),
                             T("numero_casa", 10), T("complemento", 10), T("cidade", 60),
                             T("bairro", 50),      T("estado", 2),       T("pais", 20),
                             T("cep", 9),          T("ddd", 5),          T("telefone1", 16),
                             T("telefone2", 16),   T("fax", 16),         T("celular", 16),
                             T("email", 60),       T("dominio", 60),     T("observacao", 50),
                             T("status", 4),       D("dtnascimento"),    D("dtcadastro"),
                             T("sel", 1),          T("matricula", 15),   D("dtadesao")};
    // Twelve free text fields of 30 characters, campo1 to campo12, follow the fixed ones. CLIENTES
    // thus has 27 + 12 + 1 = 40 fields, with usuario last.
    for (int i = 1; i <= 12; ++i)
        clientes << Field{QStringLiteral("campo%1").arg(i), Text, 30, true};
    clientes << I("usuario");

    QList<Field> parametros;
    // PARAMETROS keeps the labels of those twelve free fields in its own campo1 to campo12, 10
    // characters each; Cria_Banco cuts each label to that width.
    for (int i = 1; i <= 12; ++i)
        parametros << Field{QStringLiteral("campo%1").arg(i), Text, 10, true};
    parametros << T("cidade", 60) << T("estado", 2) << T("pais", 20) << I("grupo")
               << I("tipo_ocorrencia") << T("dir_fotos", 100) << T("dir_imagens", 100)
               << T("dir_fotos_lembrar", 1) << T("dir_imagens_lembrar", 1) << I("mostrar_primeiro")
               << T("dir_fotos_db", 100);

    return {
        table("CLIENTES", clientes, {QStringLiteral("nome")}),
        table("CLIENTES_GRUPOS", {L("numero_cliente"), I("numero_grupo"), I("usuario")},
              {QStringLiteral("numero_cliente"), QStringLiteral("numero_grupo")}),
        table("GRUPOS", {T("nome", 50), I("numero"), T("situacao", 1)}, {QStringLiteral("nome")}),
        table("PARAMETROS", parametros),
        table("USUARIO",
              {I("usuario"), T("nome", 30), T("nomecompleto", 40), T("senha", 100), I("nivel")},
              {QStringLiteral("nome")}),
        table("LOGRADOUROS", {I("numero"), T("nome", 10)}),
        table("OCORRENCIAS",
              {L("numero_cliente"), I("numero_ocorrencia"), I("tipo_ocorrencia"),
               T("obs_ocorrencia", 255), D("data_ocorrencia")},
              {QStringLiteral("numero_cliente"), QStringLiteral("numero_ocorrencia")}),
        table("TIPO_OCORRENCIA", {I("numero_tipo"), T("descricao_tipo", 20), T("situacao", 1)}),
        table("CONSTANTES", {I("tipo_const"), I("numero_const"), T("nome_const", 20),
                             T("descricao_const", 100), T("situacao_const", 1)}),
        table("PLANO",
              {I("numero"), T("descricao", 60), I("numero_grupo"), I("tipo"), I("sub_nivel"),
               I("conta_bancaria"), I("movimento_automatico"), I("usuario")}),
        table("CONTAS_BANCARIAS",
              {I("numero"), T("descricao", 30), I("banco"), T("nome_banco", 30), I("agencia"),
               T("nome_agencia", 30), T("conta", 10), I("usuario")}),
        table(
            "MOVIMENTOS_PLANO",
            {L("numero"), I("numero_plano"), I("tipo_plano"), I("numero_cliente"),
             T("descricao", 60), T("documento", 20), S("valor"), S("valor_baixado"), D("data_cad"),
             D("data_venc"), I("tipo_pagamento"), I("conta_bancaria"), I("baixa"), I("usuario")}),
        table("MOVIMENTOS_CONTAS",
              {L("numero"), I("numero_conta"), T("descricao", 60), T("documento", 20), S("valor"),
               D("data"), I("negativo"), I("usuario")}),
        table("AGENDA",
              {L("numero"), D("data"), D("hora"), T("descricao", 120), I("numero_usuario"),
               T("privado", 1), I("tipo"), I("sub_tipo"), I("usuario")}),
        table("TIPO_PAGAMENTO", {I("programa"), I("numero"), T("descricao", 60), I("usuario")}),
        table("TELAS_USUARIO", {I("usuario"), I("tela"), I("permissao")}),
        table("TELAS_MENU", {I("programa"), I("tela"), I("ordem"), I("identacao"),
                             T("descricao", 30), T("menu", 40)}),
        table("RECIBOS", {I("numero"), I("numero_mov"), S("valor"), I("usuario")}),
        table("ACESSOS", {I("numero"), T("nome", 20), I("usuario"), D("data"), D("hora")}),
        table("FECHAMENTO", {T("ano_mes", 6), I("usuario")}),
    };
}

}  // namespace

// A function-local static is built on the first call, and C++ runs its initialisation once even
// when calls race. Every later call returns the same list by reference.
const QList<TableDef>& schemaTables() {
    static const QList<TableDef> tables = build();
    return tables;
}

// No index on the marks: on a file they have a narrow table of their own, read whole in a tenth
// of a second; on a server an index on them makes every change of marks go through every index
// of the table.
const QList<Index>& internalIndexes() {
    // Both names begin with telmora_, and the file backend's def skips such names when it lists a
    // table's indexes.
    static const QList<Index> list = {
        {QStringLiteral("telmora_numero"), {QStringLiteral("numero")}, false, false},
        {QStringLiteral("telmora_nome_sem_acento"),
         {QStringLiteral("nome_sem_acento")},
         false,
         false},
    };
    return list;
}

// The first index that throws ends the loop and gives false; indexes made before it stay.
bool ensureInternalIndexes(Database& db) {
    try {
        for (const Index& ix : internalIndexes())
            db.ensureInternalIndex(QStringLiteral("CLIENTES"), ix);
        return true;
    } catch (const Error&) {
        return false;
    }
}

// Turns the path into an Address and creates through the overload below.
bool Cria_Banco(const QString& path, const QStringList& freeFieldLabels, Feedback& feedback) {
    return Cria_Banco(Address::of(path), freeFieldLabels, feedback);
}

bool Cria_Banco(const Address& address, const QStringList& freeFieldLabels, Feedback& feedback) {
    try {
        // The file is made with kCreateSettings; an Error thrown from here on lands in the catch
        // at the end.
        auto db = Database::create(address, kCreateSettings);
        // One transaction: a file cut short holds no table at all rather than some of them.
        Transaction all(*db);
        // Tables come in schemaTables order, each with its ind1 index, before any row is written.
        for (const TableDef& t : schemaTables()) db->createTable(t);
        // A false result here does not end the creation: the seeding below still runs.
        ensureInternalIndexes(*db);

        // Opens a fresh record set for each question. Each table below is seeded only when empty,
        // so rows already there are not doubled.
        auto isEmpty = [&](const char* table) {
            auto rs = db->openRecordset(QString::fromLatin1(table), RecordsetType::Dynaset);
            return rs->recordCount() == 0;
        };
        if (isEmpty("PARAMETROS")) {
            auto rs = db->openRecordset(QStringLiteral("PARAMETROS"), RecordsetType::Dynaset);
            rs->addNew();
            // Labels past the end of freeFieldLabels give empty texts. With three labels given,
            // campo1 to campo3 take them and campo4 to campo12 stay empty; longer labels keep
            // their first 10 characters.
            for (int i = 0; i < 12; ++i)
                rs->setValue(QStringLiteral("campo%1").arg(i + 1),
                             freeFieldLabels.value(i, QString()).left(10));
            rs->update();
        }
        if (isEmpty("LOGRADOUROS")) {
            static const char* const streets[] = {"Av.",  "Al.",  "R.",   "Tr.", "Vl.",  "Rdv.",
                                                  "Etr.", "Pça.", "Lgo.", "Jd.", "Prq.", "Pr."};
            Transaction tx(*db);
            auto rs = db->openRecordset(QStringLiteral("LOGRADOUROS"), RecordsetType::Dynaset);
            // Numbers run from 1 in array order, so the first abbreviation gets 1 and the last
            // gets 12.
            int n = 0;
            for (const char* s : streets) {
                rs->addNew();
                rs->setValue(QStringLiteral("numero"), ++n);
                rs->setValue(QStringLiteral("nome"), QString::fromUtf8(s));
                rs->update();
            }
            tx.commit();
        }
        if (isEmpty("GRUPOS")) {
            Transaction tx(*db);
            auto rs = db->openRecordset(QStringLiteral("GRUPOS"), RecordsetType::Dynaset);
            int n = 0;
            // Three groups numbered 1 to 3 in this order, each with a single space as situacao;
            // fromUtf8 keeps the accented letter of the third name.
            for (const char* g : {"CLIENTES", "ALUNOS", "FUNCIONÁRIOS"}) {
                rs->addNew();
                rs->setValue(QStringLiteral("numero"), ++n);
                rs->setValue(QStringLiteral("nome"), QString::fromUtf8(g));
                rs->setValue(QStringLiteral("situacao"), QStringLiteral(" "));
                rs->update();
            }
            tx.commit();
        }
        // The outer transaction is committed only here, after every table and every seeded row.
        all.commit();
        return true;
    } catch (const Error& e) {
        // Only db::Error is caught here; other exception types pass on to the caller.
        feedback.message(QStringLiteral("Erro ao tentar criar novo banco de dados - ") +
                         e.description());
        return false;
    }
}

}  // namespace db
