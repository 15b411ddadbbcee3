// The file formats alone: CSV reading and writing, vCard reading, mapping and writing, and the
// checks that make a record fit to store.
#include <QtTest>

#include "permuto/csv.h"
#include "permuto/source.h"
#include "permuto/vcard.h"

using namespace permuto;

namespace {
QString show(const QList<CsvRecord>& recs) {
    QStringList out;
    for (const CsvRecord& r : recs) out << QString::number(r.line) + u':' + r.cells.join(u'|');
    return out.join(QStringLiteral(" / "));
}
// Reads a column by index through a const reference, so the const operator[] of Pessoa is the one
// called.
QString field(const Pessoa& p, int c) {
    return p[c];
}
}  // namespace

// Each slot with a _data twin runs once per row added there, and QFETCH reads that row's columns
// by name.
class TstPermutoFormats : public QObject {
    Q_OBJECT
  private slots:
    void parseCsv_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("records");
        QTest::newRow("plain, CR LF") << "a,b\r\nc,d\r\n"
                                      << "1:a|b / 2:c|d";
        QTest::newRow("no final break") << "a,b\nc,d"
                                        << "1:a|b / 2:c|d";
        QTest::newRow("quoted delimiter") << "\"x,y\",z\n"
                                          << "1:x,y|z";
        QTest::newRow("doubled quote") << "\"he said \"\"hi\"\"\",2\n"
                                       << "1:he said \"hi\"|2";
        QTest::newRow("line break inside quotes") << "\"a\nb\",c\nd,e\n"
                                                  << "1:a\nb|c / 3:d|e";
        QTest::newRow("blank lines skipped") << "a,b\n\n  \nc,d\n"
                                             << "1:a|b / 4:c|d";
        QTest::newRow("empty fields kept") << "a,,\n,b,\n"
                                           << "1:a|| / 2:|b|";
        // A quote inside an unquoted field is kept as a literal character and does not open a
        // quoted section.
        QTest::newRow("quote inside unquoted field") << "O\"Neil,x\n"
                                                     << "1:O\"Neil|x";
        // A quote that is never closed runs to the end of the text, so the delimiter and line
        // break after it become part of the single cell.
        QTest::newRow("quote left open") << "\"abc,d\nefg"
                                         << "1:abc,d\nefg";
        // An empty quoted field still yields a record with one empty cell, unlike a blank line,
        // which yields none.
        QTest::newRow("empty quoted field is a record") << "\"\"\n"
                                                        << "1:";
    }
    void parseCsv() {
        QFETCH(QString, text);
        QFETCH(QString, records);
        // The delimiter is passed in explicitly here; detecting it is checked separately in
        // delimiter().
        QCOMPARE(show(permuto::parseCsv(text, u',')), records);
    }

    // Each row gives the raw bytes, the Encoding that decodeText should report and the decoded
    // text. The enum travels as int because that is the column's type. In the "utf-8 bom" and
    // "utf-16" rows the byte order mark is expected to be dropped from the text.
    void encoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("text");
        QTest::newRow("utf-8") << QByteArray("Jos\xC3\xA9") << int(Encoding::Utf8) << "José";
        QTest::newRow("utf-8 bom")
            << QByteArray("\xEF\xBB\xBFJos\xC3\xA9") << int(Encoding::Utf8Bom) << "José";
        QTest::newRow("windows-1252")
            << QByteArray("Jos\xE9 \x80") << int(Encoding::Windows1252) << "José €";
        // The length 6 is given explicitly because the data holds zero bytes, which would end a
        // plain C string early.
        QTest::newRow("utf-16") << QByteArray("\xFF\xFEJ\0o\0", 6) << int(Encoding::Utf16) << "Jo";
    }
    void encoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QFETCH(QString, text);
        // found is not initialised here, and it is only compared after decodeText has written it
        // through the pointer.
        Encoding found;
        QCOMPARE(decodeText(bytes, &found), text);
        QCOMPARE(int(found), encoding);
    }

    // The expected delimiter is a one-character string. Commas inside values do not win over a
    // semicolon that separates every line. A single column with no separator at all expects the
    // comma. Semicolons inside quotes are expected not to count, so the comma wins in the last
    // row.
    void delimiter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::newRow("comma") << "a,b,c\n1,2,3\n"
                               << ",";
        QTest::newRow("semicolon with commas in values") << "nome;obs\nJOSÉ;a, b, c\nANA;d, e\n"
                                                         << ";";
        QTest::newRow("tab") << "a\tb\n1\t2\n"
                             << "\t";
        QTest::newRow("one column") << "nome\nANA\n"
                                    << ",";
        QTest::newRow("quoted semicolons") << "\"a;b\",c\n\"d;e\",f\n"
                                           << ",";
    }
    void delimiter() {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        // The detected character is wrapped in a QString so it can be compared with the
        // one-character expected string.
        QCOMPARE(QString(detectDelimiter(text)), delimiter);
    }

    // Cells that need quoting come back as written.
    void csvWriterRoundTrip() {
        // The cells cover each case that needs quoting or care: the delimiter, embedded quotes, a
        // CR LF inside a cell, a null QString, surrounding spaces that must survive, and non-ASCII
        // letters.
        const QStringList cells = {QStringLiteral("plain"),
                                   QStringLiteral("a,b"),
                                   QStringLiteral("say \"x\""),
                                   QStringLiteral("two\r\nlines"),
                                   QString(),
                                   QStringLiteral(" padded "),
                                   QStringLiteral("Ação")};
        QString text;
        // Two records go into the same string, so the check also proves that the first record ends
        // with a break separating it from the second.
        appendCsvRecord(text, cells);
        appendCsvRecord(text, cells);
        // Every record, the last one included, is expected to end with CR LF.
        QVERIFY(text.endsWith(QLatin1String("\r\n")));
        const auto recs = permuto::parseCsv(text, u',');
        QCOMPARE(recs.size(), 2);
        // The null QString comes back as an empty string, and the comparison still passes because
        // QString treats null and empty as equal.
        QCOMPARE(recs[0].cells, cells);
        QCOMPARE(recs[1].cells, cells);
    }

    // Headers of other programs and hand-made ones, in Windows-1252 with semicolons.
    void csvMapping() {
        // These bytes are not valid UTF-8, so leFonte is expected to report Windows-1252 and a ';'
        // delimiter. The quoted last cell holds a semicolon that is part of the value, not a
        // delimiter.
        QByteArray file(
            "Nome;E-mail;Telefone;Cidade;UF;Anivers\xE1rio;Profiss\xE3o;Grupos\r\n"
            "Jo\xE3o Silva;joao@ex.com.br;(11) 3456-7890;S\xE3o Paulo;sp;12/05/1970;"
            "PROFESSOR;\"AMIGOS; CLIENTES\"\r\n");
        // Twelve labels are passed, and only the first one is set. It is the header text of the
        // column the test expects to land in cCampo1.
        QStringList labels(12);
        labels[0] = QStringLiteral("Profissão");
        const Fonte f = leFonte(file, labels, false);
        QCOMPARE(f.tipo, Fonte::Tipo::Csv);
        QVERIFY(f.cabecalho);
        QCOMPARE(f.encoding, Encoding::Windows1252);
        QCOMPARE(f.delimitador, QChar(u';'));
        const QList<Registro> rows = registros(f);
        QCOMPARE(rows.size(), 1);
        const Pessoa& p = rows[0].pessoa;
        QCOMPARE(rows[0].linha, 2);
        QCOMPARE(p[cNome], QStringLiteral("João Silva"));
        QCOMPARE(p[cEmail], QStringLiteral("joao@ex.com.br"));
        // "(11) 3456-7890" is expected to be split: the digits in parentheses go to cDdd and the
        // rest to cTelefone1.
        QCOMPARE(p[cDdd], QStringLiteral("11"));
        QCOMPARE(p[cTelefone1], QStringLiteral("3456-7890"));
        QCOMPARE(p[cCidade], QStringLiteral("São Paulo"));
        // The birthday stays as written at this stage; prepara reformats dates later.
        QCOMPARE(p[cDtNascimento], QStringLiteral("12/05/1970"));
        QCOMPARE(p[cCampo1], QStringLiteral("PROFESSOR"));
        // The groups cell is split on ';' and each name is trimmed, so "AMIGOS; CLIENTES" gives
        // two groups.
        QCOMPARE(p.grupos, (QStringList{QStringLiteral("AMIGOS"), QStringLiteral("CLIENTES")}));
    }

    // English headers, comma-delimited, with no labels passed. First and last name are joined by a
    // space into cNome. The mobile number is split into cDdd and cCelular. The street "Av. Brasil,
    // 500" becomes its first word in cLogradouro, the rest up to the comma in cRua, and the part
    // after the comma in cNumeroCasa.
    void csvOutlookHeader() {
        const Fonte f = leFonte(
            "First Name,Last Name,E-mail Address,Mobile Phone,Home Street\n"
            "Ana,Souza,ana@ex.com,(21) 99999-0000,\"Av. Brasil, 500\"\n",
            {}, false);
        // value(0) gives a default Registro if no row was produced, so a failed parse shows up as
        // failed comparisons below rather than as an out-of-range access.
        const Pessoa p = registros(f).value(0).pessoa;
        QCOMPARE(p[cNome], QStringLiteral("Ana Souza"));
        QCOMPARE(p[cCelular], QStringLiteral("99999-0000"));
        QCOMPARE(p[cDdd], QStringLiteral("21"));
        QCOMPARE(p[cLogradouro], QStringLiteral("Av."));
        QCOMPARE(p[cRua], QStringLiteral("Brasil"));
        QCOMPARE(p[cNumeroCasa], QStringLiteral("500"));
    }

    void csvWithoutHeader() {
        // With no recognisable header every line is data, and the columns are taken in order: the
        // first to cNome, the second to cEmail.
        const Fonte f = leFonte("JOSÉ PEREIRA,jose@ex.com\nMARIA,maria@ex.com\n", {}, false);
        QVERIFY(!f.cabecalho);
        const QList<Registro> rows = registros(f);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].pessoa[cNome], QStringLiteral("MARIA"));
        QCOMPARE(rows[1].pessoa[cEmail], QStringLiteral("maria@ex.com"));
    }

    // vCard 2.1 as old phones write it: quoted-printable with soft line breaks, bare types.
    void vcard21() {
        // N is quoted-printable with a soft line break (an "=" at line end) inside the given name,
        // and its components are family name first, then given name. NOTE is quoted-printable in
        // ISO-8859-1. PHOTO's base64 continues on a folded line starting with a space, and a blank
        // line follows before END.
        const QByteArray text =
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Concei=C3=A7="
            "C3=A3o;Mar=\r\n"
            "ia;;;\r\nTEL;HOME;VOICE:(31) 3333-4444\r\nTEL;CELL:(31) 98888-7777\r\n"
            "TEL;WORK:(31) 3222-1111\r\nTEL;HOME:(31) 3000-0000\r\n"
            "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Liga=E7=E3o =E0 tarde\r\n"
            "PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ\r\n SkZJRg==\r\n\r\nEND:VCARD\r\n";
        const QList<VCard> cards = readVCards(text);
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards[0].version, QStringLiteral("2.1"));
        const Pessoa p = mapVCard(cards[0]);
        // The name is built as given name followed by family name, taken from N's components.
        QCOMPARE(p[cNome], QStringLiteral("Maria Conceição"));
        QCOMPARE(p[cDdd], QStringLiteral("31"));
        // The first HOME number goes to cTelefone1, WORK to cTelefone2 and CELL to cCelular. The
        // second HOME number has no column left, so it goes after the note as "Tel: …", joined
        // with "; ". The area code is kept once.
        QCOMPARE(p[cTelefone1], QStringLiteral("3333-4444"));
        QCOMPARE(p[cTelefone2], QStringLiteral("3222-1111"));
        QCOMPARE(p[cCelular], QStringLiteral("98888-7777"));
        QCOMPARE(p[cObservacao], QStringLiteral("Ligação à tarde; Tel: (31) 3000-0000"));
        // first() returns a pointer to the first PHOTO property. Its binary holds the base64
        // decoded across the fold.
        QCOMPARE(cards[0].first(QStringLiteral("PHOTO"))->binary.left(3),
                 QByteArray("\xFF\xD8\xFF"));
    }

    // vCard 3.0 and 4.0: folding, escapes, preferred e-mail, address, birthday, groups.
    void vcard30And40() {
        // The first card is 3.0 with LF breaks. It has an escaped comma in FN, a second EMAIL
        // marked PREF, an ADR in standard component order, a NOTE with a "\n" escape and a folded
        // continuation. The second card is 4.0 with CR LF. It has a quoted TYPE list, a tel: URI,
        // GENDER, a basic-format BDAY and an EMAIL behind the group prefix "item1.".
        const QByteArray text =
            "BEGIN:VCARD\nVERSION:3.0\nFN:Ana D'\xC3\x81vila\\, "
            "filha\nEMAIL;TYPE=INTERNET:a@x.com\n"
            "EMAIL;TYPE=INTERNET,PREF:ana@ex.com.br\nADR;TYPE=HOME:;Ap 12;R. das Flores\\, 7 fundos"
            ", 123;Curitiba;PR;80000-000;Brasil\nBDAY:1980-02-29\nCATEGORIES:Amigos,Coral\\, "
            "vozes\n"
            "NOTE:linha um\\nlinha\n  dois\nORG:Escola;Matemática\nEND:VCARD\n"
            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bruno\r\nTEL;TYPE=\"cell,voice\";VALUE=uri:tel:+55-"
            "11-9"
            "1234-5678\r\nTEL;VALUE=text;TYPE=fax:+55 11 "
            "3000-1000\r\nGENDER:M;\r\nBDAY:19750102\r\n"
            "item1.EMAIL:b@ex.com\r\nEND:VCARD\r\n";
        const QList<VCard> cards = readVCards(text);
        QCOMPARE(cards.size(), 2);
        const Pessoa a = mapVCard(cards[0]);
        QCOMPARE(a[cNome], QStringLiteral("Ana D'Ávila, filha"));
        QCOMPARE(a[cEmail], QStringLiteral("ana@ex.com.br"));
        // The extended-address component goes to cComplemento. The street "R. das Flores\, 7
        // fundos, 123" ends up as "R.", "das Flores, 7 fundos" and "123": the escaped comma stays
        // inside cRua, and only the comma before 123 sets the number apart.
        QCOMPARE(a[cComplemento], QStringLiteral("Ap 12"));
        QCOMPARE(a[cLogradouro], QStringLiteral("R."));
        QCOMPARE(a[cRua], QStringLiteral("das Flores, 7 fundos"));
        QCOMPARE(a[cNumeroCasa], QStringLiteral("123"));
        QCOMPARE(a[cCidade], QStringLiteral("Curitiba"));
        QCOMPARE(a[cEstado], QStringLiteral("PR"));
        QCOMPARE(a[cCep], QStringLiteral("80000-000"));
        QCOMPARE(a[cDtNascimento], QStringLiteral("1980-02-29"));
        // CATEGORIES is split only on unescaped commas, so "Coral\, vozes" stays one group.
        QCOMPARE(a.grupos, (QStringList{QStringLiteral("Amigos"), QStringLiteral("Coral, vozes")}));
        // The "\n" escape becomes a space. The fold removes its break and the one leading space,
        // which leaves " dois". ORG components are joined by a space. The pieces appear in the
        // order note, e-mail, organisation.
        QCOMPARE(a[cObservacao],
                 QStringLiteral("linha um linha dois; E-mail: a@x.com; Org: Escola Matemática"));
        const Pessoa b = mapVCard(cards[1]);
        // "M;" keeps only the sex component of GENDER.
        QCOMPARE(b[cSexo], QStringLiteral("M"));
        // "+55 11 3000-1000" loses its country code, gives 11 to cDdd and puts the rest in cFax.
        // The basic-format birthday stays as written.
        QCOMPARE(b[cFax], QStringLiteral("3000-1000"));
        QCOMPARE(b[cDdd], QStringLiteral("11"));
        QCOMPARE(b[cDtNascimento], QStringLiteral("19750102"));
        // The "item1." group prefix is ignored when the property name is matched.
        QCOMPARE(b[cEmail], QStringLiteral("b@ex.com"));
    }

    // Our own cards: lines folded at 75 octets without splitting a character, read back whole.
    void vcardWriterFolds() {
        // The name holds 40 'Ç', two UTF-8 bytes each, so its FN line must be folded without
        // splitting a character's bytes. The observation holds ';', ',', '\' and a newline, each
        // of which needs escaping.
        Pessoa p;
        p[cNome] = QStringLiteral("JOÃO ") + QString(40, QChar(u'Ç')) + QStringLiteral(" SILVA");
        p[cObservacao] = QStringLiteral("a; b, c\\d\nnova linha");
        p[cDdd] = QStringLiteral("11");
        p[cTelefone1] = QStringLiteral("3456-7890");
        p[(cCampo1 + 11)] = QStringLiteral("GG");
        p.grupos = {QStringLiteral("A, B"), QStringLiteral("C;D")};
        for (auto v : {VCardVersion::V30, VCardVersion::V40}) {
            const QByteArray card = writeVCard(p, v);
            // The limit is 76 because each piece split on '\n' keeps the CR that ends its line: 75
            // octets plus that CR.
            for (const QByteArray& line : card.split('\n')) QVERIFY(line.size() <= 76);
            QVERIFY(QString::fromUtf8(card).contains(QStringLiteral("FN:JOÃO")));
            const QList<VCard> back = readVCards(card);
            QCOMPARE(back.size(), 1);
            const Pessoa q = mapVCard(back[0]);
            QCOMPARE(q[cNome], p[cNome]);
            // replace changes p itself, and the newline that was written comes back as a space.
            // From the second version on, p's observation already has a space there.
            QCOMPARE(q[cObservacao], p[cObservacao].replace(u'\n', u' '));
            QCOMPARE(q[cTelefone1], p[cTelefone1]);
            QCOMPARE(q[cDdd], p[cDdd]);
            QCOMPARE(q[(cCampo1 + 11)], p[(cCampo1 + 11)]);
            QCOMPARE(q.grupos, p.grupos);
        }
    }

    // Group names holding the list separator "," or the component separator ";" (and the
    // escape character itself): written escaped in CATEGORIES, read back unescaped, from our
    // own cards and from other programs' lines.
    void categoriesWritten_data() {
        // Each row pairs group names with the exact CATEGORIES line expected in the written card.
        // A backslash is doubled, so {"G\", "H"} gives "G\\,H": a doubled backslash followed by a
        // real separator, which a reader must not take for an escaped comma.
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << QStringList{"Amigos"} << "CATEGORIES:Amigos";
        QTest::newRow("comma") << QStringList{"A, B"} << "CATEGORIES:A\\, B";
        QTest::newRow("semicolon") << QStringList{"C;D"} << "CATEGORIES:C\\;D";
        QTest::newRow("backslash") << QStringList{"E\\F"} << "CATEGORIES:E\\\\F";
        QTest::newRow("backslash before comma") << QStringList{"G\\", "H"} << "CATEGORIES:G\\\\,H";
        QTest::newRow("several") << QStringList{"A,B", "C;D", "Coral"}
                                 << "CATEGORIES:A\\,B,C\\;D,Coral";
    }
    void categoriesWritten() {
        QFETCH(QStringList, groups);
        QFETCH(QString, line);
        Pessoa p;
        p[cNome] = QStringLiteral("ANA");
        p.grupos = groups;
        for (auto v : {VCardVersion::V30, VCardVersion::V40}) {
            const QByteArray card = writeVCard(p, v);
            // The output is split on CR LF and one line must equal the expected one exactly, which
            // also shows that line was not folded. The card is printed if the check fails.
            QVERIFY2(QString::fromUtf8(card).split(QStringLiteral("\r\n")).contains(line),
                     card.constData());
            const QList<VCard> back = readVCards(card);
            QCOMPARE(back.size(), 1);
            QCOMPARE(mapVCard(back[0]).grupos, groups);
        }
        // Our own CSV carries them in one cell, separated by ";", and gives them back.
        QString csv;
        // The same groups now go through the program's own CSV. The header comes from
        // cabecalhoProprio with no labels, then comes a row with one cell more than kCampoCount
        // that holds joinGroups(groups). Reading it back must restore names that hold ';' or '\',
        // the same character used as the separator in that cell.
        QStringList cells = cabecalhoProprio({});
        appendCsvRecord(csv, cells);
        // The row has one cell per column, all blank except cNome.
        QStringList row(kCampoCount);
        row[cNome] = QStringLiteral("ANA");
        row << joinGroups(groups);
        appendCsvRecord(csv, row);
        const Fonte f = leFonte(csv.toUtf8(), {}, false);
        const QList<Registro> rows = registros(f);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].pessoa.grupos, groups);
    }

    // Lines as other programs write them. A bare ';' stays part of the name. Spaces around items
    // are trimmed and empty items dropped. Several CATEGORIES lines add up. A fold between a
    // backslash and the comma it escapes still escapes it. Quoted-printable is decoded before the
    // value is split.
    void categoriesRead_data() {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QStringList>("groups");
        QTest::newRow("escaped comma")
            << QByteArray("CATEGORIES:A\\,B,C") << QStringList{"A,B", "C"};
        QTest::newRow("escaped semicolon") << QByteArray("CATEGORIES:C\\;D") << QStringList{"C;D"};
        QTest::newRow("bare semicolon kept") << QByteArray("CATEGORIES:C;D") << QStringList{"C;D"};
        QTest::newRow("escaped backslash, then the separator")
            << QByteArray("CATEGORIES:E\\\\,F") << QStringList{"E\\", "F"};
        QTest::newRow("spaces around") << QByteArray("CATEGORIES: A , B ") << QStringList{"A", "B"};
        QTest::newRow("empty items") << QByteArray("CATEGORIES:,A,,") << QStringList{"A"};
        QTest::newRow("several lines")
            << QByteArray("CATEGORIES:A\r\nCATEGORIES:B\\,C") << QStringList{"A", "B,C"};
        QTest::newRow("folded inside an escape")
            << QByteArray("CATEGORIES:A\\\r\n ,B,C") << QStringList{"A,B", "C"};
        QTest::newRow("quoted-printable 2.1")
            << QByteArray(
                   "CATEGORIES;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Cora=C3=A7=C3=A3o\\, "
                   "vozes,Amigos")
            << QStringList{"Coração, vozes", "Amigos"};
        QTest::newRow("grouped property")
            << QByteArray("item1.CATEGORIES:X\\;Y") << QStringList{"X;Y"};
    }
    void categoriesRead() {
        QFETCH(QByteArray, lines);
        QFETCH(QStringList, groups);
        // The rows' lines sit between a minimal 3.0 header with FN and END.
        const QByteArray card =
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\n" + lines + "\r\nEND:VCARD\r\n";
        const QList<VCard> cards = readVCards(card);
        QCOMPARE(cards.size(), 1);
        QCOMPARE(mapVCard(cards[0]).grupos, groups);
    }

    // A real card's note, further e-mails, telephones and organisation make an observation
    // longer than its 50 characters: what fits is kept, piece by piece, and what was left out
    // is said; never a refusal for that alone. An observation our own files carry whole is
    // still refused when too long.
    void observationLeftOver_data() {
        // Each row gives the expected stored observation, the expected deixado and the expected
        // refusal, which is empty when the person is accepted.
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("observation");
        QTest::addColumn<QString>("leftOut");
        QTest::addColumn<QString>("refusal");
        // Cell, home and work numbers fill the three phone columns, and the second home number
        // overflows into the observation as "Tel: (11) 3333-0003".
        const QByteArray phones =
            "TEL;TYPE=CELL:(11) 99999-0001\r\nTEL;TYPE=HOME:(11) 3333-0001\r\n"
            "TEL;TYPE=WORK:(11) 3333-0002\r\nTEL;TYPE=HOME:(11) 3333-0003\r\n";
        QTest::newRow("everything fits") << QByteArray("NOTE:Prefere WhatsApp\r\n" + phones)
                                         << "Prefere WhatsApp; Tel: (11) 3333-0003"
                                         << ""
                                         << "";
        // The note (16 characters) plus "; Tel: …" (21) makes 37. The long e-mail piece (39) would
        // pass 50, so it goes to deixado whole. "; Org: Escola" (13) still fits, reaching exactly
        // 50.
        QTest::newRow("a long piece left out, later ones kept")
            << QByteArray(
                   "NOTE:Prefere WhatsApp\r\nEMAIL:ana@a.com\r\n"
                   "EMAIL:ana.silva@empresa-grande.com.br\r\n" +
                   phones + "ORG:Escola\r\n")
            << "Prefere WhatsApp; Tel: (11) 3333-0003; Org: Escola"
            << "E-mail: ana.silva@empresa-grande.com.br"
            << "";
        // The note is cut after "escola", at 46 characters; adding " estadual" would pass 49. "…"
        // marks the cut at the end of the stored text and at the start of deixado. The Tel piece,
        // which no longer fits, follows in deixado after "; ".
        QTest::newRow("a long note cut after a word")
            << QByteArray(
                   "NOTE:Conheci na reuni\xC3\xA3o de pais e mestres da escola estadual "
                   "em mar\xC3\xA7o\r\n" +
                   phones)
            << "Conheci na reunião de pais e mestres da escola…"
            << "…estadual em março; Tel: (11) 3333-0003"
            << "";
        // The first address fills the address columns. The second becomes "End: …", its components
        // joined by ", " with empty ones dropped. Unlike a note, it is left out whole.
        QTest::newRow("second address left out")
            << QByteArray(
                   "NOTE:Vizinha\r\nADR;TYPE=HOME:;;R. A, 1;Recife;PE;;\r\n"
                   "ADR;TYPE=WORK:;;Av. Conselheiro Aguiar, 4000;Recife;PE;51000-000;Brasil\r\n")
            << "Vizinha"
            << "End: Av. Conselheiro Aguiar, 4000, Recife, PE, 51000-000, Brasil"
            << "";
        // A 51-character value in the X- observation property is cut to 49 characters plus "…",
        // and "…xx" goes to deixado. The NOTE line appears in neither value.
        QTest::newRow("our own column, too long, cut")
            << QByteArray("X-TELMORA-OBSERVACAO:" + QByteArray(51, 'x') + "\r\nNOTE:curta\r\n")
            << QString(49, u'x') + QChar(0x2026) << QChar(0x2026) + QStringLiteral("xx") << "";
    }
    void observationLeftOver() {
        QFETCH(QByteArray, lines);
        QFETCH(QString, observation);
        QFETCH(QString, leftOut);
        QFETCH(QString, refusal);
        const QList<VCard> cards =
            readVCards("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\n" + lines + "END:VCARD\r\n");
        QCOMPARE(cards.size(), 1);
        Preparada out;
        // prepara returns a reason when it refuses; otherwise it fills out. The date passed
        // becomes the registration date, as preparaDerives shows.
        const auto why = permuto::prepara(mapVCard(cards[0]), QDate(2026, 3, 4), out);
        QCOMPARE(why.value_or(QString()), refusal);
        if (!why) {
            QCOMPARE(out.p[cObservacao], observation);
            QCOMPARE(out.deixado, leftOut);
            // size() counts QChar units, so "…" counts as one character toward the 50.
            QVERIFY(out.p[cObservacao].size() <= 50);
        }
    }
    // The same for CSV columns mapped to the observation (a webmail file's notes).
    void observationFromCsvColumns() {
        // mapCsv pairs cells with column indexes. The two cells mapped to cObservacao stay
        // separate pieces: 30 characters fit, but 30 + "; " + 25 would be 57, so the second piece
        // goes to deixado whole, without "…".
        const Pessoa p = mapCsv({QStringLiteral("Ana"), QString(30, u'n'), QString(25, u'm')},
                                {cNome, cObservacao, cObservacao});
        Preparada out;
        QVERIFY(!permuto::prepara(p, QDate(2026, 3, 4), out));
        QCOMPARE(out.p[cObservacao], QString(30, u'n'));
        QCOMPARE(out.deixado, QString(25, u'm'));
    }

    // Pieces put together into a too long observation lose their control characters too.
    void observationPiecesCleaned() {
        // In the first piece the tab becomes a space and the trailing 0x1F leaves nothing, giving
        // "um dois". After it, the 45-character piece would pass 50 and is left out.
        const Pessoa p = mapCsv(
            {QStringLiteral("Ana"), QStringLiteral("um\tdois") + QChar(0x1F), QString(45, u'n')},
            {cNome, cObservacao, cObservacao});
        Preparada out;
        QVERIFY(!permuto::prepara(p, QDate(2026, 3, 4), out));
        QCOMPARE(out.p[cObservacao], QStringLiteral("um dois"));
        QCOMPARE(out.deixado, QString(45, u'n'));
    }

    // The forms a card gives its photo in; a link is not fetched.
    void photoForms_data() {
        // Each row pairs PHOTO lines with the bytes expected in foto, and lengths are given where
        // the bytes contain zeros. Between two photos, the one with PREF=1 is chosen even though
        // it comes second.
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("2.1 base64, folded")
            << QByteArray("PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4A\r\n AQ\r\n")
            << QByteArray("\xFF\xD8\xFF\xE0\x00\x10", 6);
        QTest::newRow("3.0 b") << QByteArray("PHOTO;ENCODING=b;TYPE=PNG:iVBORw==")
                               << QByteArray("\x89PNG");
        QTest::newRow("4.0 data URI") << QByteArray("PHOTO:data:image/jpeg;base64,/9j/4A==")
                                      << QByteArray("\xFF\xD8\xFF\xE0");
        QTest::newRow("data URI, percent encoded")
            << QByteArray("PHOTO:data:image/gif,GIF89a%00%01") << QByteArray("GIF89a\x00\x01", 8);
        // A URI photo is not fetched, so foto stays empty.
        QTest::newRow("link") << QByteArray("PHOTO;VALUE=uri:http://ex.com/a.jpg") << QByteArray();
        QTest::newRow("the preferred one")
            << QByteArray(
                   "PHOTO:data:image/png;base64,QQ==\r\nPHOTO;PREF=1:data:image/png;base64,Qg==")
            << QByteArray("B");
    }
    void photoForms() {
        QFETCH(QByteArray, lines);
        QFETCH(QByteArray, bytes);
        const QList<VCard> cards =
            readVCards("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\n" + lines + "\r\nEND:VCARD\r\n");
        QCOMPARE(cards.size(), 1);
        QCOMPARE(mapVCard(cards[0]).foto, bytes);
    }

    // Saving refuses a person only without a name; any other piece that does not fit is left
    // out, said with its label, and the rest stored.
    void prepara_data() {
        // Each row sets one column on a person already named "ANA", then checks the stored value
        // and deixado; no row may be refused. deixado reads "Label: value". A 61-character name
        // with no space is cut hard at 60, with no "…". The 64-character name keeps the 57
        // characters up to the last word that fits. In both cases deixado holds the whole
        // original.
        QTest::addColumn<int>("campo");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("leftOut");
        const QString a61 = QString(61, u'A');
        QTest::newRow("name of 61, one word")
            << int(cNome) << a61 << QString(60, u'A') << "Nome completo: " + a61;
        QTest::newRow("name of 64, cut after a word")
            << int(cNome) << "BRUNO COM UM NOME MUITO MAIS LONGO DO QUE O CAMPO DE NOME ACEITA"
            << "BRUNO COM UM NOME MUITO MAIS LONGO DO QUE O CAMPO DE NOME"
            << "Nome completo: BRUNO COM UM NOME MUITO MAIS LONGO DO QUE O CAMPO DE NOME ACEITA";
        QTest::newRow("name of 60") << int(cNome) << QString(60, u'A') << QString(60, u'A') << "";
        // A state that does not fit is not stored at all.
        QTest::newRow("state of 3") << int(cEstado) << "SPX"
                                    << ""
                                    << "Estado: SPX";
        QTest::newRow("foreign state") << int(cEstado) << "North Carolina"
                                       << ""
                                       << "Estado: North Carolina";
        // A postal code that does not fit leaves the empty mask "     -   ".
        QTest::newRow("foreign postal code") << int(cCep) << "27613-3502"
                                             << "     -   "
                                             << "CEP: 27613-3502";
        QTest::newRow("long complement") << int(cComplemento) << "Apartamento 1203"
                                         << ""
                                         << "Complemento: Apartamento 1203";
        // A telephone that does not fit is stored as "0", the same value an absent telephone gets.
        QTest::newRow("long phone") << int(cTelefone1) << "+1 (919) 555-0123 x456"
                                    << "0"
                                    << "Telefone 1: +1 (919) 555-0123 x456";
        // Unlike the name, the observation is cut to 49 characters plus "…", and deixado starts
        // with "…".
        QTest::newRow("observation of 51")
            << int(cObservacao) << QString(51, u'x') << QString(49, u'x') + QChar(0x2026)
            << QChar(0x2026) + QStringLiteral("xx");
        // cCampo1 + 2 carries the label "Campo 3". At 31 characters it is left out whole.
        QTest::newRow("free field of 31") << int(cCampo1 + 2) << QString(31, u'x') << ""
                                          << "Campo 3: " + QString(31, u'x');
        // A day that does not exist, or a year before 1900, stores nothing and is reported.
        QTest::newRow("no such day") << int(cDtNascimento) << "31/02/2000"
                                     << ""
                                     << "Data de nascimento: 31/02/2000";
        QTest::newRow("before 1900") << int(cDtAdesao) << "1899-12-31"
                                     << ""
                                     << "Data de adesão: 1899-12-31";
        // A two-digit year is read as 2003 here, and the date is rewritten as dd/MM/yyyy.
        QTest::newRow("two-digit year") << int(cDtNascimento) << "12/05/03"
                                        << "12/05/2003"
                                        << "";
        // The forms covered are vCard's "--MMDD" and "--MM-DD", the year 1604, and "dd/MM". Each
        // one stores nothing and reports the day and month as "15/04".
        for (const char* noYear : {"--0415", "--04-15", "1604-04-15", "16040415", "15/04"})
            QTest::addRow("birthday without year %s", noYear) << int(cDtNascimento) << noYear << ""
                                                              << "Nascimento sem o ano: 15/04";
        // The leap day is reported even with no year to check it against.
        QTest::newRow("leap day without year") << int(cDtNascimento) << "--0229"
                                               << ""
                                               << "Nascimento sem o ano: 29/02";
        // An unknown sex value is reported, "Unspecified" is dropped without a report, and
        // "Feminino" is stored as "F".
        QTest::newRow("sex") << int(cSexo) << "X"
                             << ""
                             << "Sexo: X";
        QTest::newRow("sex unspecified") << int(cSexo) << "Unspecified"
                                         << ""
                                         << "";
        QTest::newRow("sex in words") << int(cSexo) << "Feminino"
                                      << "F"
                                      << "";
        QTest::newRow("area code") << int(cDdd) << "1a"
                                   << ""
                                   << "DDD: 1a";
        // An unknown mark is stored as "N" and reported as "Marca: talvez".
        QTest::newRow("mark") << int(cSel) << "talvez"
                              << "N"
                              << "Marca: talvez";
        // NUL and tab each turn into a space, and the trailing ESC leaves nothing.
        QTest::newRow("control characters")
            << int(cRua) << QStringLiteral("R. A") + QChar(0) + QStringLiteral("B\tC\x1b")
            << "R. A B C"
            << "";
        // CR LF in a street collapses into one space, while the observation keeps its line break
        // as written.
        QTest::newRow("line break in a street") << int(cRua) << "Rua A\r\nFundos"
                                                << "Rua A Fundos"
                                                << "";
        QTest::newRow("line break in the observation") << int(cObservacao) << "um\r\ndois"
                                                       << "um\r\ndois"
                                                       << "";
    }
    void prepara() {
        QFETCH(int, campo);
        QFETCH(QString, value);
        QFETCH(QString, stored);
        QFETCH(QString, leftOut);
        Pessoa p;
        p[cNome] = QStringLiteral("ANA");
        p[campo] = value;
        Preparada out;
        const auto why = permuto::prepara(p, QDate(2026, 3, 4), out);
        // Every row must be accepted; value_or turns the absence of a reason into an empty string
        // for the comparison.
        QCOMPARE(why.value_or(QString()), QString());
        QCOMPARE(out.p[campo], stored);
        QCOMPARE(out.deixado, leftOut);
    }
    // Each name is blank once spaces and control characters are removed. Each is refused with
    // "nome em branco", even though an e-mail is present.
    void preparaRefusesOnlyWithoutName_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "   ";
        QTest::newRow("control characters only") << QStringLiteral("\t") + QChar(0) + u'\x1b';
    }
    void preparaRefusesOnlyWithoutName() {
        QFETCH(QString, name);
        Pessoa p;
        p[cNome] = name;
        p[cEmail] = QStringLiteral("a@b.com");
        Preparada out;
        QCOMPARE(permuto::prepara(p, QDate(2026, 3, 4), out).value_or(QString()),
                 QStringLiteral("nome em branco"));
    }

    // What saving a person writes: derived columns, the telephone "0", the empty postal code,
    // today's registration date, the mark "N", the state in upper case.
    void preparaDerives() {
        Pessoa p;
        // The input has a name with outer spaces and an apostrophe, a mixed-case e-mail, a
        // lower-case state and an ISO birthday. Its groups include two that differ only in case
        // and one of 51 characters.
        p[cNome] = QStringLiteral(" João D'Ávila ");
        p[cEmail] = QStringLiteral("Joao@Ex.COM.br");
        p[cEstado] = QStringLiteral("sp");
        p[cDtNascimento] = QStringLiteral("1970-05-12");
        p.grupos = {QStringLiteral("A"), QStringLiteral("a"), QString(51, u'g')};
        Preparada out;
        QVERIFY(!permuto::prepara(p, QDate(2026, 3, 4), out).has_value());
        // A group name over 50 characters is left out with the label "Grupo: ".
        QCOMPARE(out.deixado, QStringLiteral("Grupo: ") + QString(51, u'g'));  // too long a name
        QCOMPARE(out.p[cNome], QStringLiteral("João D'Ávila"));
        // The name is trimmed. nomeSemAcento drops accents and turns the apostrophe into the acute
        // accent character.
        QCOMPARE(out.nomeSemAcento, QStringLiteral("Joao D´Avila"));
        // dominio is the part of the e-mail after '@', with its case kept.
        QCOMPARE(out.dominio, QStringLiteral("Ex.COM.br"));
        // An absent telephone becomes "0", an absent postal code the empty mask, the mark "N", and
        // the state is upper-cased.
        QCOMPARE(out.p[cTelefone1], QStringLiteral("0"));
        QCOMPARE(out.p[cCep], QStringLiteral("     -   "));
        QCOMPARE(out.p[cSel], QStringLiteral("N"));
        QCOMPARE(out.p[cEstado], QStringLiteral("SP"));
        QCOMPARE(out.cadastro, std::optional<QDate>(QDate(2026, 3, 4)));
        QCOMPARE(out.nascimento, std::optional<QDate>(QDate(1970, 5, 12)));
        // "A" and "a" count as one group and the first spelling is kept; the 51-character one is
        // removed.
        QCOMPARE(out.p.grupos, QStringList{QStringLiteral("A")});
        // The stored birthday is rewritten as dd/MM/yyyy.
        QCOMPARE(field(out.p, cDtNascimento), QStringLiteral("12/05/1970"));
    }
};

// The tests run without a GUI. The moc include is needed because a Q_OBJECT class is defined in
// this .cpp file.
QTEST_GUILESS_MAIN(TstPermutoFormats)
#include "tst_permuto_formats.moc"
