// The contact files people bring, written from the documented formats: the examples of the vCard
// RFCs and the well-known sample cards of each version, vCard 2.1 as phones write it, the CSV
// header rows of Google Contacts, Outlook and Thunderbird, telephones in their many shapes, text
// in UTF-16 and in two encodings at once. For each: what is stored and what is left out, said.
#include <QTemporaryDir>
#include <QtTest>

#include "db/feedback.h"
#include "db/schema.h"
#include "permuto/source.h"
#include "permuto/registry.h"
#include "permuto/tests/registry_location.h"
#include "permuto/vcard.h"

using namespace permuto;

namespace {

// Feedback that keeps only its last message, so creating a database in a test prints nothing.
class Quiet : public db::Feedback {
  public:
    void message(const QString& text) override { last = text; }
    QString last;
};

// A CSV line of a header's width with the given cells filled, quoted as needed.
QByteArray csvRow(const QStringList& header, const QList<std::pair<QString, QString>>& cells) {
    // The row starts as header.size() empty cells, and each given value goes to the index of its
    // column name. A column name not in the header stops the whole program through qFatal, so a
    // misspelled name in test data cannot pass unseen.
    QStringList row(header.size());
    for (const auto& [column, value] : cells) {
        const qsizetype at = header.indexOf(column);
        if (at < 0) qFatal("no column %s", qPrintable(column));
        row[at] = value;
    }
    QString out;
    appendCsvRecord(out, row);
    return out.toUtf8();
}

// Written with the same appendCsvRecord as the rows, so the header and the rows share one quoting.
QByteArray csvHeader(const QStringList& header) {
    QString out;
    appendCsvRecord(out, header);
    return out.toUtf8();
}

// The header rows of the exports, as the programs write them.
const QStringList& outlookHeader() {
    // Built once, on the first call, from one literal split at commas. No column name holds a
    // comma, so the split is exact. The literal's pieces join with no separator, so a space at the
    // end of a piece belongs to the column name, as in "Business " + "Postal Code".
    static const QStringList h = QStringLiteral(
                                     "Title,First Name,Middle Name,Last Name,Suffix,Company,"
                                     "Department,Job Title,Business Street,Business Street 2,"
                                     "Business Street 3,Business City,Business State,Business "
                                     "Postal Code,Business Country/Region,Home Street,Home Street "
                                     "2,Home Street 3,Home City,Home State,Home Postal Code,Home "
                                     "Country/Region,Other Street,Other Street 2,Other Street 3,"
                                     "Other City,Other State,Other Postal Code,Other "
                                     "Country/Region,Assistant's Phone,Business Fax,Business "
                                     "Phone,Business Phone 2,Callback,Car Phone,Company Main "
                                     "Phone,Home Fax,Home Phone,Home Phone 2,ISDN,Mobile Phone,"
                                     "Other Fax,Other Phone,Pager,Primary Phone,Radio Phone,"
                                     "TTY/TDD Phone,Telex,Account,Anniversary,Assistant's Name,"
                                     "Billing Information,Birthday,Business Address PO Box,"
                                     "Categories,Children,Directory Server,E-mail Address,E-mail "
                                     "Type,E-mail Display Name,E-mail 2 Address,E-mail 2 Type,"
                                     "E-mail 2 Display Name,E-mail 3 Address,E-mail 3 Type,E-mail "
                                     "3 Display Name,Gender,Government ID Number,Hobby,Home "
                                     "Address PO Box,Initials,Internet Free Busy,Keywords,"
                                     "Language,Location,Manager's Name,Mileage,Notes,Office "
                                     "Location,Organizational ID Number,Other Address PO Box,"
                                     "Priority,Private,Profession,Referred By,Sensitivity,Spouse,"
                                     "User 1,User 2,User 3,User 4,Web Page")
                                     .split(u',');
    return h;
}

// Built once and split at commas like the other header. Pieces broken mid-name, such as "Screen "
// + "Name", join back into one column.
const QStringList& thunderbirdHeader() {
    static const QStringList h =
        QStringLiteral(
            "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen "
            "Name,Work Phone,Home Phone,Fax Number,Pager Number,Mobile Number,Home Address,Home "
            "Address 2,Home City,Home State,Home ZipCode,Home Country,Work Address,Work Address "
            "2,Work City,Work State,Work ZipCode,Work Country,Job Title,Department,Organization,"
            "Web Page 1,Web Page 2,Birth Year,Birth Month,Birth Day,Custom 1,Custom 2,Custom 3,"
            "Custom 4,Notes")
            .split(u',');
    return h;
}

// Built once and split at commas. Names such as "E-mail 1 - Label" hold spaces and hyphens but no
// comma.
const QStringList& googleHeader() {
    static const QStringList h =
        QStringLiteral(
            "First Name,Middle Name,Last Name,Phonetic First Name,Phonetic Middle Name,Phonetic "
            "Last Name,Name Prefix,Name Suffix,Nickname,File As,Organization Name,Organization "
            "Title,Organization Department,Birthday,Notes,Photo,Labels,E-mail 1 - Label,E-mail 1 "
            "- Value,E-mail 2 - Label,E-mail 2 - Value,Phone 1 - Label,Phone 1 - Value,Phone 2 - "
            "Label,Phone 2 - Value,Address 1 - Label,Address 1 - Formatted,Address 1 - Street,"
            "Address 1 - City,Address 1 - PO Box,Address 1 - Region,Address 1 - Postal Code,"
            "Address 1 - Country,Address 1 - Extended Address,Website 1 - Label,Website 1 - Value")
            .split(u',');
    return h;
}

// The examples of RFC 2426 (vCard 3.0) and RFC 6350 (vCard 4.0), as printed there.
const QByteArray kRfc2426 =
    "BEGIN:vCard\r\nVERSION:3.0\r\nFN:Frank Dawson\r\nORG:Lotus Development Corporation\r\n"
    "ADR;TYPE=WORK,POSTAL,PARCEL:;;6544 Battleford Drive\r\n ;Raleigh;NC;27613-3502;U.S.A.\r\n"
    "TEL;TYPE=VOICE,MSG,WORK:+1-919-676-9515\r\nTEL;TYPE=FAX,WORK:+1-919-676-9564\r\n"
    "EMAIL;TYPE=INTERNET,PREF:Frank_Dawson@Lotus.com\r\nEMAIL;TYPE=INTERNET:fdawson@earthlink.net"
    "\r\nURL:http://home.earthlink.net/~fdawson\r\nEND:vCard\r\n\r\n"
    "BEGIN:vCard\r\nVERSION:3.0\r\nFN:Tim Howes\r\nORG:Netscape Communications Corp.\r\n"
    "ADR;TYPE=WORK:;;501 E. Middlefield Rd.;Mountain View;\r\n CA; 94043;U.S.A.\r\n"
    "TEL;TYPE=VOICE,MSG,WORK:+1-415-937-3419\r\nTEL;TYPE=FAX,WORK:+1-415-528-4164\r\n"
    "EMAIL;TYPE=INTERNET:howes@netscape.com\r\nEND:vCard\r\n";
// Lines that begin with a space continue the line before them: the ADR and the KEY value are each
// folded across two lines. The telephones use tel: URIs, and the first one carries an ";ext="
// extension.
const QByteArray kRfc6350 =
    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Simon Perreault\r\nN:Perreault;Simon;;;ing. jr,M.Sc.\r\n"
    "BDAY:--0203\r\nANNIVERSARY:20090808T1430-0500\r\nGENDER:M\r\nLANG;PREF=1:fr\r\n"
    "LANG;PREF=2:en\r\nORG;TYPE=work:Viagenie\r\nADR;TYPE=work:;Suite D2-630;2875 Laurier;\r\n"
    " Quebec;QC;G1V 2M2;Canada\r\nTEL;VALUE=uri;TYPE=\"work,voice\";PREF=1:tel:+1-418-656-9254;"
    "ext=102\r\nTEL;VALUE=uri;TYPE=\"work,cell,voice,video,text\":tel:+1-418-262-6501\r\n"
    "EMAIL;TYPE=work:simon.perreault@viagenie.ca\r\nGEO;TYPE=work:geo:46.772673,-71.282945\r\n"
    "KEY;TYPE=work;VALUE=uri:\r\n http://www.viagenie.ca/simon.perreault/simon.asc\r\n"
    "TZ:-0500\r\nURL;TYPE=home:http://nomis80.org\r\nEND:VCARD\r\n";
// The sample card every version's description shows, in 2.1, 3.0 and 4.0.
const QByteArray kGump21 =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Gump;Forrest;;Mr.\r\nFN:Forrest Gump\r\n"
    "ORG:Bubba Gump Shrimp Co.\r\nTITLE:Shrimp Man\r\n"
    "PHOTO;GIF:http://www.example.com/dir_photos/my_photo.gif\r\n"
    "TEL;WORK;VOICE:(111) 555-1212\r\nTEL;HOME;VOICE:(404) 555-1212\r\n"
    "ADR;WORK;PREF:;;100 Waters Edge;Baytown;LA;30314;United States of America\r\n"
    "LABEL;WORK;PREF;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:100 Waters Edge=0D=\r\n"
    " =0ABaytown\\, LA 30314=0D=0AUnited States of America\r\n"
    "ADR;HOME:;;42 Plantation St.;Baytown;LA;30314;United States of America\r\n"
    "EMAIL:forrestgump@example.com\r\nREV:20080424T195243Z\r\nEND:VCARD\r\n";
// The same card as the 2.1 one, in 3.0 form: parameters written as TYPE= lists, the label with
// escaped "\n" line breaks instead of quoted-printable, and a REV with separators.
const QByteArray kGump30 =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Gump;Forrest;;Mr.;\r\nFN:Forrest Gump\r\n"
    "ORG:Bubba Gump Shrimp Co.\r\nTITLE:Shrimp Man\r\n"
    "PHOTO;VALUE=URI;TYPE=GIF:http://www.example.com/dir_photos/my_photo.gif\r\n"
    "TEL;TYPE=WORK,VOICE:(111) 555-1212\r\nTEL;TYPE=HOME,VOICE:(404) 555-1212\r\n"
    "ADR;TYPE=WORK,PREF:;;100 Waters Edge;Baytown;LA;30314;United States of America\r\n"
    "LABEL;TYPE=WORK,PREF:100 Waters Edge\\nBaytown\\, LA 30314\\nUnited States of America\r\n"
    "ADR;TYPE=HOME:;;42 Plantation St.;Baytown;LA;30314;United States of America\r\n"
    "EMAIL:forrestgump@example.com\r\nREV:2008-04-24T19:52:43Z\r\nEND:VCARD\r\n";
// In 4.0 form, the telephones are tel: URIs with the country code, each address carries its label
// as a LABEL parameter, and the card ends with a lowercase x- property.
const QByteArray kGump40 =
    "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Gump;Forrest;;Mr.;\r\nFN:Forrest Gump\r\n"
    "ORG:Bubba Gump Shrimp Co.\r\nTITLE:Shrimp Man\r\n"
    "PHOTO;MEDIATYPE=image/gif:http://www.example.com/dir_photos/my_photo.gif\r\n"
    "TEL;TYPE=work,voice;VALUE=uri:tel:+1-111-555-1212\r\n"
    "TEL;TYPE=home,voice;VALUE=uri:tel:+1-404-555-1212\r\n"
    "ADR;TYPE=WORK;PREF=1;LABEL=\"100 Waters Edge\\nBaytown\\, LA 30314\\nUnited States of "
    "America\":;;100 Waters Edge;Baytown;LA;30314;United States of America\r\n"
    "ADR;TYPE=HOME;LABEL=\"42 Plantation St.\\nBaytown\\, LA 30314\\nUnited States of America\":;;"
    "42 Plantation St.;Baytown;LA;30314;United States of America\r\n"
    "EMAIL:forrestgump@example.com\r\nREV:20080424T195243Z\r\nx-qq:21588891\r\nEND:VCARD\r\n";

// Wraps property lines in BEGIN, VERSION and END with CRLF endings; the version defaults to "3.0".
// The lines passed in must end with CRLF themselves.
QByteArray card(const QByteArray& lines, const char* version = "3.0") {
    return "BEGIN:VCARD\r\nVERSION:" + QByteArray(version) + "\r\n" + lines + "END:VCARD\r\n";
}

// Writes each UTF-16 code unit of the text as two bytes in the chosen order. For example, "ê"
// (U+00EA) becomes EA 00 in little-endian order and 00 EA in big-endian order.
QByteArray utf16(const QString& text, bool bigEndian, bool mark) {
    QByteArray out;
    // The byte order mark comes first: FE FF for big-endian, FF FE for little-endian.
    if (mark) out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out += bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1}
                         : QByteArray{&lo, 1} + QByteArray{&hi, 1};
    }
    return out;
}

}  // namespace

