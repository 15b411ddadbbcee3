// The panel's numbers against counts made by hand from the rows of a demo registry, over the
// whole registry and over a selection; choosing a bar gives exactly its people; the exports'
// contents.
#include <QTest>
#include <QXmlStreamReader>

#include "ground/codec/windows1252.h"
#include "panel/panel_engine.h"
#include "panel/panel_export.h"
#include "panel/tests/demo_registry.h"

using namespace panel;
using namespace panel_test;

Q_DECLARE_METATYPE(panel::Chart)

class TestPanelEngine : public QObject {
    Q_OBJECT
    std::unique_ptr<Registry> r_;

    // The selections the scope cases count: nobody chosen (the whole registry), the women, the
    // people on the edges.
    std::unique_ptr<db::Recordset> scopeSelection(const QString& scope) {
        if (scope == QLatin1String("todos")) return nullptr;
        const QString where = scope == QLatin1String("mulheres")
                                  ? QStringLiteral("sexo='F'")
                                  : QStringLiteral("numero > 100000");
        return r_->db->openRecordset(
            QStringLiteral("select * from CLIENTES where %1 order by nome").arg(where),
            db::RecordsetType::Dynaset);
    }

  private slots:
    void initTestCase() { r_ = std::make_unique<Registry>(); }
    void cleanupTestCase() { r_.reset(); }

    void numbersAndChoices_data() {
        QTest::addColumn<Chart>("chart");
        QTest::addColumn<QString>("scope");
        for (const char* scope : {"todos", "mulheres", "bordas"})
            for (Chart c : kCharts)
                QTest::addRow("%s/%s", qPrintable(chartKey(c)), scope)
                    << c << QString::fromLatin1(scope);
    }
    // Every bar holds the count made by hand, no other category holds anyone, and choosing a
    // bar gives exactly its people.
    void numbersAndChoices() {
        QFETCH(Chart, chart);
        QFETCH(QString, scope);
        auto selection = scopeSelection(scope);
        QSet<qint64> scopeNumbers;
        if (selection) scopeNumbers = numbersOf(*r_->db, selection->source());
        PanelEngine engine(*r_->db, kToday);
        engine.setScope(selection.get());
        if (selection) QCOMPARE(engine.scopeCount(), qint64(scopeNumbers.size()));
        const ChartData data = engine.compute(chart);
        const Cells expected = handCount(*r_->db, chart, selection ? &scopeNumbers : nullptr);
        const bool top = chart == Chart::Cidades || chart == Chart::Estados;
        auto keyOf = [&](const Point& p) {
            return cellKey(top ? p.category.toUpper() : p.category, p.series);
        };
        QVERIFY(!expected.isEmpty());
        qint64 smallest = std::numeric_limits<qint64>::max();
        QSet<QString> shown;
        for (const Point& p : data.points) {
            const QString key = keyOf(p);
            QVERIFY2(expected.contains(key), qPrintable(key));
            QCOMPARE(p.count, expected.value(key).count);
            QVERIFY(data.categories.contains(p.category));
            QVERIFY(data.series.contains(p.series));
            smallest = std::min(smallest, p.count);
            shown.insert(key);
        }
        if (top) {
            // The 15 with most people: whatever is left out has no more than the last shown.
            QCOMPARE(data.points.size(), std::min<qsizetype>(15, expected.size()));
            for (auto it = expected.begin(); it != expected.end(); ++it)
                if (!shown.contains(it.key()))
                    QVERIFY2(it->count <= smallest, qPrintable(it.key()));
        } else {
            QCOMPARE(shown.size(), expected.size());
        }
        // Choosing: the first, a middle and the last bar.
        for (qsizetype i : {qsizetype(0), data.points.size() / 2, data.points.size() - 1}) {
            const Point& p = data.points[i];
            const QString statement = engine.selectionStatement(p);
            QCOMPARE(numbersOf(*r_->db, statement), expected.value(keyOf(p)).people);
        }
    }

