/*
 * Table-driven tests for text_rules: accent folding, e-mail domain extraction and checks, name and
 * address splitting, dd/mm/yyyy date validation, field and pattern formatting, SQL date
 * reordering, key filters and the mask constants. initTestCase fixes the process time zone three
 * hours behind UTC, so any conversion of a UTC date-time to local time would show up as a day's
 * slip. Each data function pairs inputs with expected results, and its test function only fetches
 * and compares.
 */
#include <QTest>
#include <QTimeZone>
#include <ctime>

#include "ground/text_rules/text_rules.h"

using namespace text_rules;

// Unicode text in the tables is written with escapes where the character would be hard to see.
class TestTextRules : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();

    void removeAcentos_data();
    void removeAcentos();

    void dominioEmail_data();
    void dominioEmail();

    void emailChecks_data();
    void emailChecks();

    void separaNomeEmail_data();
    void separaNomeEmail();

    void dataValida_data();
    void dataValida();
    void dateFromTextAgrees();

    void textoCampo_data();
    void textoCampo();

    void textoFormatado_data();
    void textoFormatado();

    void dataSql_data();
    void dataSql();

    void teclaNumerica_data();
    void teclaNumerica();

    void teclaMaiuscula_data();
    void teclaMaiuscula();

    void constantsAgree();
    void counterAdvances();
};

void TestTextRules::initTestCase() {
    // Three hours behind UTC, as in Brasília: a date read as local time would slip a day.
    qputenv("TZ", "<-03>3");
    tzset();
    // This guards the setup: 01:30 UTC on 12 May is 22:30 on 11 May in this zone.
    QVERIFY(QDateTime(QDate(2003, 5, 12), QTime(1, 30), QTimeZone::utc()).toLocalTime().date() ==
            QDate(2003, 5, 11));
}

// Remove_Acentos maps each accented letter of its table to the plain letter and the apostrophe to
// U+00B4. Characters outside the table are kept, combining marks are dropped, and surrogate pairs
// pass through whole.
void TestTextRules::removeAcentos_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("name with apostrophe")
        << QStringLiteral("João D'Ávila Müller") << QStringLiteral("Joao D\u00B4Avila Muller");
    QTest::newRow("ñ stays") << QStringLiteral("Ñandú") << QStringLiteral("Ñandu");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("whole table")
        << QStringLiteral("ÀÁÂÃÄàáâãäÈÉÊËèéêëÌÍÎÏìíîïÒÓÔÕÖòóôõöÙÚÛÜùúûüÇç'")
        << QStringLiteral("AAAAAaaaaaEEEEeeeeIIIIiiiiOOOOOoooooUUUUuuuuCc\u00B4");
    QTest::newRow("outside the table")
        << QStringLiteral("ñÑýÝåÅæÆøØÿßœ´\"") << QStringLiteral("ñÑýÝåÅæÆøØÿßœ´\"");
    // The combining acute (U+0301), cedilla (U+0327) and tilde (U+0303) are removed and their base
    // letters kept.
    QTest::newRow("decomposed accents")
        << QStringLiteral("Jose\u0301 Conc\u0327a\u0303o") << QStringLiteral("Jose Concao");
    QTest::newRow("surrogate pair kept")
        << QStringLiteral("Zé \U0001F600 Ü") << QStringLiteral("Ze \U0001F600 U");
}

void TestTextRules::removeAcentos() {
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(Remove_Acentos(text), folded);
}

// The domain is everything after the first '@', unchanged; no '@', or '@' at the end, gives empty
// text.
void TestTextRules::dominioEmail_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("domain");
    QTest::newRow("plain") << "ana@exemplo.com.br"
                           << "exemplo.com.br";
    QTest::newRow("case and space kept") << "ana@ Exemplo.COM"
                                         << " Exemplo.COM";
    QTest::newRow("no @") << "ana.exemplo.com"
                          << "";
    QTest::newRow("two @") << "ana@b@c.com"
                           << "b@c.com";
    QTest::newRow("@ last") << "ana@"
                            << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTextRules::dominioEmail() {
    QFETCH(QString, email);
    QFETCH(QString, domain);
    QCOMPARE(Dominio_Email(email), domain);
}

