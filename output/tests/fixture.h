/*
 * Builds a throwaway registry database for the listing and label tests and fills it through plain
 * SQL. The constructor makes the folders under a QTemporaryDir, creates the database file with a
 * Quiet feedback, then opens it. The helpers person, group, member, type and occurrence each
 * insert one row and need that open database. standard() seeds the shared data, and selection()
 * opens a dynaset over CLIENTES for a listing to run on. The temporary folder and all in it go
 * away with the Registry.
 */
#pragma once
// A small registry for the listing and label tests: a real encrypted file in a temporary
// folder, a handful of people with the names that break things (an apostrophe, "<" and "&",
// accents, a letter outside Windows-1252), groups of which one is disabled, occurrences.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "db/connection.h"
#include "db/dialect.h"
#include "db/engine.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "ground/text_rules/text_rules.h"

namespace output_test {

// Turns any message from database creation into a fatal abort, so a prompt cannot pass unnoticed
// in a test.
class Quiet : public db::Feedback {
  public:
    void message(const QString& text) override {
        qFatal("unexpected message %s", qPrintable(text));
    }
};

struct Registry {
    QTemporaryDir dir;
    QString path;
    QString temp;    // the temporary folder, ends in "/"
    QString images;  // the photo folder, ends in "/"
    // Declared after dir, so it is destroyed first and the database closes before the folder is
    // removed.
    std::unique_ptr<db::Database> db;

    // The folders must exist before Cria_Banco writes the file; the photo folder is named like the
    // database file.
    Registry() {
        path = dir.filePath(QStringLiteral("dados/Telmora.dbk"));
        temp = dir.filePath(QStringLiteral("tmp")) + QLatin1Char('/');
        images = dir.filePath(QStringLiteral("dados/imagens/Telmora")) + QLatin1Char('/');
        QDir().mkpath(dir.filePath(QStringLiteral("dados")));
        QDir().mkpath(temp);
        QDir().mkpath(images);
        Quiet q;
        db::Cria_Banco(path, {}, q);
        db = db::Database::open(path);
    }

    // nome_sem_acento is filled from Remove_Acentos of the same name. more is appended after "set
    // numero=numero", so it must begin with a comma: ",sexo='M'" for person 2 gives "update
    // CLIENTES set numero=numero,sexo='M' where numero=2".
    void person(int numero, const QString& nome, const QString& more = QString()) {
        db->execute(QStringLiteral("insert into CLIENTES (numero,nome,nome_sem_acento,sel,status) "
                                   "values (%1,%2,%3,'N','')")
                        .arg(numero)
                        .arg(db::sqlText(nome), db::sqlText(text_rules::Remove_Acentos(nome))));
        if (!more.isEmpty())
            db->execute(QStringLiteral("update CLIENTES set numero=numero") + more +
                        QStringLiteral(" where numero=") + QString::number(numero));
    }
    // A disabled group is stored with situacao 'd', an enabled one with an empty string.
    void group(int numero, const QString& nome, bool enabled = true) {
        db->execute(QStringLiteral("insert into GRUPOS (nome,numero,situacao) values (%1,%2,%3)")
                        .arg(db::sqlText(nome))
                        .arg(numero)
                        .arg(enabled ? QStringLiteral("''") : QStringLiteral("'d'")));
    }
    void member(int person, int group) {
        db->execute(QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) "
                                   "values (%1,%2)")
                        .arg(person)
                        .arg(group));
    }
    void type(int numero, const QString& description) {
        db->execute(QStringLiteral("insert into TIPO_OCORRENCIA (numero_tipo,descricao_tipo,"
                                   "situacao) values (%1,%2,'')")
                        .arg(numero)
                        .arg(db::sqlText(description)));
    }
    // An empty when stores Null; otherwise it becomes a # date literal, month first, as
    // #12/31/1975# in standard shows.
    void occurrence(int person, int number, int type, const QString& when, const QString& note) {
        db->execute(QStringLiteral("insert into OCORRENCIAS (numero_cliente,numero_ocorrencia,"
                                   "tipo_ocorrencia,obs_ocorrencia,data_ocorrencia) values "
                                   "(%1,%2,%3,%4,%5)")
                        .arg(person)
                        .arg(number)
                        .arg(type)
                        .arg(db::sqlText(note), when.isEmpty()
                                                    ? QStringLiteral("Null")
                                                    : QLatin1Char('#') + when + QLatin1Char('#')));
    }
    // The default takes everyone by name; a test passes its own SQL for fewer people or another
    // order.
    std::unique_ptr<db::Recordset> selection(
        const QString& sql = QStringLiteral("select * from CLIENTES order by nome")) {
        return db->openRecordset(sql, db::RecordsetType::Dynaset);
    }

    // The people every listing test starts from (new databases come with groups and types of
    // their own, numbered from 1).
    void standard() {
        // Numbers from 11 keep clear of the database's own groups and types. Person 1 is in all
        // three groups, one disabled, and has both occurrences; person 2 has none; person 3 is
        // only in JOVENS.
        group(11, QStringLiteral("CORAL"));
        group(12, QStringLiteral("ANTIGOS"), false);
        group(13, QStringLiteral("JOVENS"));
        type(11, QStringLiteral("VISITA"));
        type(12, QStringLiteral("LIGAÇÃO"));
        person(1, QStringLiteral("ANA D'ÁVILA"),
               QStringLiteral(",sexo='F',dtnascimento=#5/2/1980#,cidade='RECIFE',estado='PE',"
                              "pais='Brasil',cep='50000-000',bairro='BOA VISTA',logradouro='RUA',"
                              "rua='DA AURORA',numero_casa='12',email='ana@exemplo.com.br'"));
        person(2, QStringLiteral("JOÃO <CHEFE> & CIA"), QStringLiteral(",sexo='M'"));
        person(3, QStringLiteral("ŁUKASZ NOWAK"),
               QStringLiteral(",dtnascimento=#12/31/1975#,pais='Polônia',cep='00-950'"));
        member(1, 11);
        member(1, 12);
        member(1, 13);
        member(3, 13);
        occurrence(1, 1, 11, QStringLiteral("3/10/2024 14:30"), QStringLiteral("Primeira visita"));
        occurrence(1, 2, 12, QStringLiteral("3/12/2024 09:05"), QStringLiteral("Ligou <urgente>"));
    }
};

}  // namespace output_test