// Tests of reading contact files, each checked through what prepara stores, what it reports as
// left out, and which groups it keeps.
class TstPermutoShapes : public QObject {
    Q_OBJECT
  private slots:
    // Each row: a file, which person of it, the fields stored ("campo=valor|…", only those
    // named), the groups, and what is said to be left out.
    void shapes_data() {
        // Every row is checked against all five columns, so a row with nothing left out must say
        // so with an empty string.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("leftOut");

        // RFC 2426: a postal code of another country does not fit the CEP; the further
        // e-mail fits the observation, the organisation and the address on the web do not.
        QTest::newRow("RFC 2426, Frank Dawson")
            << kRfc2426 << 0
            << "nome=Frank Dawson|email=Frank_Dawson@Lotus.com|rua=6544 Battleford Drive|"
               "cidade=Raleigh|estado=NC|cep=     -   |pais=U.S.A.|ddd=|"
               "telefone1=+1-919-676-9515|fax=+1-919-676-9564|"
               "observacao=E-mail: fdawson@earthlink.net"
            << QStringList{}
            << "CEP: 27613-3502; Org: Lotus Development Corporation; "
               "URL: http://home.earthlink.net/~fdawson";
        // Index 1 selects the second card of the same text. Its folded ADR line splits the state
        // and the postal code around "; ", and the expected state "CA" and postal code "94043"
        // show the spaces trimmed.
        QTest::newRow("RFC 2426, Tim Howes")
            << kRfc2426 << 1
            << "nome=Tim Howes|email=howes@netscape.com|rua=501 E. Middlefield Rd.|"
               "cidade=Mountain View|estado=CA|cep=94043|telefone1=+1-415-937-3419|"
               "fax=+1-415-528-4164|observacao=Org: Netscape Communications Corp."
            << QStringList{} << "";
        // RFC 6350: a birthday without its year, telephones as URIs (one with an extension),
        // a complement too long.
        QTest::newRow("RFC 6350, Simon Perreault")
            << kRfc6350 << 0
            << "nome=Simon Perreault|sexo=M|dtnascimento=|complemento=|rua=2875 Laurier|"
               "cidade=Quebec|estado=QC|cep=G1V 2M2|pais=Canada|telefone1=+1-418-656-9254|"
               "celular=+1-418-262-6501|email=simon.perreault@viagenie.ca|"
               "observacao=Ramal de +1-418-656-9254: 102; Org: Viagenie"
            << QStringList{}
            << "Complemento: Suite D2-630; Nascimento sem o ano: 03/02; "
               "URL: http://nomis80.org";
        // The sample card in 2.1 (bare parameters, a quoted-printable label with a soft break
        // before a folded line), 3.0 and 4.0 (telephones as URIs): the country does not fit, the
        // second address cut in the observation.
        const QString gump =
            "nome=Forrest Gump|email=forrestgump@example.com|rua=100 Waters Edge|"
            "cidade=Baytown|estado=LA|cep=30314|pais=|"
            "observacao=End: 42 Plantation St., Baytown, LA, 30314,…";
        // Text the three sample-card rows all expect to be reported as left out. The "…" in the
        // middle marks where the second address was cut before it went into the observation.
        const QString gumpLeft =
            "País: United States of America; …United States of America; "
            "Org: Bubba Gump Shrimp Co.; Cargo: Shrimp Man";
        // With one area-code field, the first telephone's "(111)" fills ddd and is removed from
        // telefone1. The second telephone, with another area, is expected whole.
        QTest::newRow("sample card, 2.1")
            << kGump21 << 0 << gump + "|ddd=111|telefone1=555-1212|telefone2=(404) 555-1212"
            << QStringList{} << gumpLeft;
        QTest::newRow("sample card, 3.0")
            << kGump30 << 0 << gump + "|ddd=111|telefone1=555-1212|telefone2=(404) 555-1212"
            << QStringList{} << gumpLeft;
        // The 4.0 telephones are URIs with "+1". The expected results leave ddd empty and keep
        // both numbers whole.
        QTest::newRow("sample card, 4.0")
            << kGump40 << 0 << gump + "|ddd=|telefone1=+1-111-555-1212|telefone2=+1-404-555-1212"
            << QStringList{} << gumpLeft;

        // vCard 2.1 as phones write it: encodings named without "ENCODING=".
        QTest::newRow("2.1, bare QUOTED-PRINTABLE and CHARSET")
            << card(
                   "N;CHARSET=UTF-8;QUOTED-PRINTABLE:Par=C3=A2metro;Jo=C3=A3o;;;\r\n"
                   "TEL;CELL;PREF:+55 11 98765-4321\r\n"
                   "NOTE;QUOTED-PRINTABLE:Liga=C3=A7=C3=A3o =\r\n=C3=A0 tarde\r\n",
                   "2.1")
            << 0
            << "nome=João Parâmetro|ddd=11|celular=98765-4321|telefone1=0|"
               "observacao=Ligação à tarde"
            << QStringList{} << "";
        // The "=" at the end of the first line is a quoted-printable soft break, and the next line
        // is also folded. Both joins must drop their line break, and the "=20" after the folding
        // space gives the single space before "à".
        QTest::newRow("2.1, soft break before a folded line")
            << card(
                   "FN:Ana\r\nNOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Liga=C3=A7=C3=A3o=\r\n"
                   " =20=C3=A0 tarde\r\n",
                   "2.1")
            << 0 << "nome=Ana|observacao=Ligação à tarde" << QStringList{} << "";
        // The row name and the declared charset differ. The expected names show the bytes E7 and
        // EA read as "ç" and "ê".
        QTest::newRow("2.1, Windows-1252 bytes in a quoted-printable value")
            << card("N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Gon=E7alves;In=EAs;;;\r\n",
                    "2.1")
            << 0 << "nome=Inês Gonçalves" << QStringList{} << "";
        // Line breaks inside a street: the number is split from the first line, the rest is
        // the complement.
        QTest::newRow("street of two lines")
            << card(
                   "FN:Rui\r\nADR:;;Rua das Flores\\, 123\\nApto 45;Recife;PE;50000-000;Brasil\r\n")
            << 0
            << "rua=Rua das Flores|numero_casa=123|complemento=Apto 45|cidade=Recife|"
               "estado=PE|cep=50000-000|pais=Brasil"
            << QStringList{} << "";
        // Telephones in the shapes people have them.
        QTest::newRow("telephone URI with area code and extension")
            << card("FN:Ana\r\nTEL;VALUE=uri;TYPE=work:tel:+55-21-2222-3333;ext=45\r\n", "4.0") << 0
            << "ddd=21|telefone1=2222-3333|observacao=Ramal de +55-21-2222-3333: 45"
            << QStringList{} << "";
        // "+55 (11)" fills ddd, so the mobile is stored without it. "(21)" is another area and
        // stays inside telefone1. The foreign number stays whole in telefone2.
        QTest::newRow("telephones: +55 with parentheses, another area, another country")
            << card(
                   "FN:Ana\r\nTEL;TYPE=CELL:+55 (11) 98765-4321\r\n"
                   "TEL;TYPE=HOME:(21) 2222-3333\r\nTEL;TYPE=WORK:+1 919 555 0123\r\n")
            << 0 << "ddd=11|celular=98765-4321|telefone1=(21) 2222-3333|telefone2=+1 919 555 0123"
            << QStringList{} << "";
        // A value wider than its column is not cut: the column is expected to hold "0", and the
        // whole telephone appears in the left-out text.
        QTest::newRow("telephone too long for its column")
            << card("FN:Ana\r\nTEL;TYPE=HOME:+44 (0)20 7946 0958 ramal 12\r\n") << 0
            << "telefone1=0" << QStringList{} << "Telefone 1: +44 (0)20 7946 0958 ramal 12";
        // Birthdays: the year 1604 that phones write when there is none, and a whole one.
        QTest::newRow("birthday of the year 1604")
            << card("FN:Ana\r\nBDAY:1604-04-15\r\n") << 0 << "dtnascimento=" << QStringList{}
            << "Nascimento sem o ano: 15/04";
        // The time and zone after "T" are dropped, and the date is stored as day/month/year.
        QTest::newRow("birthday with a time")
            << card("FN:Ana\r\nBDAY:1969-08-23T00:00:00Z\r\n") << 0 << "dtnascimento=23/08/1969"
            << QStringList{} << "";
        // A group holding a ";" (our own escape and a bare one of another program).
        QTest::newRow("groups with separators")
            << card("FN:Ana\r\nCATEGORIES:Escola\\;Manhã,Coral\\, vozes\r\n") << 0 << "nome=Ana"
            << QStringList{"Escola;Manhã", "Coral, vozes"} << "";

        // Cards of two address books in one file: one in UTF-8, one in Windows-1252.
        const QByteArray mixed = card("FN:Jos\xC3\xA9 Concei\xC3\xA7\xC3\xA3o\r\n") +
                                 card("FN:Ant\xF4nio Gon\xE7\x61lves\r\n");
        // One byte array holds both cards. The index picks which one is checked, so each card must
        // be decoded in its own encoding.
        QTest::newRow("mixed file, the UTF-8 card")
            << mixed << 0 << "nome=José Conceição" << QStringList{} << "";
        QTest::newRow("mixed file, the Windows-1252 card")
            << mixed << 1 << "nome=Antônio Gonçalves" << QStringList{} << "";
        // UTF-16, with and without its mark, vCard and CSV.
        QTest::newRow("vCard in UTF-16 with BOM")
            << utf16(QString::fromUtf8(card("FN:Inês\r\nEMAIL:ines@ex.com\r\n")), false, true) << 0
            << "nome=Inês|email=ines@ex.com" << QStringList{} << "";
        // Semicolon-separated CSV with no byte order mark: both the encoding and the separator
        // must be inferred.
        QTest::newRow("CSV in UTF-16 without BOM")
            << utf16(QStringLiteral("Nome;E-mail\r\nJoão Araújo;joao@ex.com\r\n"), false, false)
            << 0 << "nome=João Araújo|email=joao@ex.com" << QStringList{} << "";
        // Same check in big-endian order, with comma separators and bare LF line endings.
        QTest::newRow("CSV in UTF-16 big-endian without BOM")
            << utf16(QStringLiteral("Nome,Cidade\nÍtalo,Goiânia\n"), true, false) << 0
            << "nome=Ítalo|cidade=Goiânia" << QStringList{} << "";

        // Outlook's export: every row once refused (Gender "Unspecified", "0/0/00" for no date);
        // dates month first; the company and the country kept.
        const QStringList& o = outlookHeader();
        // The first row fills many columns, including a home street with an embedded CRLF, which
        // appendCsvRecord quotes. The second row holds only a name, a month-first birthday, the
        // "0/0/00" anniversary and a gender.
        const QByteArray outlook = csvHeader(o) +
                                   csvRow(o, {{"First Name", "Ana"},
                                              {"Middle Name", "Maria"},
                                              {"Last Name", "Souza"},
                                              {"Company", "Escola Estadual"},
                                              {"Job Title", "Diretora"},
                                              {"Home Street", "Av. Brasil, 500\r\nBloco B"},
                                              {"Home City", "Rio de Janeiro"},
                                              {"Home State", "RJ"},
                                              {"Home Postal Code", "20000-000"},
                                              {"Home Country/Region", "Brasil"},
                                              {"Business Street", "R. do Ouvidor, 50"},
                                              {"Business City", "Rio de Janeiro"},
                                              {"Mobile Phone", "(21) 99999-0001"},
                                              {"Home Phone", "(21) 2222-0001"},
                                              {"Business Phone", "(21) 3333-0001"},
                                              {"Anniversary", "0/0/00"},
                                              {"Birthday", "8/23/1969"},
                                              {"Categories", "Clientes;Amigos"},
                                              {"E-mail Address", "ana@ex.com.br"},
                                              {"E-mail Type", "SMTP"},
                                              {"E-mail Display Name", "Ana Souza (ana@ex.com.br)"},
                                              {"Gender", "Unspecified"},
                                              {"Priority", "Normal"},
                                              {"Private", "False"},
                                              {"Sensitivity", "Normal"}}) +
                                   csvRow(o, {{"First Name", "Bia"},
                                              {"Birthday", "12/1/1990"},
                                              {"Anniversary", "0/0/00"},
                                              {"Gender", "Female"}});
        // The street's first line splits into logradouro "Av.", rua "Brasil" and numero_casa
        // "500", and its second line becomes the complement. The business address goes to the
        // observation. "Unspecified" leaves sexo empty.
        QTest::newRow("Outlook, a full row")
            << outlook << 0
            << "nome=Ana Maria Souza|email=ana@ex.com.br|logradouro=Av.|rua=Brasil|"
               "numero_casa=500|complemento=Bloco B|cidade=Rio de Janeiro|estado=RJ|"
               "cep=20000-000|pais=Brasil|ddd=21|celular=99999-0001|telefone1=2222-0001|"
               "telefone2=3333-0001|dtnascimento=23/08/1969|sexo=|"
               "observacao=End: R. do Ouvidor, 50, Rio de Janeiro"
            << QStringList{"Clientes", "Amigos"} << "Org: Escola Estadual; Cargo: Diretora";
        // "12/1/1990" read month first gives the 1st of December, stored as 01/12/1990. "Female"
        // is stored as "F".
        QTest::newRow("Outlook, a US date read month first")
            << outlook << 1 << "nome=Bia|dtnascimento=01/12/1990|sexo=F" << QStringList{} << "";

        // Thunderbird's export: mobile, two address lines, zip, the second e-mail and the
        // birthday in three columns (one without its year).
        const QStringList& t = thunderbirdHeader();
        // The second row has only a display name and a birth month and day, with the month
        // zero-padded as "02".
        const QByteArray thunderbird =
            csvHeader(t) +
            csvRow(t, {{"First Name", "Carla"},
                       {"Last Name", "Lima"},
                       {"Display Name", "Carla Lima"},
                       {"Nickname", "Carlinha"},
                       {"Primary Email", "carla@ex.com.br"},
                       {"Secondary Email", "c.lima@trabalho.com.br"},
                       {"Work Phone", "(31) 3333-0002"},
                       {"Mobile Number", "(31) 98888-0002"},
                       {"Home Address", "R. Bahia, 12"},
                       {"Home Address 2", "Casa 2"},
                       {"Home City", "Belo Horizonte"},
                       {"Home State", "MG"},
                       {"Home ZipCode", "30000-000"},
                       {"Home Country", "Brasil"},
                       {"Birth Year", "1985"},
                       {"Birth Month", "7"},
                       {"Birth Day", "9"},
                       {"Notes", "Coral às terças"}}) +
            csvRow(t, {{"Display Name", "Duda"}, {"Birth Month", "02"}, {"Birth Day", "29"}});
        // The work phone is expected in telefone2 and the mobile in celular, with both area codes
        // collapsed into ddd 31. The second e-mail follows the notes in the observation, and the
        // nickname is reported as left out.
        QTest::newRow("Thunderbird, a full row")
            << thunderbird << 0
            << "nome=Carla Lima|email=carla@ex.com.br|logradouro=R.|rua=Bahia|numero_casa=12|"
               "complemento=Casa 2|cidade=Belo Horizonte|estado=MG|cep=30000-000|pais=Brasil|"
               "ddd=31|telefone2=3333-0002|celular=98888-0002|dtnascimento=09/07/1985|"
               "observacao=Coral às terças; E-mail: c.lima@trabalho.com.br"
            << QStringList{} << "Apelido: Carlinha";
        // With no birth year, the stored date stays empty and the day and month are reported as
        // "29/02".
        QTest::newRow("Thunderbird, birthday without year")
            << thunderbird << 1 << "nome=Duda|dtnascimento=" << QStringList{}
            << "Nascimento sem o ano: 29/02";

        // Google Contacts' current export: labels, a middle name, telephones with their labels
        // and several values in one cell, " ::: " lists.
        const QStringList& g = googleHeader();
        // Cells holding several values joined by " ::: ", and a label cell with a leading "*
        // myContacts" entry.
        const QByteArray google =
            csvHeader(g) + csvRow(g, {{"First Name", "Davi"},
                                      {"Middle Name", "Rocha"},
                                      {"Last Name", "Pires"},
                                      {"Birthday", "--04-15"},
                                      {"Labels", "* myContacts ::: Coral ::: Pais; Mestres"},
                                      {"E-mail 1 - Label", "* Home"},
                                      {"E-mail 1 - Value", "davi@ex.com ::: davi.pires@ex.org"},
                                      {"Phone 1 - Label", "Mobile"},
                                      {"Phone 1 - Value", "+55 11 98765-4321"},
                                      {"Phone 2 - Label", "Home"},
                                      {"Phone 2 - Value", "+55 11 3333-4444 ::: +55 11 3333-5555"},
                                      {"Address 1 - Label", "Home"},
                                      {"Address 1 - Formatted", "Av. Paulista, 1000\nSão Paulo"},
                                      {"Address 1 - Street", "Av. Paulista, 1000"},
                                      {"Address 1 - City", "São Paulo"},
                                      {"Address 1 - Region", "SP"},
                                      {"Address 1 - Postal Code", "01310-100"},
                                      {"Address 1 - Country", "Brasil"},
                                      {"Organization Name", "Coral"}});
        // The first e-mail is stored and the second goes to the observation. The two home numbers
        // of one cell fill telefone1 and telefone2. The expected groups omit "myContacts" and keep
        // "Pais; Mestres" whole as one group.
        QTest::newRow("Google Contacts, a full row")
            << google << 0
            << "nome=Davi Rocha Pires|email=davi@ex.com|logradouro=Av.|rua=Paulista|"
               "numero_casa=1000|cidade=São Paulo|estado=SP|cep=01310-100|pais=Brasil|ddd=11|"
               "celular=98765-4321|telefone1=3333-4444|telefone2=3333-5555|dtnascimento=|"
               "observacao=E-mail: davi.pires@ex.org; Org: Coral"
            << QStringList{"Coral", "Pais; Mestres"} << "Nascimento sem o ano: 15/04";
    }
    // Reads the bytes with default options, requires no read error, and prepares the chosen person
    // against a fixed day, so date checks do not depend on when the test runs.
    void shapes() {
        QFETCH(QByteArray, file);
        QFETCH(int, index);
        QFETCH(QString, stored);
        QFETCH(QStringList, groups);
        QFETCH(QString, leftOut);
        const Fonte f = leFonte(file, {}, false);
        QVERIFY2(f.erro.isEmpty(), qPrintable(f.erro));
        const QList<Registro> rows = registros(f);
        QVERIFY(index < rows.size());
        Preparada out;
        // prepara returns an optional reason. An empty optional means the person was accepted and
        // out holds the stored fields.
        const auto why = permuto::prepara(rows[index].pessoa, QDate(2026, 3, 4), out);
        QVERIFY2(!why, qPrintable(why.value_or(QString())));
        // Each "campo=valor" pair is split at its first "=". The field index is found by scanning
        // columnName over all kCampoCount fields, and the last match wins.
        for (const QString& pair : stored.split(u'|')) {
            const qsizetype eq = pair.indexOf(u'=');
            const QString column = pair.left(eq);
            int campo = -1;
            for (int c = 0; c < kCampoCount; ++c)
                if (columnName(c) == column) campo = c;
            QVERIFY2(campo >= 0, qPrintable(column));
            // The pair is rebuilt from the stored value and compared whole, so a failure prints
            // both the expected and the actual "campo=valor".
            QCOMPARE(column + u'=' + out.p[campo], pair);
        }
        // Groups and left-out text are compared exactly. Every expected piece and its order must
        // match.
        QCOMPARE(out.p.grupos, groups);
        QCOMPARE(out.deixado, leftOut);
    }