// Verif_Email and Verif_Email_Estrito judge differently, and Email_Valido must equal both. The
// basic check tests the ending against the accepted list (so .info and .xy fail, and .ed passes as
// the start of .EDU) and rejects leading or trailing spaces. The strict check wants at least five
// characters after '@' ("ex.br" passes, "e.br" fails) and rejects "@.", "..", accents and tabs,
// but trims outer spaces.
void TestTextRules::emailChecks_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("basic");
    QTest::addColumn<bool>("strict");
    QTest::newRow("five after @") << "joao@ex.br" << true << true;
    QTest::newRow("four after @") << "joao@e.br" << true << false;
    QTest::newRow("shortest") << "a@b.br" << true << false;
    QTest::newRow("upper case") << "JOAO@EXEMPLO.COM.BR" << true << true;
    QTest::newRow("ends com.b") << "joao@exemplo.com.b" << false << false;
    QTest::newRow(".info") << "joao@exemplo.info" << false << true;
    QTest::newRow(".ed starts .EDU") << "joao@exemplo.ed" << true << true;
    QTest::newRow(".xy") << "joao@exemplo.xy" << false << true;
    QTest::newRow("@.") << "joao@.exemplo.br" << true << false;
    QTest::newRow("..") << "joao@exemplo..br" << true << false;
    QTest::newRow("@@") << "joao@@exemplo.br" << false << false;
    QTest::newRow("second @") << "joao@ex@emplo.br" << false << false;
    QTest::newRow("digit last") << "joao@exemplo.br9" << false << false;
    QTest::newRow("digit first") << "1joao@exemplo.br" << true << true;
    QTest::newRow("dot before @") << "joao.@exemplo.br" << true << true;
    QTest::newRow("dash first") << "-joao@exemplo.br" << false << false;
    QTest::newRow("accent inside") << "joão@exemplo.br" << true << false;
    // Outer spaces fail the basic check but are trimmed by the strict one; a tab is trimmed by
    // neither.
    QTest::newRow("leading space") << " joao@exemplo.br" << false << true;
    QTest::newRow("trailing space") << "joao@exemplo.br " << false << true;
    QTest::newRow("tab is not trimmed") << "joao@exemplo.br\t" << false << false;
    QTest::newRow("tab inside") << "jo\tao@exemplo.br" << true << false;
    QTest::newRow("no @") << "joao.exemplo.br" << false << false;
    QTest::newRow("no dot") << "joao@exemplo" << false << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("all allowed marks") << "j_o-a.o@ex-emplo.com.br" << true << true;
    // Unicode lower-casing turns these into ASCII letters; they are not letters a-z.
    QTest::newRow("Kelvin sign first")
        << QStringLiteral("\u212Aelvin@exemplo.br") << false << false;
    QTest::newRow("dotted I first") << QStringLiteral("\u0130zmir@exemplo.br") << false << false;
    QTest::newRow("fullwidth digit first")
        << QStringLiteral("\uFF11joao@exemplo.br") << false << false;
    QTest::newRow("emoji inside") << QStringLiteral("jo\U0001F600@exemplo.br") << true << false;
}

// All three checks run on every row, so they cannot drift apart.
void TestTextRules::emailChecks() {
    QFETCH(QString, email);
    QFETCH(bool, basic);
    QFETCH(bool, strict);
    QCOMPARE(Verif_Email(email), basic);
    QCOMPARE(Verif_Email_Estrito(email), strict);
    QCOMPARE(Email_Valido(email), basic && strict);
}