    // The edges, seen by name: ages on the day of a birthday, the sex written in lower case,
    // the city with an apostrophe, a person linked twice to a group, the type no longer listed.
    void edgesLandWhereTheyBelong() {
        auto selection = scopeSelection(QStringLiteral("bordas"));
        PanelEngine engine(*r_->db, kToday);
        engine.setScope(selection.get());
        const ChartData ages = engine.compute(Chart::Idades);
        QCOMPARE(ages.count(QStringLiteral("10 a 19"), QStringLiteral("Masculino")),
                 1);  // 10 today
        QCOMPARE(ages.count(QStringLiteral("0 a 9"), QStringLiteral("Feminino")),
                 1);  // 10 tomorrow
        QCOMPARE(ages.count(QStringLiteral("10 a 19"), QStringLiteral("Não informado")), 1);
        QCOMPARE(ages.count(QStringLiteral("90 ou mais"), QStringLiteral("Feminino")), 1);
        QCOMPARE(ages.count(QStringLiteral("80 a 89"), QStringLiteral("Masculino")), 1);
        QCOMPARE(ages.total(), 5);  // not the one born tomorrow, not the one without a date
        QCOMPARE(ages.categories.first(), QStringLiteral("90 ou mais"));

        const ChartData cities = engine.compute(Chart::Cidades);
        QCOMPARE(cities.count(QStringLiteral("SANTA BÁRBARA D'OESTE"), QStringLiteral("Pessoas")),
                 2);
        const Point quoted =
            *std::find_if(cities.points.begin(), cities.points.end(),
                          [](const Point& p) { return p.category.contains(QLatin1Char('\'')); });
        QCOMPARE(numbersOf(*r_->db, engine.selectionStatement(quoted)),
                 (QSet<qint64>{100002, 100003}));

        const ChartData groups = engine.compute(Chart::Grupos);
        QCOMPARE(groups.count(QStringLiteral("CLIENTES"), QStringLiteral("Pessoas")), 1);
        QCOMPARE(groups.total(), 2);  // group 77 does not exist

        const ChartData occ = engine.compute(Chart::Ocorrencias);
        QCOMPARE(occ.categories.size(), 24);
        QCOMPARE(occ.categories.first(), QStringLiteral("Abr/2021"));
        QCOMPARE(occ.categories.last(), QStringLiteral("Mar/2023"));
        QCOMPARE(occ.count(QStringLiteral("Mar/2023"), QStringLiteral("LIGAÇÃO")), 1);
        QCOMPARE(occ.count(QStringLiteral("Abr/2021"), QStringLiteral("LIGAÇÃO")), 1);
        QCOMPARE(occ.count(QStringLiteral("Jun/2022"), QStringLiteral("Tipo 9")), 1);
        QCOMPARE(occ.total(), 3);  // March 2021 and April 2023 are outside
    }

    void birthdayList_data() {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<int>("limit");
        for (const char* scope : {"todos", "mulheres", "bordas"}) {
            QTest::addRow("%s/todos", scope) << QString::fromLatin1(scope) << 100000;
            QTest::addRow("%s/os primeiros", scope) << QString::fromLatin1(scope) << 3;
        }
    }
    // This month's birthdays by name: the people born this month (any year, a time of day
    // too), in day order, the first days whole when the list is cut; each name and each day
    // chosen gives exactly its people.
    void birthdayList() {
        QFETCH(QString, scope);
        QFETCH(int, limit);
        auto selection = scopeSelection(scope);
        QSet<qint64> scopeNumbers;
        if (selection) scopeNumbers = numbersOf(*r_->db, selection->source());
        QHash<qint64, QPair<int, QString>> born;  // this month's people: day, name
        QHash<int, QSet<qint64>> perDay;
        auto rs =
            r_->db->openRecordset(QStringLiteral("select numero, nome, dtnascimento from CLIENTES"),
                                  db::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            const qint64 n = rs->value(0).toLongLong();
            const QDate d = dateOf(rs->value(2));
            if (!d.isValid() || d.month() != kToday.month() ||
                (selection && !scopeNumbers.contains(n)))
                continue;
            born.insert(n, {d.day(), rs->value(1).toString()});
            perDay[d.day()].insert(n);
        }
        QVERIFY(!born.isEmpty());

        PanelEngine engine(*r_->db, kToday);
        engine.setScope(selection.get());
        const BirthdayList list = engine.birthdayList(limit);
        QCOMPARE(list.month, kToday.month());
        QCOMPARE(list.total, qint64(born.size()));
        QCOMPARE(list.people.size(), std::min<qsizetype>(limit, born.size()));
        QSet<qint64> listed;
        int previousDay = 0;
        for (const Birthday& b : list.people) {
            QVERIFY2(born.contains(b.number), qPrintable(QString::number(b.number)));
            QCOMPARE(b.day, born.value(b.number).first);
            QCOMPARE(b.name, born.value(b.number).second);
            QVERIFY(b.day >= previousDay);
            previousDay = b.day;
            listed.insert(b.number);
        }
        QCOMPARE(listed.size(), list.people.size());  // nobody twice
        // Every day before the last one listed is there whole.
        for (auto it = perDay.cbegin(); it != perDay.cend(); ++it)
            if (it.key() < previousDay) QVERIFY(listed.contains(it.value()));

        const Birthday& first = list.people.first();
        QCOMPARE(numbersOf(*r_->db, engine.selectionStatement(
                                        Point{first.name, QString(), 1, first.condition})),
                 QSet<qint64>{first.number});
        QCOMPARE(numbersOf(*r_->db, engine.selectionStatement(Point{QString(), QString(), 0,
                                                                    list.dayCondition(first.day)})),
                 perDay.value(first.day));
    }