    // Pieces too big for anything: a photo of tens of megabytes is left out and said, the
    // person kept; a quote that never closes takes a megabyte of the file at most, the row is
    // stored with what fits and the next lines are rows again.
    void hugePiecesLeftOut() {
        // 17 << 20 is 17 MiB of 'A', just over the 16 MB limit named in the expected message.
        const QByteArray photo(17 << 20, 'A');
        const QList<Registro> cards = registros(leFonte(
            card("FN:Ana\r\nEMAIL:ana@ex.com\r\nPHOTO;ENCODING=b;TYPE=JPEG:" + photo + "\r\n") +
                card("FN:Bia\r\n"),
            {}, false));
        // The oversized photo must not swallow the next card: both are still read, and the first
        // keeps its e-mail with an empty photo.
        QCOMPARE(cards.size(), 2);
        Preparada out;
        QVERIFY(!permuto::prepara(cards[0].pessoa, QDate(2026, 3, 4), out));
        QCOMPARE(out.p[cEmail], QStringLiteral("ana@ex.com"));
        QVERIFY(cards[0].pessoa.foto.isEmpty());
        QCOMPARE(out.deixado, QStringLiteral("PHOTO: grande demais para ler (mais de 16 MB)"));

        // The quote opened after "Ana," never closes. Each added line is 36 bytes, so 30000 of
        // them make 1,080,000 bytes, past one MiB (1,048,576).
        QByteArray csv = "nome,obs\nAna,\"abre e não fecha\n";
        for (int i = 0; i < 30000; ++i) csv += "uma linha de texto dentro das aspas\n";
        csv += "Bia,fim\n";
        const QList<Registro> rows = registros(leFonte(csv, {}, false));
        // Only a lower bound is checked: lines after the cut may come back as rows of their own.
        // Only the first row and the last row ("Bia") are checked exactly.
        QVERIFY(rows.size() >= 2);
        QVERIFY(!permuto::prepara(rows[0].pessoa, QDate(2026, 3, 4), out));
        QCOMPARE(out.p[cNome], QStringLiteral("Ana"));
        QVERIFY(out.p[cObservacao].startsWith(QStringLiteral("abre e não fecha")));
        QVERIFY2(out.deixado.contains(
                     QStringLiteral("o resto da linha: passa de 1 MB (aspas que não se fecham?)")),
                 qPrintable(out.deixado.left(300)));
        QCOMPARE(rows.last().pessoa[cNome], QStringLiteral("Bia"));
    }

