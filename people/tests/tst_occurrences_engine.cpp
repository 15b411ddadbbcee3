// The occurrence engine without widgets: the time check, the list text, the listing fragment,
// the next number and the set of one person.
#include <QTemporaryDir>
#include <QTest>

#include "db/feedback.h"
#include "db/schema.h"
#include "people/occurrences_engine.h"

namespace {
// Feedback that aborts the test on any message, so building the registry must finish without
// reporting anything.
class Quiet : public db::Feedback {
  public:
    void message(const QString& text) override { qFatal("message %s", qPrintable(text)); }
};

// A registry with person 7 holding three occurrences (types 1, 2 disabled and 9 unknown) and
// person 8 one.
std::unique_ptr<db::Database> registry(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("o.dbk"));
    Quiet q;
    // The registry file is made first with no extra setup, then opened to add the rows below.
    db::Cria_Banco(path, {}, q);
    auto d = db::Database::open(path);
    d->execute(QStringLiteral("insert into TIPO_OCORRENCIA values (1,'Visita',' ')"));
    // The 'd' in the third column marks type 2 as disabled, and its name holds < and > so the
    // listing's escaping can be seen.
    d->execute(QStringLiteral("insert into TIPO_OCORRENCIA values (2,'Cobrança <R$>','d')"));
    d->execute(QStringLiteral(
        "insert into OCORRENCIAS values (7,1,1,'Veio à sede & trouxe <docs>',#3/1/2024 9:05#)"));
    d->execute(QStringLiteral("insert into OCORRENCIAS values (7,2,2,'pagou',#3/2/2024#)"));
    // Type 9 has no TIPO_OCORRENCIA row, and the note and date are null; as the highest number it
    // is the first record of the set.
    d->execute(QStringLiteral("insert into OCORRENCIAS values (7,3,9,null,null)"));
    // Person 8 has one occurrence but it is numbered 5, so the next number is 6, not the count
    // plus one.
    d->execute(QStringLiteral("insert into OCORRENCIAS values (8,5,1,'outra pessoa',#1/1/2020#)"));
    return d;
}
}  // namespace

class TstOccurrencesEngine : public QObject {
    Q_OBJECT

