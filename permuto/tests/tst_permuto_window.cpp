// The window over a real registry file: the preview of a CSV file, a column's mapping changed
// and remembered, the duplicates choice, the import's closing message and an export.
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

#include "db/feedback.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "middle/testkit/sandbox.h"
#include "middle/testkit/scripted_ui.h"
#include "permuto/frm_permuto.h"
#include "permuto/tests/registry_location.h"
#include "permuto/vcard.h"

using namespace permuto;

namespace {
// A Feedback that only keeps the last message it gets, so creating and opening the database shows
// nothing and the test can still read what was said.
class Quiet : public db::Feedback {
  public:
    void message(const QString& text) override { last = text; }
    QString last;
};

// Five data rows under a header, separated by semicolons with CRLF endings. Two rows are new
// people. One row has an empty name and is refused. One row has a name longer than the name field,
// so it is imported cut and counted as having something left out. The last row matches the stored
// person 7, whose name is stored in upper case without accents.
const QByteArray kFile =
    "Nome;E-mail;Celular;Cidade;Apelido\r\n"
    "ANA SOUZA;ana@ex.com.br;(11) 99999-0001;SÃO PAULO;Aninha\r\n"
    "JOSÉ D'ÁVILA;jose@ex.com.br;(11) 99999-0002;CAMPINAS;Zé\r\n"
    ";ninguem@ex.com.br;;;\r\n"
    "BRUNO COM UM NOME MUITO MAIS LONGO DO QUE O CAMPO DE NOME ACEITA;b@ex.com.br;;;\r\n"
    "Maria Silva;maria@ex.com.br;;RECIFE;Mari\r\n";

// The where text is appended to the query as it is, so it must begin with a space. The count comes
// from the first column of the first row.
int count(db::Database& db, const QString& where = QString()) {
    auto rs = db.openRecordset(QStringLiteral("select count(*) from CLIENTES") + where);
    return rs->value(0).toInt();
}
}  // namespace