    // The columns no field takes are said, each with how many rows hold something there (the
    // exporters' own "nothing" values, "Normal" or "False", are no value); the mapped ones are
    // not.
    void unmappedColumnsSaid() {
        QTemporaryDir dir;
        Quiet q;
        // The database is created in a directory of its own, so the preview has a real database to
        // read.
        const QString path = permuto_test::registry(dir.path(), QStringLiteral("r.dbk"));
        QVERIFY(db::Cria_Banco(path, {}, q));
        auto db = db::Database::open(path);
        const QStringList& o = outlookHeader();
        const QByteArray file =
            csvHeader(o) +
            csvRow(o, {{"First Name", "Ana"}, {"Spouse", "Rui"}, {"Priority", "Normal"}}) +
            csvRow(o, {{"First Name", "Bia"}, {"User 1", "sócia"}, {"Private", "False"}});
        const Fonte f = leFonte(file, {}, false);
        OpcoesImportacao io;
        io.hoje = QDate(2026, 3, 4);
        // previa reads the file without importing it. lidos counts the rows read, and semCampo
        // pairs each unmapped column with the number of rows holding a value there.
        const Previa p = previa(*db, f, io);
        QCOMPARE(p.lidos, qint64(2));
        QMap<QString, qint64> unmapped;
        for (const auto& [name, rows] : p.semCampo) unmapped.insert(name, rows);
        // The default of -1 separates "not listed" from "listed with 0 rows". "Hobby" is empty in
        // both rows yet must still be listed, with 0.
        QCOMPARE(unmapped.value(QStringLiteral("User 1"), -1), qint64(1));
        QCOMPARE(unmapped.value(QStringLiteral("Priority"), -1), qint64(0));
        QCOMPARE(unmapped.value(QStringLiteral("Private"), -1), qint64(0));
        QCOMPARE(unmapped.value(QStringLiteral("Hobby"), -1), qint64(0));
        // Mapped columns, including ones whose cells are empty, must not be listed at all.
        for (const char* mapped : {"Spouse", "First Name", "Company", "E-mail Type", "Birthday"})
            QVERIFY2(!unmapped.contains(QString::fromLatin1(mapped)), mapped);
    }

