// Pictures of Permuto's import preview, for people to look at:
//   permuto_shots FOLDER
// writes FOLDER/permuto_previa_observacao.png: a vCard file over a registry holding one of its
// people: a card whose extra text does not all fit in the observation, one with a photo, one
// with a date that is no date, one already there; and FOLDER/permuto_previa_outlook.png: the
// rows of an Outlook export, its columns mapped, the ones no field takes said.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "db/feedback.h"
#include "db/schema.h"
#include "middle/ui/qt_ui.h"
#include "permuto/frm_permuto.h"

namespace {
// Feedback that drops every message, so creating the registry prints nothing.
class Quiet : public db::Feedback {
  public:
    void message(const QString&) override {}
};
}  // namespace

// Builds a registry in a temporary folder, writes a vCard file and an Outlook-style CSV next to
// it, loads each into one preview window and saves a grab of it; it returns 1 at the first step
// that fails and 0 only when both pictures are saved.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Without an argument the pictures go to the current folder; mkpath makes the folder when it
    // is not there.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    // Holds the registry and both input files, and is removed with everything in it when main
    // returns.
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("registro.dbk"));
    Quiet q;
    if (!db::Cria_Banco(dbPath, {}, q)) return 1;
    db::Connection connection(q);
    if (!connection.Abre_Banco(dbPath)) return 1;
    // The stored person's e-mail equals the third card's, so the preview finds one card already
    // there.
    connection.database()->execute(QStringLiteral(
        "insert into CLIENTES (numero, nome, nome_sem_acento, email) values (1, 'CARLA "
        "MENDES', 'CARLA MENDES', 'carla@ex.com.br')"));

    // A small solid-colour picture saved as JPEG in memory; its base64 becomes the second card's
    // PHOTO value.
    QImage photo(48, 64, QImage::Format_RGB32);
    photo.fill(QColor(40, 90, 160));
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    photo.save(&buf, "JPEG");
    // Four cards: one with extra text (second e-mail, fourth phone, organisation, categories with
    // escaped comma and semicolon), one with a long note and a photo, the stored person, and one
    // born on February 30.
    const QByteArray cards =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana Souza\r\nNOTE:Prefere WhatsApp\r\n"
        "EMAIL:ana@ex.com.br\r\nEMAIL:ana.souza@empresa-grande.com.br\r\n"
        "TEL;TYPE=CELL:(11) 99999-0001\r\nTEL;TYPE=HOME:(11) 3333-0001\r\n"
        "TEL;TYPE=WORK:(11) 3333-0002\r\nTEL;TYPE=HOME:(11) 3333-0003\r\nORG:Escola\r\n"
        "CATEGORIES:Coral\\, vozes,Pais\\;Mestres\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bruno Lima\r\nEMAIL:bruno@ex.com.br\r\n"
        "NOTE:Conheci na reuni\xC3\xA3o de pais e mestres da escola estadual em mar\xC3\xA7o\r\n"
        "PHOTO;ENCODING=b;TYPE=JPEG:" +
        jpeg.toBase64() +
        "\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Carla Mendes\r\nEMAIL:carla@ex.com.br\r\n"
        "END:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Daniel\r\nBDAY:1985-02-30\r\nEND:VCARD\r\n";
    const QString vcf = dir.filePath(QStringLiteral("contatos.vcf"));
    QFile f(vcf);
    // A short write counts as a failure, the same as a failed open.
    if (!f.open(QIODevice::WriteOnly) || f.write(cards) != cards.size()) return 1;
    f.close();

    ui::QtUi ui;
    permuto::frmPermuto w(ui, connection);
    w.show();
    w.carregaArquivo(vcf);
    // Lets the window lay out and paint the loaded preview before it is grabbed.
    app.processEvents();
    if (!w.grab().save(folder + QStringLiteral("/permuto_previa_observacao.png"))) return 1;

    // The first row's street is quoted and holds a line break, and its anniversary is 0/0/00.
    const QByteArray outlook =
        "First Name,Middle Name,Last Name,Company,Job Title,Home Street,Home City,Home State,"
        "Home Postal Code,Home Country/Region,Mobile Phone,Home Phone,Birthday,Anniversary,"
        "Categories,E-mail Address,E-mail Type,Gender,Priority,Private,Sensitivity,Spouse,User 1,"
        "Hobby\r\n"
        "Ana,Maria,Souza,Escola Estadual,Diretora,\"Av. Brasil, 500\r\nBloco B\",Rio de Janeiro,"
        "RJ,20000-000,Brasil,(21) 99999-0001,(21) 2222-0001,8/23/1969,0/0/00,Clientes;Amigos,"
        "ana@ex.com.br,SMTP,Unspecified,Normal,False,Normal,Rui,s\xC3\xB3"
        "cia,\r\n"
        "Bruno,,Costa,,,R. Sete de Setembro 77,Raleigh,North Carolina,27613-3502,United States "
        "of America,+1-919-676-9515,,12/1/1990,0/0/00,,bruno@ex.com,SMTP,Male,Normal,False,"
        "Normal,,,xadrez\r\n";
    const QString csv = dir.filePath(QStringLiteral("outlook.csv"));
    QFile o(csv);
    if (!o.open(QIODevice::WriteOnly) || o.write(outlook) != outlook.size()) return 1;
    o.close();
    // Loading the CSV into the same window replaces the vCard preview before the second grab.
    w.carregaArquivo(csv);
    app.processEvents();
    return w.grab().save(folder + QStringLiteral("/permuto_previa_outlook.png")) ? 0 : 1;
}
