// The finder's scores and reasons, phones read as numbers with their area code, and the scan of a
// small registry: the pairs proposed, strongest first, grouped, those refused never again.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "db/statement.h"
#include "dedupe/finder.h"
#include "dedupe/merge.h"
#include "registry.h"

using dedupe::PersonFacts;

namespace {

// Builds facts with numero fixed at 1 and ddd fixed at 11, so two people made here always share
// the area code and differ only in the fields passed; an omitted birth stays an invalid QDate.
PersonFacts person(const QString& nome, const QString& email = {}, const QString& celular = {},
                   const QDate& birth = {}, const QString& cep = {}, const QString& casa = {}) {
    PersonFacts p;
    p.numero = 1;
    p.nome = nome;
    p.email = email;
    p.ddd = QStringLiteral("11");
    p.celular = celular;
    p.nascimento = birth;
    p.cep = cep;
    p.numeroCasa = casa;
    return p;
}

}  // namespace

class TestDedupeFinder : public QObject {
    Q_OBJECT
  private slots:
    // Each row gives an area-code field, the phone as typed and the single number expected, area
    // code first; 0 is expected for a phone too short or empty to use. An eight-digit mobile gains
    // its 9, so 11 with 8765-4321 gives 11987654321, while the landline 3232-1010 with 21 stays
    // 2132321010.
    void phones_data() {
        QTest::addColumn<QString>("ddd");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<qulonglong>("number");
        QTest::newRow("with the area code field") << "11"
                                                  << "98765-4321" << 11987654321ull;
        QTest::newRow("area code typed in") << ""
                                            << "(11) 98765-4321" << 11987654321ull;
        QTest::newRow("leading 0 of the area") << "011"
                                               << "98765 4321" << 11987654321ull;
        QTest::newRow("country code") << ""
                                      << "+55 11 98765-4321" << 11987654321ull;
        QTest::newRow("old mobile without the 9") << "11"
                                                  << "8765-4321" << 11987654321ull;
        QTest::newRow("landline stays") << "21"
                                        << "3232-1010" << 2132321010ull;
        QTest::newRow("too short") << "11"
                                   << "1234" << 0ull;
        QTest::newRow("empty") << "11"
                               << "" << 0ull;
    }
    void phones() {
        QFETCH(QString, ddd);
        QFETCH(QString, phone);
        QFETCH(qulonglong, number);
        // The result is cast so that QCOMPARE sees the same type as the column.
        QCOMPARE(qulonglong(dedupe::phoneNumber(ddd, phone)), number);
    }

    // addressKey keeps the CEP's digits and the trimmed, upper-cased house number, joined by '/',
    // so differently typed copies of one address meet; a missing house number or a CEP with no
    // digits gives an empty key. normalEmail trims and lower-cases.
    void addressAndEmail() {
        QCOMPARE(dedupe::addressKey(QStringLiteral("01310-100"), QStringLiteral(" 12a")),
                 QStringLiteral("01310100/12A"));
        QCOMPARE(dedupe::addressKey(QStringLiteral("01310100"), QStringLiteral("12A")),
                 dedupe::addressKey(QStringLiteral("01310-100"), QStringLiteral("12a")));
        QVERIFY(dedupe::addressKey(QStringLiteral("01310-100"), QString()).isEmpty());
        QVERIFY(dedupe::addressKey(QStringLiteral("     -   "), QStringLiteral("3")).isEmpty());
        QCOMPARE(dedupe::normalEmail(QStringLiteral(" Ana.Silva@GMAIL.com ")),
                 QStringLiteral("ana.silva@gmail.com"));
    }