class TstPermutoWindow : public QObject {
    Q_OBJECT
  private slots:
    void previewImportAndExport() {
        // The user-data folder is moved into the sandbox before the window exists. The column
        // mapping the window remembers is checked later with mapaLembrado.
        Sandbox box;
        permuto_test::keepUserDataIn(box.baseFolder);
        const QString dbPath = permuto_test::registry(box.dir.path(), QStringLiteral("reg.dbk"));
        Quiet q;
        // Creates an empty registry at dbPath, with no extra options. Any message it raises goes
        // to Quiet.
        QVERIFY(db::Cria_Banco(dbPath, {}, q));
        db::Connection connection(q);
        QVERIFY(connection.Abre_Banco(dbPath));
        // Maria is already there, with her name typed in upper case and without accents.
        connection.database()->execute(QStringLiteral(
            "insert into CLIENTES (numero, nome, nome_sem_acento, email) values (7, 'MARIA "
            "SILVA', 'MARIA SILVA', '')"));
        const QString csv = box.dir.filePath(QStringLiteral("contatos.csv"));
        Sandbox::writeFile(csv, kFile);

        ui::ScriptedUi ui;
        // Fixes the clock the window reads, so anything it stamps on import is always the same.
        ui.setNow(QDateTime(QDate(2026, 5, 6), QTime(10, 0)));
        frmPermuto w(ui, connection);
        // The dialog's answer is queued before the click that asks for it. ScriptedUi hands out
        // answers in the order they were expected.
        ui.expectOpenFile(csv);
        w.cmdEscolher_Click();
        auto* counts = w.findChild<QLabel*>(QStringLiteral("lblContagem"));
        // There are three new rows, the existing person 7, the row with an empty name, and the row
        // with the long name. The long-name row counts both as new and as having something left
        // out.
        QCOMPARE(counts->text(), QStringLiteral("Novas: 3    Já existentes: 1    Recusadas: 1    "
                                                "Com algo deixado de fora: 1"));
        auto* refusals = w.findChild<QListWidget*>(QStringLiteral("lstRecusas"));
        QCOMPARE(refusals->count(), 2);
        QCOMPARE(refusals->item(0)->text(), QStringLiteral("linha 4: nome em branco"));
        QCOMPARE(refusals->item(1)->text(),
                 QStringLiteral("linha 5: ficou de fora: Nome completo: BRUNO COM UM NOME MUITO "
                                "MAIS LONGO DO QUE O CAMPO DE NOME ACEITA"));
        auto* preview = w.findChild<QTableWidget*>(QStringLiteral("grdPrevia"));
        // The preview holds the three new rows and the existing row, not the refused one. Column 0
        // of row 1 shows 3, the file line of that row.
        QCOMPARE(preview->rowCount(), 4);
        QCOMPARE(preview->item(1, 0)->text(), QStringLiteral("3"));
        QCOMPARE(preview->item(1, 1)->text(), QStringLiteral("JOSÉ D'ÁVILA"));
        QCOMPARE(preview->item(1, 3)->text(), QStringLiteral("11"));  // ddd from the number
        QCOMPARE(count(*connection.database()), 1);                   // nothing written yet
        // The window has read the stored people once, when the file was loaded.
        QCOMPARE(w.leiturasExistentes(), 1);

        // The column "Apelido" goes to the observation, named; mapped to the free field 1
        // instead, and that is remembered.
        auto* map = w.findChild<QComboBox*>(QStringLiteral("cmbCampo4"));
        // Column 4 ("Apelido") starts out mapped to the labelled observation, so row 0's
        // observation reads "Apelido: Aninha". Choosing free field 1 is expected to be stored
        // against this exact list of headers.
        QVERIFY(map);
        QCOMPARE(map->currentData().toInt(), int(kObsRotulada));
        QCOMPARE(preview->item(0, 6)->text(), QStringLiteral("Apelido: Aninha"));
        map->setCurrentIndex(map->findData(int(cCampo1)));
        QCOMPARE(mapaLembrado(QStringList{QStringLiteral("Nome"), QStringLiteral("E-mail"),
                                          QStringLiteral("Celular"), QStringLiteral("Cidade"),
                                          QStringLiteral("Apelido")})
                     .value(4),
                 int(cCampo1));

        // Updating the existing person: counts unchanged, the choice says what happens.
        w.findChild<QRadioButton*>(QStringLiteral("optIncluir"))->setChecked(true);
        // Include is checked first so that switching to update is a real change of choice. The
        // counts must stay as they were, because only the action on the existing row changes.
        w.findChild<QRadioButton*>(QStringLiteral("optAtualizar"))->setChecked(true);
        QCOMPARE(counts->text(), QStringLiteral("Novas: 3    Já existentes: 1    Recusadas: 1    "
                                                "Com algo deixado de fora: 1"));
        // Neither the new mapping nor the choices read the stored people again.
        QCOMPARE(w.leiturasExistentes(), 1);
        // Three rows are included and person 7 is updated. The long name is the one person saved
        // without part of the file.
        ui.expectMessage(QStringLiteral(
            "3 incluído(s), 1 atualizado(s), 0 já existente(s) não importado(s), 1 recusado(s). "
            "1 pessoa(s) gravada(s) sem parte do que o arquivo traz"));
        w.cmdImportar_Click();
        ui.verifyDone();
        db::Database& db = *connection.database();
        // The count is 4 because the existing row was updated, not added. New people take numbers
        // 8, 9 and 10, after the stored 7, in file order.
        QCOMPARE(count(db), 4);
        // The stored name is the file's name cut to the size of the name field.
        QCOMPARE(count(db, QStringLiteral(" where numero=10 and nome='BRUNO COM UM NOME MUITO MAIS "
                                          "LONGO DO QUE O CAMPO DE NOME'")),
                 1);
        // The update fills the empty e-mail of person 7, puts the nickname in free field 1, and
        // takes the domain from the part after "@".
        QCOMPARE(count(db, QStringLiteral(" where numero=7 and email='maria@ex.com.br' and "
                                          "campo1='Mari' and dominio='ex.com.br'")),
                 1);
        // "(11) 99999-0002" is split into area code 11 and number 99999-0002. The unaccented name
        // stores the apostrophe as "´". With no landline in the file, telefone1 holds "0".
        QCOMPARE(count(db, QStringLiteral(" where numero=9 and nome_sem_acento='JOSE D´AVILA' "
                                          "and celular='99999-0002' and ddd='11' and "
                                          "telefone1='0' and campo1='Zé'")),
                 1);
        // The new ones got the default group of a new database? None is set: no membership.
        auto links = db.openRecordset(QStringLiteral("select count(*) from CLIENTES_GRUPOS"));
        // The new registry sets no default group, so no person is linked to any group.
        QCOMPARE(links->value(0).toInt(), 0);
        // The preview after the import: everything is there now.
        QCOMPARE(counts->text(), QStringLiteral("Novas: 0    Já existentes: 4    Recusadas: 1    "
                                                "Com algo deixado de fora: 1"));
        // Importing reads the stored people once more, which makes two reads in all.
        QCOMPARE(w.leiturasExistentes(), 2);

        // Export of everybody as vCard 4.0.
        const QString out = box.dir.filePath(QStringLiteral("saida.vcf"));
        // The format is chosen by the Formato value stored as item data, not by the item's
        // position in the list.
        auto* format = w.findChild<QComboBox*>(QStringLiteral("cmbFormato"));
        format->setCurrentIndex(format->findData(int(Formato::VCard40)));
        ui.expectSaveFile(out);
        ui.expectMessage(QStringLiteral("4 pessoa(s) exportada(s)"));
        w.cmdExportar_Click();
        ui.verifyDone();
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray vcf = f.readAll();
        // The photo box is still unticked, so none of the four cards may carry a PHOTO.
        QCOMPARE(vcf.count("BEGIN:VCARD"), 4);
        QVERIFY(vcf.contains("VERSION:4.0"));
        QVERIFY(vcf.contains("FN:JOSÉ D'ÁVILA"));
        QVERIFY(!vcf.contains("PHOTO"));

        // With the first photo: Maria (7) has one in the images folder of the database.
        QImage photo(40, 30, QImage::Format_RGB32);
        // The photo file is named from the person's number padded to five digits, followed by P01.
        // It sits in the folder photoFolder gives for this registry.
        photo.fill(Qt::red);
        const QString photos =
            permuto_test::photoFolder(dbPath, box.dir.filePath(QStringLiteral("imagens/reg/")));
        QDir().mkpath(photos);
        QVERIFY(photo.save(photos + QStringLiteral("00007P01.jpg"), "JPEG"));
        // vCard 3.0 is chosen with photos on, so the photo is written as an ENCODING=b property.
        // The check below reads it back through readVCards.
        format->setCurrentIndex(format->findData(int(Formato::VCard30)));
        w.findChild<QCheckBox*>(QStringLiteral("chkFoto"))->setChecked(true);
        ui.expectSaveFile(out);
        ui.expectMessage(QStringLiteral("4 pessoa(s) exportada(s)"));
        w.cmdExportar_Click();
        ui.verifyDone();
        QFile g(out);
        QVERIFY(g.open(QIODevice::ReadOnly));
        const QList<VCard> cards = readVCards(g.readAll());
        QCOMPARE(cards.size(), 4);
        int withPhoto = 0;
        for (const VCard& c : cards)
            if (const VProperty* ph = c.first(QStringLiteral("PHOTO"))) {
                ++withPhoto;
                // Only person 7 has a photo file. The name is the one the update wrote, spelled as
                // in the file, and the JPEG must decode back to 40 by 30.
                QCOMPARE(mapVCard(c)[cNome], QStringLiteral("Maria Silva"));
                QImage back;
                QVERIFY(back.loadFromData(ph->binary, "JPEG"));
                QCOMPARE(back.size(), QSize(40, 30));
            }
        QCOMPARE(withPhoto, 1);
    }

