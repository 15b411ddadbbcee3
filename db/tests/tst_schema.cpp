// A new registry database, and the connection: open, validate, upgrade, parameters, choosers.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "db/connection.h"
#include "db/tests/fixture.h"
#include "db/schema.h"

namespace {

class Recorder : public db::Feedback {
  public:
    void message(const QString& text) override { messages << text; }
    void busy(bool on) override { busyCalls << on; }
    QStringList messages;
    QList<bool> busyCalls;
};

const QStringList kTables = {
    "CLIENTES",          "CLIENTES_GRUPOS", "GRUPOS",           "PARAMETROS",
    "USUARIO",           "LOGRADOUROS",     "OCORRENCIAS",      "TIPO_OCORRENCIA",
    "CONSTANTES",        "PLANO",           "CONTAS_BANCARIAS", "MOVIMENTOS_PLANO",
    "MOVIMENTOS_CONTAS", "AGENDA",          "TIPO_PAGAMENTO",   "TELAS_USUARIO",
    "TELAS_MENU",        "RECIBOS",         "ACESSOS",          "FECHAMENTO"};

QString newDatabase(const QTemporaryDir& dir, const QStringList& labels = {},
                    const char* name = "Telmora.dbk") {
    Recorder r;
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!db::Cria_Banco(path, labels, r))
        qFatal("Cria_Banco failed: %s", qPrintable(r.messages.join(' ')));
    return path;
}

// A file as older versions wrote it: CLIENTES without the three newer fields.
QString oldFormat(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("antigo.dbk"));
    auto d = db::Database::create(path);
    for (db::TableDef t : db::schemaTables()) {
        if (t.name == QLatin1String("CLIENTES")) {
            for (const char* gone : {"nome_sem_acento", "status", "dominio"})
                t.fields.removeAt(t.fieldIndex(QString::fromLatin1(gone)));
        }
        d->createTable(t);
    }
    d->execute(QStringLiteral(
        "insert into CLIENTES (numero,nome,email) values "
        "(1,'JOÃO D''ÁVILA MÜLLER','joao@Exemplo.com.BR'),(2,'ÑANDÚ',null),(3,null,'x@y')"));
    d->execute(QStringLiteral("insert into PARAMETROS (campo1) values ('Profissão')"));
    return path;
}

}  // namespace

class TstSchema : public QObject {
    Q_OBJECT

  private slots:
    void newDatabaseHasEveryTableInOrder() {
        QTemporaryDir dir;
        const QString path = newDatabase(dir);
        auto d = db::Database::open(path);
        QCOMPARE(d->tableNames(), kTables);
        const db::TableDef c = d->tableDef(QStringLiteral("CLIENTES"));
        QCOMPARE(c.fields.size(), 40);
        QStringList got;
        for (const db::Field& f : c.fields)
            got << QStringLiteral("%1 %2 %3").arg(f.name).arg(f.type).arg(f.size);
        QCOMPARE(got.mid(0, 3), (QStringList{"numero 4 4", "nome 10 60", "nome_sem_acento 10 60"}));
        QCOMPARE(got.mid(20, 7),
                 (QStringList{"observacao 10 50", "status 10 4", "dtnascimento 8 8",
                              "dtcadastro 8 8", "sel 10 1", "matricula 10 15", "dtadesao 8 8"}));
        QCOMPARE(got.mid(27, 1), QStringList{"campo1 10 30"});
        QCOMPARE(got.last(), QStringLiteral("usuario 3 2"));
        QCOMPARE(c.indexes.size(), 1);
        QCOMPARE(c.indexes[0].name, QStringLiteral("ind1"));
        QCOMPARE(c.indexes[0].fields, QStringList{"nome"});
        QCOMPARE(d->tableDef(QStringLiteral("OCORRENCIAS")).indexes[0].fields,
                 (QStringList{"numero_cliente", "numero_ocorrencia"}));
        QCOMPARE(d->tableDef(QStringLiteral("PARAMETROS")).fields.size(), 23);
        QCOMPARE(d->tableDef(QStringLiteral("MOVIMENTOS_PLANO")).fields[6].type, int(db::Single));
        QVERIFY(d->tableDef(QStringLiteral("PLANO")).indexes.isEmpty());
        QCOMPARE(d->tableDef(QStringLiteral("USUARIO")).indexes.size(), 1);
    }