    // Each row: two people, whether the default threshold proposes them, and reasons expected.
    void scores_data() {
        QTest::addColumn<PersonFacts>("a");
        QTest::addColumn<PersonFacts>("b");
        QTest::addColumn<bool>("proposed");
        QTest::addColumn<QStringList>("reasons");
        // Most rows share this birth date, so in them the names and contact fields decide the
        // outcome.
        const QDate birth(1970, 3, 15);
        QTest::newRow("accents only, same birth")
            << person("JOSÉ ANTÔNIO SIMÕES", {}, {}, birth)
            << person("Jose Antonio Simoes", {}, {}, birth) << true
            << QStringList{"nomes iguais sem acentos", "mesma data de nascimento"};
        QTest::newRow("Souza/Sousa and the cell phone")
            << person("Carlos Souza Lima", {}, "98765-4321")
            << person("Carlos Sousa Lima", {}, "(11) 98765-4321") << true
            << QStringList{"Souza/Sousa", "mesmo celular"};
        QTest::newRow("Luiz/Luis and the e-mail")
            << person("Luiz Fernandes", "lf@x.com.br") << person("Luis Fernandes", "LF@x.com.br")
            << true << QStringList{"Luiz/Luis", "mesmo e-mail"};
        QTest::newRow("particle dropped, same birth")
            << person("Ana de Oliveira Costa", {}, {}, birth)
            << person("Ana Oliveira Costa", {}, {}, birth) << true
            << QStringList{"nomes iguais sem as partículas (de, da, do, dos, das, e)",
                           "mesma data de nascimento"};
        QTest::newRow("particle dropped and accents")
            << person("Álvaro de Leão Mendes", {}, {}, birth)
            << person("ALVARO LEAO MENDES", {}, {}, birth) << true
            << QStringList{"nomes iguais sem acentos e sem as partículas (de, da, do, dos, das, e)",
                           "mesma data de nascimento"};
        QTest::newRow("abbreviated middle name")
            << person("João Carlos Pereira Santos", {}, {}, birth)
            << person("João C. Pereira Santos", {}, {}, birth) << true
            << QStringList{"nome abreviado (C./Carlos)", "mesma data de nascimento"};
        QTest::newRow("surnames swapped")
            << person("Marcia Ribeiro Gomes", {}, {}, birth)
            << person("Marcia Gomes Ribeiro", {}, {}, birth) << true
            << QStringList{"sobrenomes em outra ordem", "mesma data de nascimento"};
        QTest::newRow("sound only: Correia/Corrêa")
            << person("Paulo Correia", {}, "98765-1111") << person("Paulo Corrêa", {}, "98765-1111")
            << true << QStringList{"Correia/Correa (mesmo som)", "mesmo celular"};
        QTest::newRow("married: new surname, same e-mail and birth")
            << person("Juliana Martins", "ju@uol.com.br", {}, birth)
            << person("Juliana Martins Barbosa", "ju@uol.com.br", {}, birth) << true
            << QStringList{"um dos nomes tem sobrenomes a mais", "mesmo e-mail",
                           "mesma data de nascimento"};
        QTest::newRow("a surname left out, same birth")
            << person("Lucas Pereira Rocha", {}, {}, birth) << person("Lucas Rocha", {}, {}, birth)
            << true
            << QStringList{"um dos nomes tem sobrenomes a mais", "mesma data de nascimento"};
        // This row and the next differ only by the cell phone: the same surname change with a
        // shared birth falls below the threshold, and a shared phone lifts it over.
        QTest::newRow("one surname shared, same birth: not enough")
            << person("Lucas Pereira Rocha", {}, {}, birth)
            << person("Lucas Dias Rocha", {}, {}, birth) << false
            << QStringList{"sobrenomes diferentes", "mesma data de nascimento"};
        QTest::newRow("surname replaced, same birth and cell phone")
            << person("Lucas Pereira Rocha", {}, "98123-4567", birth)
            << person("Lucas Dias Rocha", {}, "98123-4567", birth) << true
            << QStringList{"sobrenomes diferentes", "mesmo celular", "mesma data de nascimento"};
        QTest::newRow("same address and house number")
            << person("Rita Dias", {}, {}, {}, "40110-000", "15")
            << person("Rita Dias", {}, {}, {}, "40110000", "15") << true
            << QStringList{"mesmo nome", "mesmo CEP e número"};
        // Differing birth dates weigh against an identical name, and, as the next row shows, a
        // name alone is not enough either.
        QTest::newRow("namesakes born apart")
            << person("Pedro Alves", {}, {}, birth)
            << person("Pedro Alves", {}, {}, QDate(1988, 7, 1)) << false
            << QStringList{"mesmo nome", "datas de nascimento diferentes"};
        QTest::newRow("same name alone is not enough")
            << person("Pedro Alves") << person("PEDRO ALVES") << false << QStringList{"mesmo nome"};
        // Different first names keep two people apart even with a shared e-mail and phone.
        QTest::newRow("a couple's e-mail and phone")
            << person("Marcos Lima", "casal@x.com", "98888-7777")
            << person("Sandra Lima", "casal@x.com", "98888-7777") << false
            << QStringList{"primeiros nomes diferentes", "mesmo e-mail", "mesmo celular"};
        // A day and month swapped still count as a near match rather than as differing dates.
        QTest::newRow("birth date typed with day and month swapped")
            << person("Caio Nunes", {}, "97777-0000", QDate(1980, 4, 7))
            << person("Caio Nunes", {}, "97777-0000", QDate(1980, 7, 4)) << true
            << QStringList{"mesmo nome", "mesmo celular", "datas de nascimento quase iguais"};
    }
    void scores() {
        QFETCH(PersonFacts, a);
        QFETCH(PersonFacts, b);
        QFETCH(bool, proposed);
        QFETCH(QStringList, reasons);
        // Both sides go through prepare before score, and the reasons are compared as an ordered
        // list, so their order is checked too: the name's reason first, then e-mail, phone, and
        // birth or address.
        const dedupe::Score s = dedupe::score(dedupe::prepare(a), dedupe::prepare(b));
        QCOMPARE(s.reasons, reasons);
        // A pair is proposed exactly when its points reach kDefaultThreshold.
        QCOMPARE(s.points >= dedupe::kDefaultThreshold, proposed);
        // Symmetric in its points.
        QCOMPARE(dedupe::score(dedupe::prepare(b), dedupe::prepare(a), false).points, s.points);
    }

