// The three views of a name's words: each spelling variation of Brazilian names made one, the
// sound key of Brazilian Portuguese, and words that must stay apart.
#include <QTest>

#include "dedupe/names.h"

class TestDedupeNames : public QObject {
    Q_OBJECT
  private slots:
    // Each pair is one name spelled two ways. The test demands that they match under both
    // spellingForm and phoneticKey, so each spelling variant here is also a sound match.
    void spellingVariations_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("s/z: Souza/Sousa") << "SOUZA"
                                          << "Sousa";
        QTest::newRow("s/z: Tereza/Teresa") << "Tereza"
                                            << "TERESA";
        QTest::newRow("Luiz/Luis") << "Luiz"
                                   << "LUÍS";
        QTest::newRow("ss/ç: Gonçalves/Gonssalves") << "GONÇALVES"
                                                    << "Gonssalves";
        QTest::newRow("ss/ç: Assunção/Assunssão") << "Assunção"
                                                  << "Assunssão";
        QTest::newRow("i/y: Thaís/Thays") << "Thaís"
                                          << "Thays";
        QTest::newRow("i/y: Sylvia/Silvia") << "Sylvia"
                                            << "Silvia";
        QTest::newRow("ph/f: Raphael/Rafael") << "Raphael"
                                              << "RAFAEL";
        QTest::newRow("ph/f: Philomena/Filomena") << "Philomena"
                                                  << "Filomena";
        QTest::newRow("th/t: Matheus/Mateus") << "Matheus"
                                              << "Mateus";
        QTest::newRow("th/t: Thiago/Tiago") << "THIAGO"
                                            << "Tiago";
        QTest::newRow("double: Isabella/Isabela") << "Isabella"
                                                  << "Isabela";
        QTest::newRow("double: Giovanna/Giovana") << "Giovanna"
                                                  << "Giovana";
        QTest::newRow("silent h: Hélio/Élio") << "HÉLIO"
                                              << "Élio";
        QTest::newRow("silent h: Bahia/Baia") << "Bahia"
                                              << "Baia";
        QTest::newRow("accents and case") << "ANTÔNIO"
                                          << "antonio";
        QTest::newRow("apostrophe") << "D'ÁVILA"
                                    << "Davila";
    }
    void spellingVariations() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QCOMPARE(dedupe::spellingForm(a), dedupe::spellingForm(b));
        QCOMPARE(dedupe::phoneticKey(a), dedupe::phoneticKey(b));
    }

    // Digraphs keep their letter: a silent H never takes the H of CH, LH, NH with it.
    void spellingKeepsDigraphs_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("spelling");
        QTest::newRow("ch") << "Chaves"
                            << "CHAVES";
        QTest::newRow("lh") << "Coelho"
                            << "COELHO";
        QTest::newRow("nh") << "Rainha"
                            << "RAINHA";
        // An initial Z stays a Z in the spelling view, which keeps Zélia apart from Célia further
        // down.
        QTest::newRow("z first stays") << "Zélia"
                                       << "ZELIA";
        // Expected forms are upper case without accents; ç becomes S and ão becomes AO, so
        // Conceição gives CONCEISAO.
        QTest::newRow("ç") << "Conceição"
                           << "CONCEISAO";
    }
    void spellingKeepsDigraphs() {
        QFETCH(QString, word);
        QFETCH(QString, spelling);
        // spellingForm's result is converted with fromStdString before it is compared with the
        // expected QString.
        QCOMPARE(QString::fromStdString(dedupe::spellingForm(word)), spelling);
    }

    void phoneticKeys_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("key");
        QTest::newRow("Souza") << "Souza"
                               << "SOSA";
        QTest::newRow("Gonçalves") << "Gonçalves"
                                   << "GONSAUVIS";
        QTest::newRow("Conceição") << "Conceição"
                                   << "KONSESAN";
        QTest::newRow("Guimarães") << "Guimarães"
                                   << "GIMARANS";
        QTest::newRow("Estevão") << "Estevão"
                                 << "ESTEVAN";
        QTest::newRow("Estevam") << "Estevam"
                                 << "ESTEVAN";
        QTest::newRow("Joaquim") << "Joaquim"
                                 << "JOAKIN";
        QTest::newRow("Jorge") << "Jorge"
                               << "JORJI";
        QTest::newRow("Marques") << "Marques"
                                 << "MARKIS";
        QTest::newRow("Gilberto") << "Gilberto"
                                  << "JIUBERTU";
        QTest::newRow("Felipe") << "Felipe"
                                << "FELIPI";
        QTest::newRow("Coelho") << "Coelho"
                                << "KOELIU";
        QTest::newRow("Chaves") << "Chaves"
                                << "XAVIS";
        QTest::newRow("Wagner") << "Wagner"
                                << "VAGNER";
        QTest::newRow("Katia") << "Katia"
                               << "KATIA";
        QTest::newRow("Queiroz") << "Queiroz"
                                 << "KERUS";
    }
    void phoneticKeys() {
        QFETCH(QString, word);
        QFETCH(QString, key);
        QCOMPARE(QString::fromStdString(dedupe::phoneticKey(word)), key);
    }

    // Sounds alike that the spelling view keeps apart.
    void soundOnly_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("ei/e: Correia/Corrêa") << "Correia"
                                              << "Corrêa";
        QTest::newRow("ou/o: Sousa/Sosa") << "Sousa"
                                          << "Sosa";
        QTest::newRow("w/v: Wagner/Vagner") << "Wagner"
                                            << "Vagner";
        QTest::newRow("k/c: Katia/Cátia") << "Katia"
                                          << "Cátia";
        QTest::newRow("nasal: Romão/Roman") << "Romão"
                                            << "Roman";
        QTest::newRow("l/u: Raul/Rau") << "Raul"
                                       << "Rau";
        QTest::newRow("c/s: Cecília/Cessília") << "Cecília"
                                               << "Cessília";
    }
    void soundOnly() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        // The spelling forms must differ, so these pairs meet only through the sound key.
        QVERIFY(dedupe::spellingForm(a) != dedupe::spellingForm(b));
        QCOMPARE(dedupe::phoneticKey(a), dedupe::phoneticKey(b));
    }

    // Names one letter or one ending apart must stay different under both views, so neither view
    // may fold too much.
    void differentNamesStayApart_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("Maria/Mário") << "Maria"
                                     << "Mário";
        QTest::newRow("Silva/Silveira") << "Silva"
                                        << "Silveira";
        QTest::newRow("Célia/Zélia") << "Célia"
                                     << "Zélia";
        QTest::newRow("Paulo/Paula") << "Paulo"
                                     << "Paula";
        QTest::newRow("Lima/Lina") << "Lima"
                                   << "Lina";
    }
    void differentNamesStayApart() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QVERIFY(dedupe::spellingForm(a) != dedupe::spellingForm(b));
        QVERIFY(dedupe::phoneticKey(a) != dedupe::phoneticKey(b));
    }

    void particlesAndWords() {
        const auto words =
            dedupe::nameWords(QStringLiteral("José  da Silva e Souza-Lima dos Reis"));
        QStringList folded;
        for (const auto& w : words) folded << QString::fromStdString(w.folded);
        QCOMPARE(folded, (QStringList{"JOSE", "SILVA", "SOUZA", "LIMA", "REIS"}));
        // Unlike nameWords, foldName keeps the particle DA, while it trims and collapses the
        // spaces.
        QCOMPARE(dedupe::foldName(QStringLiteral(" josé  DA silva ")),
                 QStringLiteral("JOSE DA SILVA"));
        // A single letter with a period counts as an initial.
        QVERIFY(dedupe::nameWords(QStringLiteral("C.")).front().initial());
        // The whole-name key skips the particle de and treats Luiz/Luis and Souza/Sousa as equal,
        // so both names give one key.
        QCOMPARE(dedupe::namePhoneticKey(QStringLiteral("Luiz de Souza")),
                 dedupe::namePhoneticKey(QStringLiteral("LUIS SOUSA")));
    }
};

// QTEST_APPLESS_MAIN runs these tests with no application object, since they call only the name
// functions.
QTEST_APPLESS_MAIN(TestDedupeNames)
#include "tst_dedupe_names.moc"