  private slots:
    // Outer blanks are cut before the five-character length is checked, so ' 9:30' fails as four
    // characters while '  07:45  ' passes; an inner blank lets the other digit stand alone, so '1
    // :30' gives 01:30 and '12: 5' gives 12:05.
    void horaValida_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("value");
        QTest::newRow("midnight") << "00:00" << true << "00:00";
        QTest::newRow("last minute") << "23:59" << true << "23:59";
        QTest::newRow("hour 24") << "24:00" << false << "";
        QTest::newRow("minute 60") << "10:60" << false << "";
        QTest::newRow("four characters") << "9:30" << false << "";
        QTest::newRow("outer blanks cut") << " 9:30" << false << "";
        QTest::newRow("blank after the hour digit") << "1 :30" << true << "01:30";
        QTest::newRow("blank minute digit") << "12: 5" << true << "12:05";
        QTest::newRow("minutes blank") << "12:  " << false << "";
        QTest::newRow("empty mask") << "  :  " << false << "";
        QTest::newRow("surrounded") << "  07:45  " << true << "07:45";
        QTest::newRow("six characters") << "10:300" << false << "";
    }
    // Hora_Valida and timeFromText must agree on every row; the hh:mm text is compared only when a
    // time comes back.
    void horaValida() {
        QFETCH(QString, time);
        QFETCH(bool, valid);
        QFETCH(QString, value);
        QCOMPARE(people::Hora_Valida(time), valid);
        const auto t = people::timeFromText(time);
        QCOMPARE(t.has_value(), valid);
        if (t) QCOMPARE(t->toString(QStringLiteral("hh:mm")), value);
    }

    void positionsHaveTwoDigits() {
        // The position is padded to two digits, and a total of 104 is written whole.
        QCOMPARE(people::positionText(3, 12), QStringLiteral("03/12"));
        QCOMPARE(people::positionText(12, 12), QStringLiteral("12/12"));
        QCOMPARE(people::positionText(7, 104), QStringLiteral("07/104"));
    }

    void setAndNextNumber() {
        QTemporaryDir dir;
        auto d = registry(dir);
        auto rs = people::openOccurrenceSet(*d, 7);
        QCOMPARE(rs->recordCount(), 3);
        // The set runs from the highest number down, so its first record is occurrence 3.
        QCOMPARE(rs->value(QStringLiteral("numero_ocorrencia")).toInt(), 3);  // newest first
        // The next number is one above the person's highest: 3 + 1 for person 7, 5 + 1 for person
        // 8, and 1 for a person with none.
        QCOMPARE(people::nextOccurrenceNumber(*d, 7), 4);
        QCOMPARE(people::nextOccurrenceNumber(*d, 8), 6);
        QCOMPARE(people::nextOccurrenceNumber(*d, 99), 1);
        QVERIFY(people::openOccurrenceSet(*d, 99)->eof());
    }

    void listTextNewestFirstAndSetUnmoved() {
        QTemporaryDir dir;
        auto d = registry(dir);
        auto rs = people::openOccurrenceSet(*d, 7);
        rs->moveFirst();
        const QString text =
            people::allOccurrencesText(*rs, [](int type) -> std::optional<QString> {
                if (type == 1) return QStringLiteral("Visita");
                return std::nullopt;  // a disabled or unknown type is not offered
            });
        // Each entry is a header of type, date and time, and position/total, then the note, then
        // 74 dashes, every line ended by CRLF; the newest is 03/03 because positions count from
        // the oldest.
        const QString line(74, QLatin1Char('-'));
        QCOMPARE(text, QStringLiteral("tipo ocorr. ???? -   - 03/03\r\n\r\n") + line +
                           QStringLiteral("\r\ntipo ocorr. ???? - 02/03/2024 00:00 - 02/03\r\n"
                                          "pagou\r\n") +
                           line +
                           QStringLiteral("\r\nVisita - 01/03/2024 09:05 - 01/03\r\n"
                                          "Veio à sede & trouxe <docs>\r\n") +
                           line + QStringLiteral("\r\n"));
        // After the text is built the set stands on occurrence 1, the last record in its
        // newest-first order.
        QCOMPARE(rs->value(QStringLiteral("numero_ocorrencia")).toInt(), 1);
    }

    void listingFragmentIsEscapedAndWrapped() {
        QTemporaryDir dir;
        auto d = registry(dir);
        const QString html = people::Texto_Ocorrencias(
            *d, 7, [](const QString& note) { return people::wrapAtColumns(note, 12); });
        QCOMPARE(html, QStringLiteral("Data:   tipo: <br /><br />"
                                      "Data: 02/03/2024 00:00  tipo: Cobrança &lt;R$&gt;<br />"
                                      "pagou<br />"
                                      "Data: 01/03/2024 09:05  tipo: Visita<br />"
                                      "Veio à sede<br />&amp; trouxe<br />&lt;docs&gt;<br />"));
        // A person with no occurrences gives an empty string, even with no wrapper passed.
        QCOMPARE(people::Texto_Ocorrencias(*d, 99, {}), QString());
    }

    void wrapping_data() {
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits") << "abc def" << 10 << QStringList{"abc def"};
        QTest::newRow("words") << "abc def ghi" << 7 << QStringList{"abc def", "ghi"};
        // CRLF and a lone CR both end a line, and the break characters are dropped.
        QTest::newRow("own breaks")
            << "um\r\ndois\rtres" << 20 << QStringList{"um", "dois", "tres"};
        // A word longer than the width is cut at the width; the leftover 'ij' then shares a line
        // with 'x'.
        QTest::newRow("long word cut")
            << "abcdefghij x" << 4 << QStringList{"abcd", "efgh", "ij x"};
        // An empty note gives one empty line, not an empty list.
        QTest::newRow("empty") << "" << 10 << QStringList{""};
    }
    void wrapping() {
        QFETCH(QString, note);
        QFETCH(int, columns);
        QFETCH(QStringList, lines);
        QCOMPARE(people::wrapAtColumns(note, columns), lines);
    }
};

QTEST_MAIN(TstOccurrencesEngine)
#include "tst_occurrences_engine.moc"