    void scoresRankStrongerEvidenceHigher() {
        const QDate birth(1966, 1, 2);
        // The base is scored twice: once against a name variant sharing e-mail, phone and birth,
        // once against the variant with the birth only; the fuller match must score strictly
        // higher and still no more than 100.
        const auto base = dedupe::prepare(person("Rafael Moreira", "r@x.com", "98111-2222", birth));
        const int all =
            dedupe::score(
                base, dedupe::prepare(person("Raphael Moreira", "r@x.com", "98111-2222", birth)))
                .points;
        const int some =
            dedupe::score(base, dedupe::prepare(person("Raphael Moreira", {}, {}, birth))).points;
        QVERIFY2(all > some, qPrintable(QStringLiteral("%1 <= %2").arg(all).arg(some)));
        QVERIFY(all <= 100);
    }

    void groups() {
        // Proposals are written as a, b, score, reasons. Pairs 1-5 and 5-9 share person 5 and so
        // join into one group 1, 5, 9, while 3-4 stands apart.
        QList<dedupe::Proposal> p{{1, 5, 70, {}}, {5, 9, 90, {}}, {3, 4, 60, {}}};
        const auto g = dedupe::groupProposals(p);
        QCOMPARE(g, (QList<QList<qint64>>{{1, 5, 9}, {3, 4}}));
        // sortProposals reorders the list in place, strongest first: 90 ends first and 60 last.
        dedupe::sortProposals(p);
        QCOMPARE(p.first().score, 90);
        QCOMPARE(p.last().score, 60);
    }