    void newDatabaseStartingRows() {
        QTemporaryDir dir;
        auto d = db::Database::open(newDatabase(dir));
        QCOMPARE(fixture::rows(*d, QStringLiteral("select numero,nome from LOGRADOUROS")),
                 (QStringList{"1|Av.", "2|Al.", "3|R.", "4|Tr.", "5|Vl.", "6|Rdv.", "7|Etr.",
                              "8|Pça.", "9|Lgo.", "10|Jd.", "11|Prq.", "12|Pr."}));
        QCOMPARE(fixture::rows(*d, QStringLiteral("select numero,nome,situacao from GRUPOS")),
                 (QStringList{"1|CLIENTES| ", "2|ALUNOS| ", "3|FUNCIONÁRIOS| "}));
        QCOMPARE(
            fixture::rows(*d, QStringLiteral("select campo1,campo12,cidade,grupo from PARAMETROS")),
            QStringList{"||-|-"});  // empty texts for the labels, Null elsewhere
        QCOMPARE(fixture::rows(*d, QStringLiteral("select count(*) from CLIENTES")),
                 QStringList{"0"});
    }

    void newDatabaseCopiesTheLabelsHeld() {
        QTemporaryDir dir;
        QStringList labels;
        for (int i = 1; i <= 12; ++i) labels << QStringLiteral("Rótulo %1").arg(i);
        auto d = db::Database::open(newDatabase(dir, labels));
        QCOMPARE(fixture::rows(*d, QStringLiteral("select campo1,campo12 from PARAMETROS")),
                 QStringList{"Rótulo 1|Rótulo 12"});
    }