    // A mistyped year two centuries away still lands in its own bar, the others unchanged.
    void aYearFarAwayCountsToo() {
        PanelEngine before(*r_->db, kToday);
        const ChartData registered = before.compute(Chart::Cadastros);
        db::Transaction tx(*r_->db);  // rolled back at the end
        r_->db->execute(QStringLiteral(
            "insert into CLIENTES (numero,nome,nome_sem_acento,dtcadastro,sel) values "
            "(100099,'EDGE Z','EDGE Z',#6/1/1790#,'N')"));
        PanelEngine engine(*r_->db, kToday);
        const ChartData data = engine.compute(Chart::Cadastros);
        QCOMPARE(data.count(QStringLiteral("1790"), QStringLiteral("Pessoas")), 1);
        QCOMPARE(data.total(), registered.total() + 1);
        for (const Point& p : registered.points)
            QCOMPARE(data.count(p.category, p.series), p.count);
        const Point far = *std::find_if(data.points.begin(), data.points.end(), [](const Point& p) {
            return p.category == QLatin1String("1790");
        });
        QCOMPARE(numbersOf(*r_->db, engine.selectionStatement(far)), QSet<qint64>{100099});
    }

    // A scope copies the selection: the selection may change afterwards.
    void scopeOutlivesItsSelection() {
        PanelEngine engine(*r_->db, kToday);
        {
            auto selection = scopeSelection(QStringLiteral("bordas"));
            engine.setScope(selection.get());
        }
        QCOMPARE(engine.compute(Chart::Aniversarios).total(), 6);
        engine.setScope(nullptr);
        QVERIFY(!engine.scopedToSelection());
        QCOMPARE(engine.scopeCount(), qint64(kDemoPeople + 7));
    }

    void csvHasOneRowPerBar() {
        PanelEngine engine(*r_->db, kToday);
        for (Chart c : {Chart::Cidades, Chart::Idades}) {
            const ChartData data = engine.compute(c);
            const QByteArray bytes = csvText(data);
            QVERIFY(bytes.endsWith("\r\n"));
            const QStringList lines =
                codec::decodeWindows1252(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), data.points.size() + 1);
            QCOMPARE(lines.first(), c == Chart::Idades ? QStringLiteral("Idade;Série;Pessoas")
                                                       : QStringLiteral("Cidade;Pessoas"));
            qint64 sum = 0;
            for (int i = 1; i < lines.size(); ++i)
                sum += lines[i].section(QLatin1Char(';'), -1).toLongLong();
            QCOMPARE(sum, data.total());
        }
        // A text with the separator or a quote is quoted.
        ChartData d;
        d.categoryTitle = QStringLiteral("Cidade");
        d.valueTitle = QStringLiteral("Pessoas");
        d.series << d.valueTitle;
        d.categories << QStringLiteral("A;B \"C\"");
        d.points << Point{d.categories.first(), d.valueTitle, 3, QString()};
        QCOMPARE(csvText(d), QByteArray("Cidade;Pessoas\r\n\"A;B \"\"C\"\"\";3\r\n"));
    }

    void svgIsWellFormedWithABarPerPoint() {
        PanelEngine engine(*r_->db, kToday);
        const ChartData data = engine.compute(Chart::Idades);
        const QByteArray svg = svgText(data, seriesColours(Qt::darkBlue, Qt::gray, 3));
        QXmlStreamReader xml(svg);
        int bars = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            // Bars carry a title of their own; the background and the legend do not.
            if (xml.isStartElement() && xml.name() == QLatin1String("rect") &&
                xml.readNext() == QXmlStreamReader::StartElement &&
                xml.name() == QLatin1String("title"))
                ++bars;
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(bars, data.points.size());
    }

    void writingFailsWithAMessageAndKeepsTheOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.csv"));
        QString error;
        QVERIFY(writeWhole(path, "old", &error));
        QVERIFY(!writeWhole(dir.filePath(QStringLiteral("nada/a.csv")), "x", &error));
        QVERIFY(error.startsWith(QStringLiteral("Não foi possível gravar o arquivo")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
    }
};

QTEST_GUILESS_MAIN(TestPanelEngine)
#include "tst_panel_engine.moc"