    // A registry of eight: three pairs to find (a group of three among them), two look-alikes to
    // leave, read in small chunks over numbers with gaps.
    void scanFindsPairsInChunks() {
        QTemporaryDir dir;
        const QDate b1(1975, 5, 5), b2(1990, 9, 9);
        // 10 and 35 are one person typed two ways with the same cell phone, the second with its
        // area code typed in; 20 and 400 are namesakes born apart; 401 shares an e-mail in another
        // case with 9000, and a name and birth with 9001. The numbers jump from 35 to 400 and on
        // to 9000, so reading by chunk cannot rely on consecutive numbers.
        auto d = registry::make(
            dir, {{10, "MARIA DA CONCEIÇÃO SOUZA", "", "11", "98765-4321", "", b1, "", ""},
                  {20, "PEDRO ALVES", "", "11", "", "", QDate(1950, 1, 1), "", ""},
                  {35, "Maria Conceicao Sousa", "", "", "(11) 98765-4321", "", {}, "", ""},
                  {400, "PEDRO ALVES", "", "11", "", "", QDate(1981, 2, 2), "", ""},
                  {401, "Thiago Gonçalves", "tg@gmail.com", "21", "", "", b2, "", ""},
                  {9000, "Tiago Gonssalves", "TG@gmail.com", "", "", "", {}, "", ""},
                  {9001, "Thiago Gonçalves", "", "", "", "", b2, "", ""},
                  {9002, "Ana Lima", "", "", "", "", {}, "", ""}});
        dedupe::Finder::Options o;
        o.chunk = 2;
        // With chunks of two, the eight people take several steps to read, which the loop counts.
        dedupe::Finder f(*d, o);
        QCOMPARE(f.total(), 8);
        int steps = 0;
        QList<dedupe::Proposal> streamed;
        while (!f.done()) {
            // Each step hands back the proposals found in that chunk, and their count must equal
            // the final list's.
            streamed << f.step();
            ++steps;
        }
        // read counts the people read: here all eight.
        QCOMPARE(f.read(), 8);
        QVERIFY(steps >= 3);
        const auto all = f.proposals();
        QStringList pairs;
        for (const auto& p : all) pairs << QStringLiteral("%1-%2").arg(p.a).arg(p.b);
        // 9000 and 9001 share only a name written two ways: joined through 401, not as a pair.
        pairs.sort();
        QCOMPARE(pairs, (QStringList{"10-35", "401-9000", "401-9001"}));
        QCOMPARE(streamed.size(), all.size());
        // proposals comes back sorted strongest first.
        for (int i = 1; i < all.size(); ++i) QVERIFY(all[i - 1].score >= all[i].score);
        // The links 401-9000 and 401-9001 yield one group of three, expected before 10-35.
        QCOMPARE(dedupe::groupProposals(all), (QList<QList<qint64>>{{401, 9000, 9001}, {10, 35}}));
    }

    void refusedPairIsNotProposedAgain() {
        QTemporaryDir dir;
        auto d = registry::make(dir, {{1, "Rui Barbosa", "rui@x.com", "", "", "", {}, "", ""},
                                      {2, "Ruy Barboza", "rui@x.com", "", "", "", {}, "", ""}});
        // The shared e-mail, with Rui/Ruy and Barbosa/Barboza, gives one proposal under default
        // options.
        QCOMPARE(dedupe::Finder::findAll(*d, {}).size(), 1);
        // Refusing the pair in either order stores it once, smaller number first, as rejectedPairs
        // shows.
        dedupe::rejectPair(*d, 2, 1);
        dedupe::rejectPair(*d, 1, 2);  // remembered once
        QCOMPARE(dedupe::rejectedPairs(*d), (QList<QPair<qint64, qint64>>{{1, 2}}));
        // Once refused, the pair is left out of a later scan.
        QVERIFY(dedupe::Finder::findAll(*d, {}).isEmpty());
        // The table is the engine's own: never among the registry's.
        QVERIFY(!d->tableNames().contains("telmora_nao_duplicados", Qt::CaseInsensitive));
    }

