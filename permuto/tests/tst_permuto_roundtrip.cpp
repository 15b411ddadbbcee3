// The whole road: a demo registry exported to each format and imported into a new database,
// person by person, column by column; then the duplicates choice, refusals and cancel on it.
#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "db/dialect.h"
#include "db/feedback.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "ground/text_rules/text_rules.h"
#include "middle/frame/frame.h"
#include "middle/frame/photo_files.h"
#include "permuto/registry.h"
#include "permuto/tests/registry_location.h"

using namespace permuto;

namespace {

class Quiet : public db::Feedback {
  public:
    void message(const QString& text) override { last = text; }
    QString last;
};

// Stops after the given number of progress reports.
class CancelAfter : public db::WorkObserver {
  public:
    explicit CancelAfter(int n) : n_(n) {}
    void progress(qint64, qint64) override { ++seen; }
    bool cancelRequested() override { return seen > n_; }
    int seen = 0;

  private:
    int n_;
};

// Every person as text: each column of CLIENTES, then the names of the groups. A Null text
// reads as the empty text (saving a person writes every text column, empty or not); a Null
// date stays apart from any date.
QMap<qint64, QStringList> people(db::Database& db) {
    QMap<qint64, QStringList> out;
    auto rs = db.openRecordset(QStringLiteral("select * from CLIENTES order by numero"),
                               db::RecordsetType::Snapshot);
    while (!rs->eof()) {
        QStringList row;
        for (int i = 0; i < rs->fieldCount(); ++i) {
            const QVariant v = rs->value(i);
            const bool text = rs->field(i).type == db::Text;
            row << rs->field(i).name + u'=' +
                       (v.isNull() && !text ? QStringLiteral("<null>") : v.toString());
        }
        out.insert(rs->value(QStringLiteral("numero")).toLongLong(), row);
        rs->moveNext();
    }
    auto gs = db.openRecordset(
        QStringLiteral("select CLIENTES_GRUPOS.numero_cliente, GRUPOS.nome from CLIENTES_GRUPOS, "
                       "GRUPOS where GRUPOS.numero = CLIENTES_GRUPOS.numero_grupo order by "
                       "CLIENTES_GRUPOS.numero_cliente, GRUPOS.nome"),
        db::RecordsetType::Snapshot);
    while (!gs->eof()) {
        if (auto it = out.find(gs->value(0).toLongLong()); it != out.end())
            *it << QStringLiteral("grupo=") + gs->value(1).toString();
        gs->moveNext();
    }
    // A membership stored twice is one membership.
    for (QStringList& row : out) row.removeDuplicates();
    return out;
}

}  // namespace