    // Bytes that are no contacts: refused whole, with the reason, before anything is read into
    // people; a file of nothing holds nobody.
    void notContacts_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("refused");
        // 5 << 20 bytes is 5 MiB, left uninitialized because the loop below writes every byte.
        QByteArray random(5 << 20, Qt::Uninitialized);
        // A shift-and-xor generator from a fixed seed, so every run refuses the same bytes.
        quint32 x = 2463534242u;
        for (char& c : random) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            c = char(x);
        }
        QTest::newRow("5 MB of random bytes") << random << true;
        // The explicit length keeps the embedded NUL in the array. Built from the C string alone,
        // the array would stop at that NUL.
        QTest::newRow("a NUL inside a value")
            << QByteArray("nome,email\nAna\0Maria,ana@ex.com\n", 30) << true;
        // The NUL sits after 3 MiB of plain letters, so the scan must reach deep into the file,
        // not stop at a prefix.
        QTest::newRow("a NUL deep in a large file")
            << QByteArray("nome\n") + QByteArray(3 << 20, 'a') + QByteArray("\nB\0\n", 4) << true;
        QByteArray controls = "nome,email\n";
        // Fifty lines of bytes 01, 02 and 03 plus ESC inside ordinary-looking CSV.
        for (int i = 0; i < 50; ++i) controls += "Ana\x01\x02\x03,a@b\x1b\n";
        QTest::newRow("control characters") << controls << true;
        // Tab and form feed are expected to pass as text. With no comma, the tab is the separator
        // of this file.
        QTest::newRow("a tab and a form feed are text")
            << QByteArray("nome\temail\nAna\tana@ex.com\f\n") << false;
        // A trailing 1A byte must not cause a refusal, and the single row must still be read with
        // its e-mail.
        QTest::newRow("an end-of-file mark at the end")
            << QByteArray("nome,email\r\nAna,ana@ex.com\r\n\x1a") << false;
    }
    void notContacts() {
        QFETCH(QByteArray, file);
        QFETCH(bool, refused);
        const Fonte f = leFonte(file, {}, false);
        // examina must set both the flag and the message exactly when the row expects a refusal.
        const Exame e = examina(f);
        QCOMPARE(e.naoTexto, refused);
        QCOMPARE(!e.erro.isEmpty(), refused);
        if (refused) {
            QVERIFY(e.erro.startsWith(
                QStringLiteral("O arquivo não é um arquivo de contatos (vCard ou CSV)")));
            QList<Registro> got;
            // Walking a refused file must report it as not text, either from the walk itself or
            // from the flag already on the Fonte. Rows handed to the callback are only collected.
            const Leitura l = percorre(f, [&](Registro&& r) {
                got << std::move(r);
                return true;
            });
            QVERIFY(l.naoTexto || f.naoTexto);
        } else {
            // Accepted files must give exactly one person, with the e-mail stored in its column.
            const QList<Registro> rows = registros(f);
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows[0].pessoa[cEmail], QStringLiteral("ana@ex.com"));
        }
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstPermutoShapes)
#include "tst_permuto_shapes.moc"