// The address is taken from between the first '<' and the next '>'. The name is the text before
// '<' with its spaces, or the text of a pair of double quotes found anywhere in the line. Without
// a closing '>', the whole line becomes the address.
void TestTextRules::separaNomeEmail_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("nome");
    QTest::newRow("bare name") << "Maria Silva <maria@ex.com.br>"
                               << "maria@ex.com.br"
                               << "Maria Silva ";
    QTest::newRow("quoted name") << "\"Maria Silva\" <maria@ex.com.br>"
                                 << "maria@ex.com.br"
                                 << "Maria Silva";
    QTest::newRow("bare address") << "maria@ex.com.br"
                                  << "maria@ex.com.br"
                                  << "";
    QTest::newRow("brackets only") << "<maria@ex.com.br>"
                                   << "maria@ex.com.br"
                                   << "";
    QTest::newRow("no closing bracket") << "Maria <maria@ex.com.br"
                                        << "Maria <maria@ex.com.br"
                                        << "Maria ";
    // A single quote with no partner gives an empty name, not the text before '<'.
    QTest::newRow("one quote") << "\"Maria <maria@ex.com.br>"
                               << "maria@ex.com.br"
                               << "";
    // Only the first bracketed address is taken.
    QTest::newRow("two addresses") << "Maria <a@b.br> <c@d.br>"
                                   << "a@b.br"
                                   << "Maria ";
    QTest::newRow("quotes after address") << "<a@b.br> \"Ana\""
                                          << "a@b.br"
                                          << "Ana";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("emoji in name") << QStringLiteral("Zé \U0001F600 <ze@ex.br>") << "ze@ex.br"
                                   << QStringLiteral("Zé \U0001F600 ");
}

void TestTextRules::separaNomeEmail() {
    QFETCH(QString, line);
    QFETCH(QString, email);
    QFETCH(QString, nome);
    const NomeEmail r = Separa_Nome_Email(line);
    QCOMPARE(r.email, email);
    QCOMPARE(r.nome, nome);
}

// Data_Valida takes the text by reference and rewrites a valid two-digit year to four digits:
// 00–20 become 20xx, 21–99 become 19xx. Valid years run from 1900 to 2090. Fields sit at fixed
// positions, a space may stand in a day or month digit, and only ASCII digits count.
void TestTextRules::dataValida_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("after");  // the text after the call
    QTest::newRow("leap day") << "29/02/2004" << true << "29/02/2004";
    QTest::newRow("no leap day") << "29/02/2003" << false << "29/02/2003";
    QTest::newRow("leap 2000") << "29/02/2000" << true << "29/02/2000";
    QTest::newRow("1900 not leap") << "29/02/1900" << false << "29/02/1900";
    QTest::newRow("31 April") << "31/04/2004" << false << "31/04/2004";
    QTest::newRow("two-digit year") << "12/05/03" << true << "12/05/2003";
    // Trailing mask blanks after a two-digit year are accepted and replaced by the full year.
    QTest::newRow("two-digit year, masked") << "12/05/03  " << true << "12/05/2003";
    QTest::newRow("21 is 1921") << "12/05/21" << true << "12/05/1921";
    QTest::newRow("20 is 2020") << "12/05/20" << true << "12/05/2020";
    QTest::newRow("99 is 1999") << "31/12/99" << true << "31/12/1999";
    QTest::newRow("00 leap") << "29/02/00" << true << "29/02/2000";
    QTest::newRow("1899") << "01/01/1899" << false << "01/01/1899";
    QTest::newRow("1900") << "01/01/1900" << true << "01/01/1900";
    QTest::newRow("2090") << "31/12/2090" << true << "31/12/2090";
    QTest::newRow("2091") << "01/01/2091" << false << "01/01/2091";
    QTest::newRow("nine characters") << "12/05/200" << false << "12/05/200";
    QTest::newRow("nine, masked") << "12/05/200 " << false << "12/05/200 ";
    QTest::newRow("month 13") << "13/13/2003" << false << "13/13/2003";
    QTest::newRow("month 0") << "01/00/2003" << false << "01/00/2003";
    QTest::newRow("day 0") << "00/05/2003" << false << "00/05/2003";
    QTest::newRow("day 32") << "32/01/2003" << false << "32/01/2003";
    QTest::newRow("empty date") << "  /  /    " << false << "  /  /    ";
    QTest::newRow("empty") << "" << false << "";
    // A space in a digit place is accepted, and the text is left as typed.
    QTest::newRow("space in day") << "1 /05/2003" << true << "1 /05/2003";
    QTest::newRow("space in month") << "12/ 5/2003" << true << "12/ 5/2003";
    QTest::newRow("letters") << "ab/05/2003" << false << "ab/05/2003";
    QTest::newRow("dashes") << "12-05-2003" << false << "12-05-2003";
    // Without the mask's fixed positions the date is refused.
    QTest::newRow("unmasked short") << "1/5/2003" << false << "1/5/2003";
    QTest::newRow("time after") << "12/05/2003 10:00" << false << "12/05/2003 10:00";
    QTest::newRow("Arabic-Indic digits")
        << QStringLiteral("\u0661\u0662/\u0660\u0665/\u0662\u0660\u0660\u0663") << false
        << QStringLiteral("\u0661\u0662/\u0660\u0665/\u0662\u0660\u0660\u0663");
    QTest::newRow("fullwidth year")
        << QStringLiteral("12/05/\uFF10\uFF13") << false << QStringLiteral("12/05/\uFF10\uFF13");
}