    // The lists a screen reader must name carry their names; the column header shows its whole
    // caption; the columns no field takes are said; a file that is no contacts is refused with
    // its reason and nothing to import.
    void namesCaptionsAndRefusals() {
        // Same set-up as the first test: a fresh registry in its own sandbox.
        Sandbox box;
        permuto_test::keepUserDataIn(box.baseFolder);
        const QString dbPath = permuto_test::registry(box.dir.path(), QStringLiteral("reg.dbk"));
        Quiet q;
        QVERIFY(db::Cria_Banco(dbPath, {}, q));
        db::Connection connection(q);
        QVERIFY(connection.Abre_Banco(dbPath));
        const QString csv = box.dir.filePath(QStringLiteral("outlook.csv"));
        // This file is separated by commas. Priority, User 1 and Hobby are columns that no field
        // takes. User 1 has a value in one of the two rows.
        Sandbox::writeFile(
            csv,
            "First Name,Last Name,E-mail Address,Priority,User 1,Hobby\r\n"
            "Ana,Souza,ana@ex.com,Normal,sócia,\r\nBia,Lima,bia@ex.com,Normal,,\r\n");
        ui::ScriptedUi ui;
        ui.setNow(QDateTime(QDate(2026, 5, 6), QTime(10, 0)));
        frmPermuto w(ui, connection);
        // The window is shown so that isVisible and the header's section sizes reflect real
        // layout.
        w.show();
        // Before any file (and for a vCard file, which has no columns), the header is whole.
        auto* map = w.findChild<QTableWidget*>(QStringLiteral("grdMapa"));
        // Before any file is loaded, the first column of the mapping grid must be wider than its
        // caption's text.
        const QString caption = map->horizontalHeaderItem(0)->text();
        QCOMPARE(caption, QStringLiteral("Coluna do arquivo"));
        QVERIFY(map->horizontalHeader()->sectionSize(0) >
                map->horizontalHeader()->fontMetrics().horizontalAdvance(caption));
        // carregaArquivo loads the path directly, with no file dialog to script.
        w.carregaArquivo(csv);
        for (const char* name : {"grdMapa", "grdPrevia", "lstRecusas"}) {
            auto* widget = w.findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY(widget);
            // QVERIFY2 prints the widget's object name when its accessible name is empty.
            QVERIFY2(!widget->accessibleName().isEmpty(), name);
        }
        QVERIFY(map->horizontalHeader()->sectionSize(0) >
                map->horizontalHeader()->fontMetrics().horizontalAdvance(caption));
        auto* unmapped = w.findChild<QLabel*>(QStringLiteral("lblSemCampo"));
        QVERIFY(unmapped->isVisible());
        // The label names each column no field takes, with how many rows hold a value in it.
        QVERIFY2(unmapped->text().contains(QStringLiteral("Priority (sem valores), User 1 (1 "
                                                          "linha(s) com valor), Hobby (sem "
                                                          "valores)")),
                 qPrintable(unmapped->text()));
        auto* import = w.findChild<QPushButton*>(QStringLiteral("cmdImportar"));
        QVERIFY(import->isEnabled());

        const QString junk = box.dir.filePath(QStringLiteral("foto.csv"));
        // Twelve bytes that are not contacts text, under a .csv name. Loading them must raise the
        // message, disable Import and leave the preview empty.
        Sandbox::writeFile(junk, QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01", 12));
        ui.expectMessage(QStringLiteral("Nada pode ser importado de \"%1\".").arg(junk));
        w.carregaArquivo(junk);
        ui.verifyDone();
        QVERIFY(!import->isEnabled());
        QCOMPARE(w.findChild<QTableWidget*>(QStringLiteral("grdPrevia"))->rowCount(), 0);
    }

    // A card whose extra text does not fit: the preview shows the observation as it will be
    // stored beside what was left out, counts it and lists it; the closing message says it; the
    // card's photo becomes the person's photo file.
    void leftOverAndPhoto() {
        // Same set-up as the first test: a fresh registry in its own sandbox.
        Sandbox box;
        permuto_test::keepUserDataIn(box.baseFolder);
        const QString dbPath = permuto_test::registry(box.dir.path(), QStringLiteral("reg.dbk"));
        Quiet q;
        QVERIFY(db::Cria_Banco(dbPath, {}, q));
        db::Connection connection(q);
        QVERIFY(connection.Abre_Banco(dbPath));
        QImage photo(16, 12, QImage::Format_RGB32);
        // The PNG is built in memory so its exact bytes can be compared with the stored file
        // later.
        photo.fill(Qt::blue);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        photo.save(&buf, "PNG");
        const QString vcf = box.dir.filePath(QStringLiteral("c.vcf"));
        // A vCard 4.0 with a note, two e-mails and a PNG given as a base64 data URI. The second
        // e-mail does not fit in the observation, so it is left out.
        Sandbox::writeFile(vcf,
                           "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ana\r\nNOTE:Prefere WhatsApp\r\n"
                           "EMAIL:ana@a.com\r\nEMAIL:ana.silva@empresa-grande.com.br\r\n"
                           "PHOTO:data:image/png;base64," +
                               png.toBase64() + "\r\nEND:VCARD\r\n");
        ui::ScriptedUi ui;
        ui.setNow(QDateTime(QDate(2026, 5, 6), QTime(10, 0)));
        frmPermuto w(ui, connection);
        w.carregaArquivo(vcf);
        auto* counts = w.findChild<QLabel*>(QStringLiteral("lblContagem"));
        // "Com foto" appears in the counts when the file carries photos.
        QCOMPARE(counts->text(), QStringLiteral("Novas: 1    Já existentes: 0    Recusadas: 0    "
                                                "Com foto: 1    Com algo deixado de fora: 1"));
        auto* preview = w.findChild<QTableWidget*>(QStringLiteral("grdPrevia"));
        int obs = -1, fora = -1;
        // Columns are found by their header text. The test needs the left-out column right after
        // the observation column.
        for (int c = 0; c < preview->columnCount(); ++c) {
            const QString h = preview->horizontalHeaderItem(c)->text();
            if (h == u"observacao") obs = c;
            if (h == QStringLiteral("Deixado de fora")) fora = c;
        }
        QVERIFY(obs > 0 && fora == obs + 1);
        QCOMPARE(preview->item(0, obs)->text(), QStringLiteral("Prefere WhatsApp"));
        QCOMPARE(preview->item(0, fora)->text(),
                 QStringLiteral("E-mail: ana.silva@empresa-grande.com.br"));
        auto* list = w.findChild<QListWidget*>(QStringLiteral("lstRecusas"));
        const QString said =
            QStringLiteral("linha 1: ficou de fora: E-mail: ana.silva@empresa-grande.com.br");
        // The card's line is the line of its BEGIN, here 1.
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), said);
        ui.expectMessage(QStringLiteral(
            "1 incluído(s), 0 atualizado(s), 0 já existente(s) não importado(s), 0 recusado(s). "
            "1 foto(s) gravada(s). 1 pessoa(s) gravada(s) sem parte do que o arquivo traz (não "
            "coube nos campos); o que ficou de fora está na lista."));
        w.cmdImportar_Click();
        ui.verifyDone();
        // Person number 1 (the first in an empty registry) gets the photo file 00001P01.jpg. Its
        // bytes must equal the PNG exactly.
        QFile stored(
            permuto_test::photoFolder(dbPath, box.dir.filePath(QStringLiteral("imagens/reg/"))) +
            QStringLiteral("00001P01.jpg"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), png);
        QCOMPARE(count(*connection.database(),
                       QStringLiteral(" where numero=1 and observacao='Prefere WhatsApp'")),
                 1);
    }
};

QTEST_MAIN(TstPermutoWindow)
#include "tst_permuto_window.moc"