    // A block that grew past its cap compares new people with the first ones only: the work
    // stays bounded, and a pair inside the first ones is still found.
    void blockCapBoundsTheWork() {
        QTemporaryDir dir;
        QList<registry::Person> people;
        // Thirty people share one name, each born 400 days after the one before, so no two of them
        // agree on a birth. Person 31 spells the name without accents and in another case, and is
        // born on person 1's day, since i = 1 also gives 400 days after the base date.
        for (int i = 1; i <= 30; ++i)
            people << registry::Person{
                i, "JOSÉ SILVA SANTOS", "", "", "", "", QDate(1940, 1, 1).addDays(i * 400), "", ""};
        people << registry::Person{
            31, "Jose Silva Santos", "", "", "", "", QDate(1940, 1, 1).addDays(400), "", ""};
        auto d = registry::make(dir, people);
        dedupe::Finder::Options o;
        // With a cap of five, person 31 is compared only with the block's first five, which
        // include person 1, so the single pair 1-31 is found, with the smaller number first.
        o.blockCap = 5;
        const auto found = dedupe::Finder::findAll(*d, o);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].a, 1);
        QCOMPARE(found[0].b, 31);
    }

    void cancelStopsBetweenChunks() {
        QTemporaryDir dir;
        QList<registry::Person> people;
        for (int i = 1; i <= 50; ++i)
            people << registry::Person{i, QStringLiteral("P%1").arg(i), "", "", "", "", {}, "", ""};
        auto d = registry::make(dir, people);
        // The observer counts progress reports and asks to cancel once two have arrived. The
        // finder must then stop, so exactly two reports come, and the last one's done count lies
        // strictly between 0 and 50.
        struct StopAfterTwo : db::WorkObserver {
            int calls = 0;
            qint64 last = 0;
            // The comma operator records done and then counts the call.
            void progress(qint64 done, qint64) override { last = done, ++calls; }
            bool cancelRequested() override { return calls >= 2; }
        } obs;
        dedupe::Finder::Options o;
        o.chunk = 10;
        dedupe::Finder::findAll(*d, o, &obs);
        QCOMPARE(obs.calls, 2);
        QVERIFY(obs.last > 0 && obs.last < 50);
    }

    // The labelled demo: copies with the variations desks make, each knowing its original. At the
    // default threshold the proposals must be right (precision) and miss few (recall).
    void labelledDemo() {
        // The demo is created as a file at path, so the test is skipped on the server engine.
        if (registry::onServer()) QSKIP("the demo is made as a file");
        QTemporaryDir dir;
        const QString path = registry::location(dir, QStringLiteral("demo.dbk"));
        QProcess demo;
        // The companion program builds the labelled registry. It gets up to 300000 ms, and a
        // non-zero exit prints its error output.
        demo.start(QStringLiteral(TELMORA_DB_PROGRAM),
                   {QStringLiteral("demo"), path, QStringLiteral("3000"),
                    QStringLiteral("--duplicados"), QStringLiteral("3")});
        QVERIFY(demo.waitForFinished(300000));
        QVERIFY2(demo.exitCode() == 0, demo.readAllStandardError().constData());
        auto d = db::Database::open(path);
        QSet<QPair<qint64, qint64>> truth;
        // Each truth pair is (copia_de, numero), matched against (a, b) in that order, so a
        // proposal counts as right only when its a equals copia_de and its b equals numero.
        db::Statement q(*d, QStringLiteral("select copia_de, numero from telmora_demo_copias"));
        while (q.next()) truth.insert(qMakePair(q.integer(0), q.integer(1)));
        QCOMPARE(truth.size(), 90);
        const auto found = dedupe::Finder::findAll(*d, {});
        int right = 0;
        for (const auto& p : found) right += truth.contains(qMakePair(p.a, p.b));
        // For example, 86 right among 90 proposals gives precision 0.956 and, against the 90 truth
        // pairs, recall 0.956, so both bounds pass.
        const double precision = double(right) / double(found.size());
        const double recall = double(right) / double(truth.size());
        qInfo("precision %.3f recall %.3f (%d of %d proposals right)", precision, recall, right,
              int(found.size()));
        QVERIFY(precision >= 0.95);
        QVERIFY(recall >= 0.90);

        // The companion prints the same proposals, one a line, strongest first.
        d.reset();
        QProcess cli;
        // Each output line holds four tab-separated cells, a, b, score and the reasons joined by
        // "; ", in the same order as findAll's list.
        cli.start(QStringLiteral(TELMORA_DB_PROGRAM), {QStringLiteral("duplicados"), path});
        QVERIFY(cli.waitForFinished(120000));
        QCOMPARE(cli.exitCode(), 0);
        const QStringList lines =
            QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), found.size());
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList cells = lines[i].split('\t');
            QCOMPARE(cells.size(), 4);
            QCOMPARE(cells[0].toLongLong(), found[i].a);
            QCOMPARE(cells[1].toLongLong(), found[i].b);
            QCOMPARE(cells[2].toInt(), found[i].score);
            QCOMPARE(cells[3], found[i].reasons.join(QStringLiteral("; ")));
        }
        // A threshold of 101 is out of range and must end with exit code 1 and a message starting
        // "Limiar inv".
        cli.start(QStringLiteral(TELMORA_DB_PROGRAM),
                  {QStringLiteral("duplicados"), path, QStringLiteral("--limiar"),
                   QStringLiteral("101")});
        QVERIFY(cli.waitForFinished(120000));
        QCOMPARE(cli.exitCode(), 1);
        QVERIFY(cli.readAllStandardError().contains("Limiar inv"));
    }
};

QTEST_MAIN(TestDedupeFinder)
#include "tst_dedupe_finder.moc"