void TestTextRules::dataValida() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, after);
    QCOMPARE(Data_Valida(text), valid);
    // Comparing the text afterwards catches any rewrite that was not expected.
    QCOMPARE(text, after);
}

// dateFromText follows the same rules: the two-digit year is expanded, a space is accepted in a
// digit place, and an impossible or blank date gives an invalid QDate.
void TestTextRules::dateFromTextAgrees() {
    QCOMPARE(dateFromText(QStringLiteral("12/05/03")), QDate(2003, 5, 12));
    QCOMPARE(dateFromText(QStringLiteral("1 /05/2003")), QDate(2003, 5, 1));
    QVERIFY(!dateFromText(QStringLiteral("31/04/2004")).isValid());
    QVERIFY(!dateFromText(kEmptyDate).isValid());
}

// Texto_Campo gives empty text for null, but the empty date mask for date fields, date-typed nulls
// and invalid dates. A stored date-time shows its UTC date, so with TZ three hours behind, 01:30
// UTC on 12 May still shows 12/05. Numbers use a decimal comma, whole doubles drop the fraction
// and booleans read "True".
void TestTextRules::textoCampo_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("dateField");
    QTest::addColumn<QString>("text");
    QTest::newRow("null") << QVariant() << false << "";
    QTest::newRow("null date field") << QVariant() << true << "  /  /    ";
    QTest::newRow("null typed as date")
        << QVariant(QMetaType::fromType<QDateTime>()) << false << "  /  /    ";
    QTest::newRow("invalid date") << QVariant(QDate()) << false << "  /  /    ";
    QTest::newRow("date") << QVariant(QDate(2003, 5, 12)) << false << "12/05/2003";
    QTest::newRow("stored date-time early UTC")
        << QVariant(QDateTime(QDate(2003, 5, 12), QTime(1, 30), QTimeZone::utc())) << false
        << "12/05/2003";
    QTest::newRow("stored date-time late UTC")
        << QVariant(QDateTime(QDate(2003, 12, 31), QTime(23, 59), QTimeZone::utc())) << true
        << "31/12/2003";
    QTest::newRow("empty text, date field") << QVariant(QString()) << true << "  /  /    ";
    QTest::newRow("text") << QVariant(QStringLiteral("Ana")) << false << "Ana";
    QTest::newRow("integer") << QVariant(42) << false << "42";
    QTest::newRow("negative long") << QVariant(qlonglong(-7000000000)) << false << "-7000000000";
    QTest::newRow("decimal comma") << QVariant(2.5) << false << "2,5";
    QTest::newRow("whole double") << QVariant(3.0) << false << "3";
    // 0.1f shows as "0,1", not the longer value a float-to-double conversion would print.
    QTest::newRow("single") << QVariant(0.1f) << false << "0,1";
    QTest::newRow("boolean") << QVariant(true) << false << "True";
}

void TestTextRules::textoCampo() {
    QFETCH(QVariant, value);
    QFETCH(bool, dateField);
    QFETCH(QString, text);
    QCOMPARE(Texto_Campo(value, dateField ? FieldKind::Date : FieldKind::Any), text);
}