class TstPermutoRoundtrip : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString demoFile_, demo_;
    QStringList labels_;

    std::unique_ptr<db::Database> emptyDatabase(const QString& name) {
        Quiet q;
        const QString path = permuto_test::registry(dir_.path(), name);
        if (!db::Cria_Banco(path, labels_, q)) qFatal("%s", qPrintable(q.last));
        return db::Database::open(path);
    }

  private slots:
    void initTestCase() {
        permuto_test::keepUserDataIn(dir_.filePath(QStringLiteral("dados")));
        demoFile_ = dir_.filePath(QStringLiteral("demo.dbk"));
        QProcess p;
        p.start(QStringLiteral(TELMORA_DB_PROGRAM),
                {QStringLiteral("demo"), demoFile_, QStringLiteral("3000")});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        // On a server, the demo is copied there whole.
        demo_ = permuto_test::registry(dir_.path(), QStringLiteral("demo.dbk"));
        QString why;
        if (demo_ != demoFile_)
            QVERIFY2(permuto_test::copyRegistry(demoFile_, demo_, &why), qPrintable(why));
        auto db = db::Database::open(demo_);
        labels_ = rotulos(*db);
        QCOMPARE(labels_.value(0), QStringLiteral("Profissão"));
    }

    void roundTrip_data() {
        QTest::addColumn<int>("formato");
        QTest::addColumn<QString>("file");
        QTest::newRow("csv") << int(Formato::Csv) << QStringLiteral("demo.csv");
        QTest::newRow("vcard 3.0") << int(Formato::VCard30) << QStringLiteral("demo3.vcf");
        QTest::newRow("vcard 4.0") << int(Formato::VCard40) << QStringLiteral("demo4.vcf");
    }
    // Every column of every person, and every group membership, comes back exactly.
    void roundTrip() {
        QFETCH(int, formato);
        QFETCH(QString, file);
        auto source = db::Database::open(demo_);
        OpcoesExportacao eo;
        eo.formato = Formato(formato);
        const QString path = dir_.filePath(file);
        QCOMPARE(exportaArquivo(*source, eo, path).pessoas, qint64(3000));

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A database whose labels differ: our own CSV layout is read by place, not by label.
        labels_.clear();
        auto target = emptyDatabase(file + QStringLiteral(".dbk"));
        labels_ = rotulos(*source);
        const Fonte fonte = leFonte(f.readAll(), rotulos(*target), false);
        QCOMPARE(registros(fonte).size(), 3000);
        OpcoesImportacao io;
        io.hoje = QDate(2026, 1, 2);
        io.duplicados = Duplicados::Incluir;  // the demo has namesakes and shared e-mails
        const ResultadoImportacao r = importa(*target, fonte, io);
        QCOMPARE(r.recusados, 0);
        QCOMPARE(r.incluidos, qint64(3000));

        const auto want = people(*source), got = people(*target);
        QCOMPARE(got.size(), want.size());
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            QCOMPARE(got.value(it.key()), it.value());
    }

    // The webmail form carries fewer fields; those it carries come back.
    void webmailKeepsWhatItCarries() {
        auto source = db::Database::open(demo_);
        OpcoesExportacao eo;
        eo.formato = Formato::CsvWebmail;
        const QString path = dir_.filePath(QStringLiteral("webmail.csv"));
        exportaArquivo(*source, eo, path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        auto target = emptyDatabase(QStringLiteral("webmail.dbk"));
        const Fonte fonte = leFonte(f.readAll(), {}, false);
        OpcoesImportacao io;
        io.hoje = QDate(2026, 1, 2);
        io.duplicados = Duplicados::Incluir;
        QCOMPARE(importa(*target, fonte, io).incluidos, qint64(3000));
        const QStringList cols = {QStringLiteral("nome"),    QStringLiteral("email"),
                                  QStringLiteral("ddd"),     QStringLiteral("telefone1"),
                                  QStringLiteral("celular"), QStringLiteral("logradouro"),
                                  QStringLiteral("rua"),     QStringLiteral("numero_casa"),
                                  QStringLiteral("cidade"),  QStringLiteral("estado"),
                                  QStringLiteral("cep"),     QStringLiteral("dtnascimento"),
                                  QStringLiteral("sexo"),    QStringLiteral("observacao")};
        auto a = source->openRecordset(QStringLiteral("select * from CLIENTES order by numero"));
        auto b = target->openRecordset(QStringLiteral("select * from CLIENTES order by numero"));
        for (; !a->eof(); a->moveNext(), b->moveNext())
            for (const QString& c : cols) QCOMPARE(b->value(c).toString(), a->value(c).toString());
    }

    // Values that need quoting, values holding the separators the export reads a block with
    // (U+001F between columns, U+001E between people), and two rows sharing a number: every
    // line says exactly what is stored, in the order of the numbers.
    void exportOfAwkwardValues() {
        auto reg = emptyDatabase(QStringLiteral("awkward.dbk"));
        const QString us(QChar(0x1F)), rs(QChar(0x1E));
        struct Row {
            int numero;
            QString nome, rua, obs;
        };
        const QList<Row> rows = {
            {1, QStringLiteral("ANA"), QStringLiteral(" R. A "), QStringLiteral("a,b \"c\"\nd")},
            {2, QStringLiteral("BRUNO"), QStringLiteral("R. B"), QStringLiteral("x") + us + u'y'},
            {3, QStringLiteral("CAIO"), QStringLiteral("r") + rs + u's', QString()},
            {4, QStringLiteral("DIVA"), QString(), QStringLiteral("mesma")},
            {4, QStringLiteral("DORA"), QString(), QStringLiteral("mesma")},
            {5, QStringLiteral("ELI"), QStringLiteral("E") + rs + QString(35, QChar(0x1F)),
             QString()},
        };
        for (const Row& r : rows)
            reg->execute(QStringLiteral("insert into CLIENTES (numero, nome, rua, observacao, "
                                        "dtnascimento) values (%1, %2, %3, %4, #12/31/1980#)")
                             .arg(r.numero)
                             .arg(db::sqlText(r.nome), db::sqlText(r.rua), db::sqlText(r.obs)));
        reg->execute(
            QStringLiteral("insert into GRUPOS (numero, nome, situacao) values (1, 'G;1', ' ')"));
        reg->execute(QStringLiteral(
            "insert into CLIENTES_GRUPOS (numero_cliente, numero_grupo) values (4, 1)"));
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        QCOMPARE(exporta(*reg, OpcoesExportacao{}, buf).pessoas, qint64(rows.size()));
        const CsvTable t = readCsv(buf.data());
        QCOMPARE(t.records.size(), rows.size() + 1);
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList cells = t.records[i + 1].cells;
            QCOMPARE(cells.size(), kCampoCount + 1);
            QCOMPARE(cells[cNumero], QString::number(rows[i].numero));
            QCOMPARE(cells[cNome], rows[i].nome);
            QCOMPARE(cells[cRua], rows[i].rua);
            QCOMPARE(cells[cObservacao], rows[i].obs);
            QCOMPARE(cells[cDtNascimento], QStringLiteral("31/12/1980"));
            QCOMPARE(cells[kCampoCount], rows[i].numero == 4 ? QStringLiteral("G\\;1") : QString());
        }
        // Read back, the group is one group.
        QCOMPARE(splitGroups(t.records[4].cells[kCampoCount]), QStringList{QStringLiteral("G;1")});
        // As a file to import, control characters in so many values are no contacts.
        const Fonte back = leFonte(buf.data(), {}, false);
        QVERIFY(back.naoTexto);
    }

    // A card whose extra text does not fit in the observation is stored with what fits; the
    // preview and the closing message say how many and what was left out, line by line.
    void observationLeftOverIsSaid() {
        auto reg = emptyDatabase(QStringLiteral("sobra.dbk"));
        const QByteArray file =
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\nNOTE:Prefere WhatsApp\r\n"
            "EMAIL:ana@a.com\r\nEMAIL:ana.silva@empresa-grande.com.br\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bia\r\nNOTE:curta\r\nEND:VCARD\r\n";
        const Fonte fonte = leFonte(file, {}, false);
        OpcoesImportacao io;
        io.hoje = QDate(2026, 1, 2);
        const Previa pv = previa(*reg, fonte, io);
        QCOMPARE(pv.novos, qint64(2));
        QCOMPARE(pv.recusados, qint64(0));
        QCOMPARE(pv.comSobra, qint64(1));
        QCOMPARE(pv.sobras.size(), 1);
        const QString said =
            QStringLiteral("linha 1: ficou de fora: E-mail: ana.silva@empresa-grande.com.br");
        QCOMPARE(pv.sobras[0].texto(), said);
        QCOMPARE(pv.primeiras.value(0).second.deixado,
                 QStringLiteral("E-mail: ana.silva@empresa-grande.com.br"));
        const ResultadoImportacao r = importa(*reg, fonte, io);
        QCOMPARE(r.incluidos, qint64(2));
        QCOMPARE(r.recusados, qint64(0));
        QCOMPARE(r.comSobra, qint64(1));
        QCOMPARE(r.sobras.value(0).texto(), said);
        QVERIFY2(r.mensagem().contains(
                     QStringLiteral("1 pessoa(s) gravada(s) sem parte do que o arquivo traz")),
                 qPrintable(r.mensagem()));
        auto rs =
            reg->openRecordset(QStringLiteral("select observacao from CLIENTES where nome='Ana'"));
        QCOMPARE(rs->value(0).toString(), QStringLiteral("Prefere WhatsApp"));
    }

    // A card's photo becomes the person's photo file, as the person screen keeps them: exported
    // with the photo (a JPEG file as its own bytes, another picture converted), imported into a
    // new database, the file is there, equal, beside its person; importing the same card again
    // over the person adds nothing, a different photo becomes the next photo.
    void photoRoundTrip_data() {
        QTest::addColumn<int>("formato");
        QTest::newRow("vcard 3.0 (base64)") << int(Formato::VCard30);
        QTest::newRow("vcard 4.0 (data: URI)") << int(Formato::VCard40);
    }
    void photoRoundTrip() {
        QFETCH(int, formato);
        const QString tag = QString::number(formato);
        auto source = emptyDatabase(QStringLiteral("fotos%1.dbk").arg(tag));
        source->execute(QStringLiteral(
            "insert into CLIENTES (numero, nome, nome_sem_acento) values (1, 'ANA', 'ANA')"));
        source->execute(QStringLiteral(
            "insert into CLIENTES (numero, nome, nome_sem_acento) values (2, 'BIA', 'BIA')"));
        source->execute(QStringLiteral(
            "insert into CLIENTES (numero, nome, nome_sem_acento) values (3, 'CAIO', 'CAIO')"));
        const QString from = frame::Pasta_Imagens(source->path());
        QImage a(64, 48, QImage::Format_RGB32), b(20, 30, QImage::Format_RGB32);
        a.fill(Qt::blue);
        b.fill(Qt::green);
        QVERIFY(a.save(frame::Caminho_Foto(from, 1, 1), "JPEG"));
        QVERIFY(b.save(frame::Caminho_Foto(from, 2, 1), "PNG"));  // a PNG in a .jpg, as it happens
        QFile fa(frame::Caminho_Foto(from, 1, 1));
        QVERIFY(fa.open(QIODevice::ReadOnly));
        const QByteArray jpeg = fa.readAll();

        OpcoesExportacao eo;
        eo.formato = Formato(formato);
        eo.foto = [from](qint64 n) { return primeiraFotoJpeg(from, n); };
        const QString path = dir_.filePath(QStringLiteral("fotos%1.vcf").arg(tag));
        QCOMPARE(exportaArquivo(*source, eo, path).pessoas, qint64(3));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray vcf = f.readAll();
        QCOMPARE(vcf.count("PHOTO"), 2);

        auto target = emptyDatabase(QStringLiteral("fotos%1b.dbk").arg(tag));
        const Fonte fonte = leFonte(vcf, {}, false);
        OpcoesImportacao io;
        io.hoje = QDate(2026, 1, 2);
        QCOMPARE(previa(*target, fonte, io).fotos, qint64(2));
        const ResultadoImportacao r = importa(*target, fonte, io);
        QCOMPARE(r.incluidos, qint64(3));
        QCOMPARE(r.fotos, qint64(2));
        QVERIFY2(r.mensagem().contains(QStringLiteral("2 foto(s) gravada(s)")),
                 qPrintable(r.mensagem()));
        const QString to = pastaFotos(target->path());
        auto bytesOf = [](const QString& file) {
            QFile g(file);
            return g.open(QIODevice::ReadOnly) ? g.readAll() : QByteArray();
        };
        QCOMPARE(frame::personPhotoFiles(to, 1), QStringList{frame::Caminho_Foto(to, 1, 1)});
        QCOMPARE(bytesOf(frame::Caminho_Foto(to, 1, 1)), jpeg);
        QCOMPARE(QImage(frame::Caminho_Foto(to, 2, 1)).size(), QSize(20, 30));
        QCOMPARE(frame::detectImageFormat(bytesOf(frame::Caminho_Foto(to, 2, 1))),
                 QByteArray("JPEG"));
        QVERIFY(frame::personPhotoFiles(to, 3).isEmpty());
        // Each photo's person is there, as in the source.
        for (const char* column : {"nome", "nome_sem_acento"}) {
            const QString q = QStringLiteral("select %1 from CLIENTES where numero=%2");
            for (int n : {1, 2}) {
                auto x = source->openRecordset(q.arg(QLatin1String(column)).arg(n));
                auto y = target->openRecordset(q.arg(QLatin1String(column)).arg(n));
                QVERIFY(!y->eof());
                QCOMPARE(y->value(0).toString(), x->value(0).toString());
            }
        }

        // The same file over the same people: nothing new.
        io.duplicados = Duplicados::Atualizar;
        QCOMPARE(importa(*target, fonte, io).fotos, qint64(2));
        QCOMPARE(frame::personPhotoFiles(to, 1).size(), 1);
        // Another photo for Ana: her photo 2.
        QImage c(10, 10, QImage::Format_RGB32);
        c.fill(Qt::red);
        QByteArray other;
        QBuffer buf(&other);
        buf.open(QIODevice::WriteOnly);
        c.save(&buf, "PNG");
        Registro novo = registros(fonte)[0];
        novo.pessoa.foto = other;
        QCOMPARE(importa(*target, {novo}, io).fotos, qint64(1));
        QCOMPARE(bytesOf(frame::Caminho_Foto(to, 1, 2)), other);
        QCOMPARE(bytesOf(frame::Caminho_Foto(to, 1, 1)), jpeg);
        // Bytes that are no picture: the person is stored, the photo is said not to be.
        novo.pessoa.foto = "not a picture";
        const ResultadoImportacao bad = importa(*target, {novo}, io);
        QCOMPARE(bad.atualizados, qint64(1));
        QCOMPARE(bad.fotos, qint64(0));
        QCOMPARE(bad.sobras.value(0).texto(),
                 QStringLiteral("linha 1: a foto do cartão não é uma imagem que se possa ler"));
    }

    // The stored people are found by name and e-mail even when those hold the separators they
    // are read with.
    void storedPeopleWithSeparators() {
        auto reg = emptyDatabase(QStringLiteral("sep.dbk"));
        const QString us(QChar(0x1F)), rs(QChar(0x1E));
        reg->execute(QStringLiteral("insert into CLIENTES (numero, nome, email) values (1, %1, '')")
                         .arg(db::sqlText(QStringLiteral("ANA") + us + QStringLiteral("X"))));
        reg->execute(
            QStringLiteral("insert into CLIENTES (numero, nome, email) values (2, 'BIA', %1)")
                .arg(db::sqlText(QStringLiteral("b") + rs + QStringLiteral("@ex.com"))));
        reg->execute(
            QStringLiteral("insert into CLIENTES (numero, nome, email) values (3, 'CAIO', "
                           "'caio@ex.com')"));
        const Existentes e(*reg);
        QCOMPARE(e.pessoas(), qint64(3));
        QList<Registro> rows(4);
        rows[0].pessoa[cNome] = QStringLiteral("Ana") + us + QStringLiteral("x");
        rows[1].pessoa[cNome] = QStringLiteral("Outra");
        rows[1].pessoa[cEmail] = QStringLiteral("b") + rs + QStringLiteral("@ex.com");
        rows[2].pessoa[cNome] = QStringLiteral("Caio");
        rows[3].pessoa[cNome] = QStringLiteral("Nova");
        OpcoesImportacao io;
        io.hoje = QDate(2026, 1, 2);
        const Previa p = previa(e, rows, io);
        QCOMPARE(p.existentes, qint64(3));
        QCOMPARE(p.novos, qint64(1));
    }

    // A file that cannot be written (a full disk) stops the export with the reason, whatever
    // format, whether the writing runs beside the reading or not.
    void exportToAFullDisk_data() {
        QTest::addColumn<int>("formato");
        QTest::addColumn<bool>("photos");
        QTest::newRow("csv") << int(Formato::Csv) << false;
        QTest::newRow("vcard") << int(Formato::VCard30) << false;
        QTest::newRow("vcard with photos (no thread)") << int(Formato::VCard30) << true;
    }
    void exportToAFullDisk() {
        QFETCH(int, formato);
        QFETCH(bool, photos);
        class Full : public QIODevice {
          protected:
            qint64 readData(char*, qint64) override { return -1; }
            qint64 writeData(const char*, qint64 n) override {
                written_ += n;
                if (written_ > 100000) {
                    setErrorString(QStringLiteral("disco cheio"));
                    return -1;
                }
                return n;
            }
            qint64 written_ = 0;
        } full;
        full.open(QIODevice::WriteOnly);
        auto source = db::Database::open(demo_);
        OpcoesExportacao eo;
        eo.formato = Formato(formato);
        if (photos) eo.foto = [](qint64) { return QByteArray(); };
        try {
            exporta(*source, eo, full);
            QFAIL("no error");
        } catch (const db::Error& e) {
            QCOMPARE(e.kind(), db::ErrorKind::Io);
            QVERIFY2(e.description().contains(QStringLiteral("disco cheio")),
                     qPrintable(e.description()));
        }
    }

    // Values the readers could take for something else come back as they were, in every
    // format that carries them: a street holding a comma and digits (no house number is made of
    // them), a street beginning with a street type but stored without one, a group holding ";".
    void roundTripAddsNothing_data() {
        QTest::addColumn<int>("formato");
        QTest::newRow("csv") << int(Formato::Csv);
        QTest::newRow("webmail") << int(Formato::CsvWebmail);
        QTest::newRow("vcard 3.0") << int(Formato::VCard30);
        QTest::newRow("vcard 4.0") << int(Formato::VCard40);
    }
    void roundTripAddsNothing() {
        QFETCH(int, formato);
        const QString tag = QString::number(formato);
        auto reg = emptyDatabase(QStringLiteral("exact%1.dbk").arg(tag));
        reg->execute(QStringLiteral(
            "insert into CLIENTES (numero, nome, logradouro, rua, numero_casa, email) values "
            "(1, 'ANA', '', 'das Flores, 123', '', 'ana@ex.com'), "
            "(2, 'BIA', '', 'R. Sete, 7', '', 'bia@ex.com'), "
            "(3, 'CAIO', 'Av.', 'Brasil', '500', 'caio@ex.com')"));
        reg->execute(
            QStringLiteral("insert into GRUPOS (numero, nome, situacao) values (101, 'PAIS; "
                           "MESTRES', ' '), (102, 'CORAL', ' ')"));
        reg->execute(
            QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente, numero_grupo) "
                           "values (1, 101), (1, 102), (2, 101)"));
        OpcoesExportacao eo;
        eo.formato = Formato(formato);
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        QCOMPARE(exporta(*reg, eo, buf).pessoas, qint64(3));
        auto back = emptyDatabase(QStringLiteral("back%1.dbk").arg(tag));
        OpcoesImportacao io;
        io.hoje = QDate(2026, 1, 2);
        QCOMPARE(importa(*back, leFonte(buf.data(), {}, false), io).incluidos, qint64(3));
        const QString columns = QStringLiteral(
            "select logradouro & '|' & rua & '|' & numero_casa from CLIENTES order by numero");
        auto a = reg->openRecordset(columns);
        auto b = back->openRecordset(columns);
        // The webmail form has one street line and no columns of ours: "das Flores, 123" reads
        // there as street and number, as any address book reads it.
        for (; formato != int(Formato::CsvWebmail) && !a->eof(); a->moveNext(), b->moveNext())
            QCOMPARE(b->value(0).toString(), a->value(0).toString());
        const QString groups = QStringLiteral(
            "select CLIENTES_GRUPOS.numero_cliente & ':' & GRUPOS.nome from CLIENTES_GRUPOS, "
            "GRUPOS where GRUPOS.numero = CLIENTES_GRUPOS.numero_grupo order by 1");
        QStringList want, got;
        for (auto r = reg->openRecordset(groups); !r->eof(); r->moveNext())
            want << r->value(0).toString();
        for (auto r = back->openRecordset(groups); !r->eof(); r->moveNext())
            got << r->value(0).toString();
        QCOMPARE(got, want);
    }

    // A file whose junk comes after a block of good rows writes nothing; a file cut short of
    // being read (gone while the import ran) keeps whole chunks.
    void junkLateInTheFileWritesNothing() {
        auto reg = emptyDatabase(QStringLiteral("junk.dbk"));
        QByteArray file = "nome,email\r\n";
        for (int i = 0; i < 80000; ++i)
            file += QStringLiteral("PESSOA %1,p%1@ex.com\r\n").arg(i).toUtf8();
        file += QByteArray("\x7f\x00\x01\x02binario\r\n", 13);
        const Fonte f = leFonte(file, {}, false);
        QVERIFY(f.erro.isEmpty());  // the beginning is fine
        OpcoesImportacao io;
        io.hoje = QDate(2026, 1, 2);
        io.bloco = 1000;
        const Previa pv = previa(*reg, f, io);
        QVERIFY(pv.naoTexto);
        const ResultadoImportacao r = importa(*reg, f, io);
        QVERIFY(r.naoTexto);
        QCOMPARE(r.incluidos, qint64(0));
        QVERIFY2(r.mensagem().endsWith(QStringLiteral("Nada foi importado.")),
                 qPrintable(r.mensagem()));
        QCOMPARE(people(*reg).size(), 0);
    }

    // A group's export holds exactly that group's people.
    void exportOfOneGroup() {
        auto source = db::Database::open(demo_);
        auto count = source->openRecordset(
            QStringLiteral("select count(*) from CLIENTES where numero in (select numero_cliente "
                           "from CLIENTES_GRUPOS where numero_grupo=2)"));
        const qint64 want = count->value(0).toLongLong();
        QVERIFY(want > 500 && want < 2500);
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        OpcoesExportacao eo;
        eo.formato = Formato::VCard40;
        eo.grupo = 2;
        QCOMPARE(exporta(*source, eo, buf).pessoas, want);
        const Fonte f = leFonte(buf.data(), {}, false);
        QCOMPARE(registros(f).size(), want);
        for (const Registro& r : registros(f))
            QVERIFY(r.pessoa.grupos.contains(QStringLiteral("ALUNOS")));
    }

    // Importing the export back into its own database: every row is an existing person; the
    // three choices skip, update in place or add them, and the preview says so beforehand.
    void duplicatesChoice_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<qint64>("added");
        QTest::addColumn<qint64>("updated");
        QTest::addColumn<qint64>("skipped");
        QTest::newRow("pular") << int(Duplicados::Pular) << qint64(0) << qint64(0) << qint64(1);
        QTest::newRow("atualizar")
            << int(Duplicados::Atualizar) << qint64(0) << qint64(1) << qint64(0);
        QTest::newRow("incluir") << int(Duplicados::Incluir) << qint64(1) << qint64(0) << qint64(0);
    }
    void duplicatesChoice() {
        QFETCH(int, choice);
        QFETCH(qint64, added);
        QFETCH(qint64, updated);
        QFETCH(qint64, skipped);
        const QString copy =
            permuto_test::registry(dir_.path(), QStringLiteral("dup%1.dbk").arg(choice));
        QString why;
        QVERIFY2(permuto_test::copyRegistry(demoFile_, copy, &why), qPrintable(why));
        auto db = db::Database::open(copy);
        // The demo has a few namesakes and shared e-mails; with those the file's second person
        // would update the first one. Here every person is found as itself.
        {
            QSet<QString> names, emails;
            QStringList repeated;
            auto rs = db->openRecordset(
                QStringLiteral("select numero, nome, email from CLIENTES order by numero"));
            for (; !rs->eof(); rs->moveNext()) {
                const QString n = chaveNome(rs->value(1).toString()),
                              e = chaveEmail(rs->value(2).toString());
                if (names.contains(n) || (!e.isEmpty() && emails.contains(e)))
                    repeated << rs->value(0).toString();
                names << n;
                if (!e.isEmpty()) emails << e;
            }
            QVERIFY(!repeated.isEmpty());
            QCOMPARE(db->execute(QStringLiteral("delete from CLIENTES where numero in (%1)")
                                     .arg(repeated.join(u','))),
                     qint64(repeated.size()));
        }
        const qint64 count = people(*db).size();
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        exporta(*db, OpcoesExportacao{}, buf);
        const Fonte f = leFonte(buf.data(), rotulos(*db), false);
        const auto before = people(*db);
        OpcoesImportacao io;
        io.hoje = QDate(2026, 1, 2);
        io.duplicados = Duplicados(choice);
        const Previa pv = previa(*db, registros(f), io);
        QCOMPARE(pv.existentes, count);
        QCOMPARE(pv.novos + pv.recusados, qint64(0));
        QCOMPARE(people(*db), before);  // the preview wrote nothing
        const ResultadoImportacao r = importa(*db, registros(f), io);
        // The table gives 1 for the column that takes every row.
        QCOMPARE(r.incluidos, added * count);
        QCOMPARE(r.atualizados, updated * count);
        QCOMPARE(r.pulados, skipped * count);
        const auto after = people(*db);
        QCOMPARE(after.size(), before.size() + added * count);
        if (choice != int(Duplicados::Incluir))
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                QCOMPARE(after.value(it.key()), it.value());  // updated with the same values
        else  // the added copies are numbered after the highest number
            QCOMPARE(after.lastKey(), before.lastKey() + count);
    }

    // Repeats inside the file count like people already stored; a registration number already
    // used is left out when the setting asks for unique ones (the person is stored without it);
    // an update writes only what the file gives.
    void repeatsAndRegistrationNumbers() {
        const QString copy = permuto_test::registry(dir_.path(), QStringLiteral("rep.dbk"));
        QString why;
        QVERIFY2(permuto_test::copyRegistry(demoFile_, copy, &why), qPrintable(why));
        auto db = db::Database::open(copy);
        const Fonte f = leFonte(
            "nome,email,matricula,celular\n"
            "NOVA PESSOA UM,nova1@ex.com.br,,\n"
            "Nova Pessoa Um,,,\n"                // same folded name as line 2
            "OUTRA,NOVA1@EX.COM.BR,,\n"          // same e-mail as line 2
            "MAIS UMA,mais@ex.com.br,000001,\n"  // person 1's registration number
            "PESSOA SEM NADA,,NOVA-MAT,99999-1234\n",
            {}, false);
        QCOMPARE(registros(f).size(), 5);
        OpcoesImportacao io;
        io.hoje = QDate(2026, 1, 2);
        io.repetirMatricula = false;
        io.duplicados = Duplicados::Pular;
        const Previa pv = previa(*db, f, io);
        QCOMPARE(pv.novos, 3);
        QCOMPARE(pv.existentes, 2);
        QCOMPARE(pv.recusados, 0);
        QCOMPARE(pv.comSobra, 1);
        QCOMPARE(
            pv.sobras.value(0).texto(),
            QStringLiteral("linha 5: ficou de fora: Matrícula: 000001 (já é de outra pessoa)"));
        io.repetirMatricula = true;
        QCOMPARE(previa(*db, f, io).comSobra, 0);

        io.repetirMatricula = false;
        const qint64 max = db->openRecordset(QStringLiteral("select max(numero) from CLIENTES"))
                               ->value(0)
                               .toLongLong();
        const ResultadoImportacao r = importa(*db, f, io);
        QCOMPARE(r.incluidos, 3);
        QCOMPARE(r.pulados, 2);
        QCOMPARE(r.recusados, 0);
        QCOMPARE(r.comSobra, 1);
        auto mais = db->openRecordset(
            QStringLiteral("select matricula from CLIENTES where numero=%1").arg(max + 2));
        QCOMPARE(mais->value(0).toString(), QString());

        // Update: the stored person keeps what the file leaves empty.
        auto before = db->openRecordset(QStringLiteral("select * from CLIENTES where numero=1"));
        const QString nome = before->value(QStringLiteral("nome")).toString();
        const QString tel = before->value(QStringLiteral("telefone1")).toString();
        const QString email = before->value(QStringLiteral("email")).toString();
        QVERIFY(!tel.isEmpty() && !email.isEmpty());
        const Fonte u = leFonte(QStringLiteral("nome,email,celular\n%1,%2,91234-0000\n")
                                    .arg(nome.toLower(), email)
                                    .toUtf8(),
                                {}, false);
        io.duplicados = Duplicados::Atualizar;
        QCOMPARE(importa(*db, registros(u), io).atualizados, 1);
        auto after = db->openRecordset(QStringLiteral("select * from CLIENTES where numero=1"));
        QCOMPARE(after->value(QStringLiteral("celular")).toString(), QStringLiteral("91234-0000"));
        QCOMPARE(after->value(QStringLiteral("telefone1")).toString(), tel);
        QCOMPARE(after->value(QStringLiteral("nome")).toString(), nome.toLower());
        QCOMPARE(after->value(QStringLiteral("nome_sem_acento")).toString(),
                 text_rules::Remove_Acentos(nome.toLower()));
    }

    // Cancelling between chunks: whole chunks are in, nothing of the rest, and the counts say so.
    void cancelKeepsWholeChunks() {
        auto source = db::Database::open(demo_);
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        exporta(*source, OpcoesExportacao{}, buf);
        const Fonte f = leFonte(buf.data(), {}, false);
        auto target = emptyDatabase(QStringLiteral("cancel.dbk"));
        OpcoesImportacao io;
        io.hoje = QDate(2026, 1, 2);
        io.duplicados = Duplicados::Incluir;
        io.bloco = 700;
        CancelAfter observer(2);  // the first report is before any chunk
        const ResultadoImportacao r = importa(*target, registros(f), io, &observer);
        QVERIFY(r.cancelado);
        QCOMPARE(r.incluidos, qint64(1400));
        QCOMPARE(r.lidos, qint64(1400));
        QCOMPARE(people(*target).size(), 1400);
        QVERIFY(r.mensagem().startsWith(QStringLiteral("Importação cancelada. 1400 incluído(s)")));
    }
};

QTEST_GUILESS_MAIN(TstPermutoRoundtrip)
#include "tst_permuto_roundtrip.moc"
