// The command-line companion, run as users run it.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "db/engine.h"
#include "db/recordset.h"

namespace {
struct Run {
    int code;
    QString out, err;
};
Run run(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(TELMORA_DB_BIN), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
}  // namespace

class TstTelmoraDb : public QObject {
    Q_OBJECT
  private slots:
    void novaThenSql() {
        QTemporaryDir dir;
        const QString f = dir.filePath(QStringLiteral("n.dbk"));
        QCOMPARE(run({QStringLiteral("nova"), f}).code, 0);
        Run r = run({QStringLiteral("sql"), f,
                     QStringLiteral("select numero, nome from GRUPOS order by nome")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("numero\tnome\n2\tALUNOS\n1\tCLIENTES\n3\tFUNCIONÁRIOS\n"));
        r = run({QStringLiteral("sql"), f,
                 QStringLiteral(
                     "insert into CLIENTES (numero,nome,dtnascimento,dtcadastro,email) values "
                     "(1,'D''ÁVILA',#3/5/2009#,#3/5/2009 14:30:00#,'')")});
        QCOMPARE(r.out, QStringLiteral("1\n"));
        r = run({QStringLiteral("sql"), f,
                 QStringLiteral("select nome, dtnascimento, dtcadastro, email, cep from CLIENTES "
                                "where nome='d''ávila'")});
        QCOMPARE(r.out, QStringLiteral("nome\tdtnascimento\tdtcadastro\temail\tcep\n"
                                       "D'ÁVILA\t05/03/2009\t05/03/2009 14:30:00\t\t\n"));
        r = run({QStringLiteral("sql"), f,
                 QStringLiteral("delete * from LOGRADOUROS where numero > 10")});
        QCOMPARE(r.out, QStringLiteral("2\n"));
    }

    void errorsGoToStandardErrorInPortuguese_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing file")
            << QStringList{"sql", "@/nada.dbk", "select 1"} << "Não foi possível encontrar";
        QTest::newRow("bad sql") << QStringList{"sql", "@/n.dbk", "select * frm X"}
                                 << "Erro de sintaxe";
        QTest::newRow("existing file")
            << QStringList{"nova", "@/n.dbk"} << "Já existe Banco de Dados";
        QTest::newRow("bad count")
            << QStringList{"demo", "@/d.dbk", "muitos"} << "Número de pessoas inválido";
        QTest::newRow("unknown command") << QStringList{"apagar", "@/n.dbk"} << "Uso:";
        QTest::newRow("text too long")
            << QStringList{"sql", "@/n.dbk", "update GRUPOS set situacao='xx'"} << "pequeno demais";
    }
    void errorsGoToStandardErrorInPortuguese() {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QCOMPARE(run({QStringLiteral("nova"), dir.filePath(QStringLiteral("n.dbk"))}).code, 0);
        for (QString& a : args) a.replace(QLatin1Char('@'), dir.path());
        const Run r = run(args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(expected), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("d.dbk"))));
    }

    void demoMakesRealisticPeople() {
        QTemporaryDir dir;
        const QString f = dir.filePath(QStringLiteral("d.dbk"));
        QCOMPARE(run({QStringLiteral("demo"), f, QStringLiteral("2000")}).code, 0);
        QVERIFY(!QFile::exists(f + QStringLiteral(".parcial")));
        db::Database::repair(f);  // indexes built at the end are whole and in order
        auto d = db::Database::open(f);
        QCOMPARE(d->tableDef(QStringLiteral("CLIENTES")).indexes.size(), 1);
        auto one = [&](const QString& sql) {
            auto rs = d->openRecordset(sql, db::RecordsetType::Snapshot);
            return rs->value(0).toInt();
        };
        QCOMPARE(one(QStringLiteral("select count(*) from CLIENTES")), 2000);
        const int marked = one(QStringLiteral("select count(*) from CLIENTES where sel='S'"));
        QVERIFY2(marked > 120 && marked < 280, qPrintable(QString::number(marked)));
        QVERIFY(one(QStringLiteral("select count(*) from CLIENTES where nome <> nome_sem_acento")) >
                500);
        QVERIFY(one(QStringLiteral("select count(*) from (select nome from CLIENTES group by nome "
                                   "having count(*) > 1)")) > 0);
        QVERIFY(one(QStringLiteral(
                    "select count(*) from (select dominio from CLIENTES group by dominio)")) > 30);
        QCOMPARE(
            one(QStringLiteral("select count(*) from CLIENTES where dtnascimento < #1/1/1930# or "
                               "dtnascimento > #12/31/2010#")),
            0);
        QCOMPARE(
            one(QStringLiteral(
                "select count(*) from CLIENTES where numero not in (select numero_cliente from "
                "CLIENTES_GRUPOS)")),
            0);
        QVERIFY(one(QStringLiteral("select count(*) from OCORRENCIAS")) > 100);
        QCOMPARE(
            one(QStringLiteral("select count(*) from CLIENTES where cep not like '#####-###'")), 0);
    }
};

QTEST_GUILESS_MAIN(TstTelmoraDb)
#include "tst_telmora_db.moc"