// The pattern chooses the form: a date pattern, a numeric pattern, the postal-code mask, or none.
// Dates come from QDate, UTC date-times, ISO text or typed text with two-digit years expanded;
// other text is returned as is. In numeric patterns '0' pads, halves round away from zero, '.'
// becomes a decimal comma, and ',' groups thousands with '.'.
void TestTextRules::textoFormatado_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    const QString date = QStringLiteral("dd/mm/yyyy");
    const QString cep = QStringLiteral("#####-###");
    QTest::newRow("date") << QVariant(QDate(2003, 5, 12)) << date << "12/05/2003";
    QTest::newRow("date-time UTC")
        << QVariant(QDateTime(QDate(2003, 5, 12), QTime(0, 10), QTimeZone::utc())) << date
        << "12/05/2003";
    QTest::newRow("null date") << QVariant() << date << "  /  /    ";
    QTest::newRow("ISO text date")
        << QVariant(QStringLiteral("2003-05-12")) << date << "12/05/2003";
    QTest::newRow("typed text date")
        << QVariant(QStringLiteral("12/05/03")) << date << "12/05/2003";
    QTest::newRow("text not a date") << QVariant(QStringLiteral("xyz")) << date << "xyz";

    QTest::newRow("padded number") << QVariant(42) << "00000"
                                   << "00042";
    QTest::newRow("null number") << QVariant() << "00000"
                                 << "00000";
    QTest::newRow("empty text number") << QVariant(QString()) << "00000"
                                       << "00000";
    QTest::newRow("wider than pattern") << QVariant(123456) << "0000"
                                        << "123456";
    QTest::newRow("negative") << QVariant(-7) << "00"
                              << "-07";
    QTest::newRow("number as text") << QVariant(QStringLiteral("42")) << "00000"
                                    << "00042";
    QTest::newRow("half away from zero") << QVariant(2.5) << "00"
                                         << "03";
    QTest::newRow("negative half") << QVariant(-2.5) << "00"
                                   << "-03";
    QTest::newRow("decimals") << QVariant(3) << "0.00"
                              << "3,00";
    QTest::newRow("optional decimals") << QVariant(3.5) << "0.##"
                                       << "3,5";
    QTest::newRow("groups") << QVariant(1234567) << "#,##0"
                            << "1.234.567";
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the exact digits show that
    // integers are not formatted through a double.
    QTest::newRow("big integer exact") << QVariant(qlonglong(9007199254740993)) << "0"
                                       << "9007199254740993";
    QTest::newRow("text not a number") << QVariant(QStringLiteral("abc")) << "0000"
                                       << "abc";

    QTest::newRow("postal code fits")
        << QVariant(QStringLiteral("01234-567")) << cep << "01234-567";
    // The postal code must match the mask exactly with ASCII digits; anything else gives
    // "00000-000".
    QTest::newRow("postal code short")
        << QVariant(QStringLiteral("1234-567")) << cep << "00000-000";
    QTest::newRow("postal code letter")
        << QVariant(QStringLiteral("0123A-567")) << cep << "00000-000";
    QTest::newRow("postal code no dash")
        << QVariant(QStringLiteral("01234567")) << cep << "00000-000";
    QTest::newRow("postal code other digits")
        << QVariant(QStringLiteral("\u0660\u0661\u0662\u0663\u0664-\u0665\u0666\u0667")) << cep
        << "00000-000";
    // A null postal code returns the pattern itself.
    QTest::newRow("postal code null") << QVariant() << cep << cep;

    QTest::newRow("no pattern, null") << QVariant() << ""
                                      << "";
    QTest::newRow("no pattern, text") << QVariant(QStringLiteral("a@b.br")) << ""
                                      << "a@b.br";
    QTest::newRow("no pattern, number") << QVariant(42) << ""
                                        << "42";
}

void TestTextRules::textoFormatado() {
    QFETCH(QVariant, value);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QCOMPARE(Texto_Formatado(value, pattern), text);
}

// Data_SQL swaps the day and month fields by position: "25/12/2003" becomes "12/25/2003", and
// "25/12" becomes "12/25/" with the empty year left empty.
void TestTextRules::dataSql_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("sql");
    QTest::newRow("christmas") << "25/12/2003"
                               << "12/25/2003";
    QTest::newRow("first of February") << "01/02/2003"
                                       << "02/01/2003";
    QTest::newRow("short text") << "25/12"
                                << "12/25/";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTextRules::dataSql() {
    QFETCH(QString, date);
    QFETCH(QString, sql);
    QCOMPARE(Data_SQL(date), sql);
}