    void shellListsTheTablesInOrder() {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty())
            QSKIP("no sqlcipher shell");
        QTemporaryDir dir;
        const QString path = newDatabase(dir);
        QProcess p;
        p.start(QStringLiteral("sqlcipher"), {path});
        p.write("PRAGMA key='rTqx482uzw';\nselect name from sqlite_master where type='table';\n");
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput())
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 kTables);
    }

    void createOverAnExistingFileReportsAndKeepsIt() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.dbk"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("precioso");
        }
        Recorder r;
        QVERIFY(!db::Cria_Banco(path, {}, r));
        QCOMPARE(r.messages.size(), 1);
        QVERIFY(
            r.messages[0].startsWith(QLatin1String("Erro ao tentar criar novo banco de dados - ")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("precioso"));
    }

    void zeroLengthTextStaysInEveryTextField() {
        QTemporaryDir dir;
        auto d = db::Database::open(newDatabase(dir));
        auto rs = d->openRecordset(QStringLiteral("CLIENTES"));
        rs->addNew();
        QList<int> textFields;
        for (int i = 0; i < rs->fieldCount(); ++i)
            if (rs->field(i).type == db::Text) {
                rs->setValue(i, QString(""));
                textFields << i;
            }
        rs->update();
        QCOMPARE(textFields.size(), 35);
        rs->requery();
        for (int i : textFields) {
            QVERIFY2(!rs->value(i).isNull(), qPrintable(rs->field(i).name));
            QVERIFY(rs->value(i).toString().isEmpty());
        }
    }

    void openValidatesTheFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing"
                                 << "Banco de dados não encontrado.";
        QTest::newRow("no PARAMETROS") << "none"
                                       << "Este banco de dados não é válido.";
        QTest::newRow("Parametros in other case") << "case"
                                                  << "Este banco de dados não é válido.";
    }
    void openValidatesTheFile() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString good = newDatabase(dir);
        const QString path = dir.filePath(QStringLiteral("outro.dbk"));
        if (kind != QLatin1String("missing")) {
            auto d = db::Database::create(path);
            db::TableDef t = db::schemaTables()[0];
            d->createTable(t);
            if (kind == QLatin1String("case")) {
                t = db::schemaTables()[3];
                t.name = QStringLiteral("Parametros");
                d->createTable(t);
            }
        }
        Recorder r;
        db::Connection c(r);
        QVERIFY(c.Abre_Banco(good));
        QVERIFY(!c.Abre_Banco(path));
        QCOMPARE(r.messages, QStringList{message});
        QVERIFY(!c.isOpen());
        QVERIFY(c.mainRecordset() == nullptr);
        QVERIFY(c.database() == nullptr);
    }

    void openLoadsEverything() {
        QTemporaryDir dir;
        const QString path = newDatabase(dir);
        {
            auto d = db::Database::open(path);
            d->execute(
                QStringLiteral("insert into CLIENTES (numero,nome) values (1,'ANA'),(2,'BIA')"));
        }
        Recorder r;
        db::Connection c(r);
        int loaded = 0;
        c.onLoaded = [&] {
            ++loaded;
            QVERIFY(c.mainRecordset() != nullptr);  // the main set exists when the window loads
        };
        QVERIFY(c.Abre_Banco(path));
        QVERIFY(r.messages.isEmpty());  // a new database needs no upgrade
        QCOMPARE(loaded, 1);
        QVERIFY(c.isOpen());
        QVERIFY(c.nameListStale);
        QCOMPARE(c.path(), path);
        QCOMPARE(c.personCount(), 2);
        QCOMPARE(c.mainRecordset()->recordCount(), 2);
        QVERIFY(c.mainRecordset()->updatable());
        QVERIFY(c.occurrenceRecordset()->eof());
        c.raisePersonCount(1);
        QCOMPARE(c.personCount(), 2);
        c.raisePersonCount(5);
        QCOMPARE(c.personCount(), 5);
        c.Fecha_Banco();
        QVERIFY(!c.isOpen());
        c.Fecha_Banco();  // closing twice is harmless
    }

    void emptyDatabaseOpensAtItsEnd() {
        QTemporaryDir dir;
        Recorder r;
        db::Connection c(r);
        QVERIFY(c.Abre_Banco(newDatabase(dir)));
        QCOMPARE(c.personCount(), 0);
        QVERIFY(c.mainRecordset()->eof());
    }

    void engineErrorsReachTheCallerWithNothingOpen() {
        QTemporaryDir dir;
        const QString good = newDatabase(dir);
        const QString other = dir.filePath(QStringLiteral("senha.dbk"));
        {
            auto d = db::Database::create(other, QStringLiteral(";pwd=outra"));
            d->createTable(db::schemaTables()[3]);
        }
        Recorder r;
        db::Connection c(r);
        QVERIFY(c.Abre_Banco(good));
        QVERIFY_THROWS_EXCEPTION(db::Error, c.Abre_Banco(other));
        QVERIFY(!c.isOpen());
        QVERIFY(c.database() == nullptr);
        QVERIFY(r.messages.isEmpty());
    }

    void oldFormatIsUpgradedOnce() {
        QTemporaryDir dir;
        const QString path = oldFormat(dir);
        Recorder r;
        db::Connection c(r);
        QVERIFY(c.Abre_Banco(path));
        QCOMPARE(r.messages, QStringList{"Banco de dados atualizado para nova versão."});
        QVERIFY(db::Connection::Tem_Campo(QStringLiteral("CLIENTES"), QStringLiteral("status"),
                                          *c.database()));
        const QStringList fields = [&] {
            QStringList out;
            for (const db::Field& f : c.database()->tableDef(QStringLiteral("CLIENTES")).fields)
                out << f.name;
            return out;
        }();
        QCOMPARE(fields.mid(fields.size() - 3),
                 (QStringList{"nome_sem_acento", "status", "dominio"}));
        QCOMPARE(fixture::rows(*c.database(),
                               QStringLiteral("select numero,nome_sem_acento,dominio,status from "
                                              "CLIENTES order by numero")),
                 (QStringList{"1|JOAO D´AVILA MULLER|Exemplo.com.BR|-", "2|ÑANDU||-", "3||y|-"}));
        QCOMPARE(c.personCount(), 3);
        c.Fecha_Banco();
        r.messages.clear();
        QVERIFY(c.Abre_Banco(path));
        QVERIFY(r.messages.isEmpty());
    }

    void temCampoComparesExactly() {
        QTemporaryDir dir;
        auto d = db::Database::open(newDatabase(dir));
        QVERIFY(
            db::Connection::Tem_Campo(QStringLiteral("CLIENTES"), QStringLiteral("dominio"), *d));
        QVERIFY(
            !db::Connection::Tem_Campo(QStringLiteral("CLIENTES"), QStringLiteral("Dominio"), *d));
        QVERIFY(
            !db::Connection::Tem_Campo(QStringLiteral("GRUPOS"), QStringLiteral("dominio"), *d));
    }

    void corrigeDadosFillsOnlyWhatIsMissing() {
        QTemporaryDir dir;
        const QString path = newDatabase(dir);
        {
            auto d = db::Database::open(path);
            d->execute(QStringLiteral(
                "insert into CLIENTES (numero,nome,nome_sem_acento,email,dominio) values "
                "(1,'JOSÉ','JOSE','a@b.com','b.com'),(2,'CONCEIÇÃO','','c@d.com',null),"
                "(3,'ÁLVARO','MANTIDO','e@f.com','f.com'),(4,'ÍRIS',null,'g@h.com','antigo')"));
        }
        Recorder r;
        db::Connection c(r);
        QVERIFY(c.Abre_Banco(path));
        r.busyCalls.clear();
        c.Corrige_Dados();
        QCOMPARE(fixture::rows(*c.database(),
                               QStringLiteral(
                                   "select nome_sem_acento,dominio from CLIENTES order by numero")),
                 (QStringList{"JOSE|b.com", "CONCEICAO|d.com", "MANTIDO|f.com", "IRIS|h.com"}));
        QCOMPARE(r.busyCalls, (QList<bool>{true, false}));
        QVERIFY(r.messages.isEmpty());
    }

    void parametersAndChoosers() {
        QTemporaryDir dir;
        const QString path = newDatabase(dir);
        auto d = db::Database::open(path);
        db::DbParameters p = db::loadParameters(*d);
        QVERIFY(p.hasRow);
        QCOMPARE(p.labels.size(), 12);
        QVERIFY(p.labelIsSet[0]);  // a new database holds empty texts, not Null
        d->execute(QStringLiteral(
            "update PARAMETROS set campo1='Profissão', campo2=null, cidade='RECIFE', "
            "estado='PE', grupo=2, tipo_ocorrencia=3"));
        p = db::loadParameters(*d);
        QCOMPARE(p.labels[0], QStringLiteral("Profissão"));
        QVERIFY(!p.labelIsSet[1]);
        QCOMPARE(p.labels[1], QString());
        QCOMPARE(p.cidade, QStringLiteral("RECIFE"));
        QCOMPARE(p.pais, QString());
        QCOMPARE(p.grupo, 2);
        QCOMPARE(p.tipoOcorrencia, 3);
        d->execute(QStringLiteral("delete * from PARAMETROS"));
        p = db::loadParameters(*d);
        QVERIFY(!p.hasRow);
        QCOMPARE(p.grupo, 0);

        d->execute(QStringLiteral("update GRUPOS set situacao='d' where numero=2"));
        d->execute(QStringLiteral(
            "insert into GRUPOS (numero,nome,situacao) values (4,'ÁRBITROS',' '),(5,null,' ')"));
        QCOMPARE(db::groupChoices(*d),
                 (QList<db::ChooserItem>{{"ÁRBITROS", 4}, {"CLIENTES", 1}, {"FUNCIONÁRIOS", 3}}));
        QCOMPARE(db::streetTypeChoices(*d).size(), 12);
        QCOMPARE(db::streetTypeChoices(*d).first(), (db::ChooserItem{"Av.", 1}));
        d->execute(QStringLiteral(
            "insert into TIPO_OCORRENCIA (numero_tipo,descricao_tipo,situacao) values "
            "(2,'VISITA',' '),(1,'ANTIGA','d'),(3,'LIGAÇÃO',' ')"));
        QCOMPARE(db::occurrenceTypeChoices(*d),
                 (QList<db::ChooserItem>{{"VISITA", 2}, {"LIGAÇÃO", 3}}));
    }
};

QTEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"