// Tecla_Numerica returns the key to accept it, or 0 to drop it. Digits and backspace (8) always
// pass. A comma passes only when the current text has none and integerOnly is off. Point, minus
// and non-ASCII digits are refused.
void TestTextRules::teclaNumerica_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<uint>("key");
    QTest::addColumn<bool>("integerOnly");
    QTest::addColumn<uint>("result");
    QTest::newRow("digit") << "" << uint('5') << false << uint('5');
    QTest::newRow("digit, integer") << "12" << uint('0') << true << uint('0');
    QTest::newRow("letter") << "" << uint('a') << false << 0u;
    QTest::newRow("first comma") << "12" << uint(',') << false << uint(',');
    QTest::newRow("second comma") << "1,5" << uint(',') << false << 0u;
    QTest::newRow("comma, integer") << "" << uint(',') << true << 0u;
    QTest::newRow("backspace") << "1,5" << 8u << false << 8u;
    QTest::newRow("backspace, integer") << "12" << 8u << true << 8u;
    QTest::newRow("point") << "" << uint('.') << false << 0u;
    QTest::newRow("minus") << "" << uint('-') << false << 0u;
    QTest::newRow("Arabic-Indic three") << "" << 0x0663u << false << 0u;
    QTest::newRow("fullwidth five") << "" << 0xFF15u << false << 0u;
    QTest::newRow("emoji") << "" << 0x1F600u << false << 0u;
}

void TestTextRules::teclaNumerica() {
    QFETCH(QString, current);
    QFETCH(uint, key);
    QFETCH(bool, integerOnly);
    QFETCH(uint, result);
    QCOMPARE(uint(Tecla_Numerica(current, char32_t(key), integerOnly)), result);
}

// Tecla_Maiuscula upper-cases only when there is a single-character capital. ÿ becomes U+0178,
// outside Latin-1, while ß stays, since its capital form is two letters. A code outside the BMP is
// mapped too, and 0x110000, beyond Unicode, is returned unchanged.
void TestTextRules::teclaMaiuscula_data() {
    QTest::addColumn<uint>("key");
    QTest::addColumn<uint>("result");
    QTest::newRow("a") << uint('a') << uint('A');
    QTest::newRow("A") << uint('A') << uint('A');
    QTest::newRow("ç") << 0xE7u << 0xC7u;
    QTest::newRow("é") << 0xE9u << 0xC9u;
    QTest::newRow("ÿ") << 0xFFu << 0x178u;
    QTest::newRow("ß has no single capital") << 0xDFu << 0xDFu;
    QTest::newRow("digit") << uint('1') << uint('1');
    QTest::newRow("backspace") << 8u << 8u;
    QTest::newRow("outside the BMP") << 0x10428u << 0x10400u;
    QTest::newRow("not a character") << 0x110000u << 0x110000u;
}

void TestTextRules::teclaMaiuscula() {
    QFETCH(uint, key);
    QFETCH(uint, result);
    QCOMPARE(uint(Tecla_Maiuscula(char32_t(key))), result);
}

void TestTextRules::constantsAgree() {
    // The empty forms are the masks with every digit place blank.
    QString blankDate = kDateMask;
    blankDate.replace(u'#', u' ');
    QCOMPARE(QString(kEmptyDate), blankDate);
    QString blankCep = kPostalCodeMask;
    blankCep.replace(u'#', u' ');
    QCOMPARE(QString(kEmptyPostalCode), blankCep);
    // The time constant is checked by formatting 12:34 with kTimeFormat and blanking each digit.
    QString blankTime = QTime(12, 34).toString(kTimeFormat);
    for (QChar& c : blankTime)
        if (c.isDigit()) c = u' ';
    QCOMPARE(QString(kEmptyTime), blankTime);
    // A shown date fills the mask exactly and reads back as the same day.
    const QString shown = QDate(2004, 2, 29).toString(kQtDateFormat);
    // A date formatted with kQtDateFormat must be exactly as long as the mask and read back as the
    // same day.
    QCOMPARE(shown.size(), kDateMask.size());
    QCOMPARE(dateFromText(shown), QDate(2004, 2, 29));
}

void TestTextRules::counterAdvances() {
    const int a = nextCounterValue();
    const int b = nextCounterValue();
    // Only the step of one between consecutive calls is fixed; the starting value is not.
    QCOMPARE(b, a + 1);
}

QTEST_GUILESS_MAIN(TestTextRules)
#include "tst_text_rules.moc"
