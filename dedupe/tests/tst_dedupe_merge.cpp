// The merge of two records of one person: nothing of either lost (fields, groups, occurrences
// renumbered, photos), one operation of the journal whose undo gives both back exactly, and a
// refused merge that changes nothing.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "db/journal.h"
#include "db/recordset.h"
#include "db/statement.h"
#include "dedupe/finder.h"
#include "dedupe/merge.h"
#include "middle/frame/photo_files.h"
#include "registry.h"

namespace {

// Every row of every table of the registry, in stored order.
QList<QVariantList> dump(db::Database& d) {
    // The table's name goes in as its own row before that table's rows, so a row that moves to
    // another table, or a change in stored order, shows up in the comparison.
    QList<QVariantList> rows;
    for (const QString& table : d.tableNames()) {
        rows << QVariantList{table};
        auto rs = d.openRecordset(table, db::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) {
            QVariantList row;
            for (int i = 0; i < rs->fieldCount(); ++i) row << rs->value(i);
            rows << row;
        }
    }
    return rows;
}

QStringList column(db::Database& d, const QString& sql) {
    QStringList out;
    db::Statement q(d, sql);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.columnCount(); ++i) cells << q.text(i);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failed open marks the test failed and returns from this helper only.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A missing or unreadable file reads as an empty array, so a comparison with the expected
    // bytes fails rather than throws.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Members are destroyed in reverse order, so the database closes before the temporary directory
// holding it is removed.
struct World {
    QTemporaryDir dir;
    std::unique_ptr<db::Database> d;
    QString photos;
};

// Person 1 and person 2 are one woman typed twice; person 3 is somebody else.
std::unique_ptr<World> world() {
    auto w = std::make_unique<World>();
    // The first two people share the birth date. Only person 1 has the landline, CEP and house
    // number, and only person 2 has the e-mail and cell phone, so a merge fills each gap from the
    // other.
    w->d = registry::make(w->dir, {{1, "MARIA JOSÉ SOUZA", "", "11", "", "3232-1010",
                                    QDate(1970, 3, 15), "01310-100", "12"},
                                   {2, "Maria Jose Sousa Lima", "mj@x.com.br", "11", "98765-4321",
                                    "", QDate(1970, 3, 15), "", ""},
                                   {3, "ANA LIMA", "ana@x.com.br", "11", "", "", {}, "", ""}});
    db::Database& d = *w->d;
    // The city differs only in case, observacao differs outright, and campo1 exists only on person
    // 2. This gives the merge one value to pass over, one to note and one to take.
    db::execute(
        d,
        QStringLiteral(
            "update CLIENTES set observacao='cliente antigo', cidade='SÃO PAULO' where numero=1"),
        {});
    db::execute(d,
                QStringLiteral("update CLIENTES set observacao='veio do celular', cidade='são "
                               "paulo', campo1='PROFESSORA' where numero=2"),
                {});
    // Person 1 is in groups 1 and 2, and person 2 in groups 2 and 3. Group 2 overlaps, so a merge
    // adds only group 3.
    for (auto [person, group] : {std::pair{1, 1}, {1, 2}, {2, 2}, {2, 3}, {3, 1}})
        db::execute(
            d,
            QStringLiteral(
                "insert into CLIENTES_GRUPOS (numero_cliente, numero_grupo) values (?1, ?2)"),
            {person, group});
    // Persons 1 and 2 each have occurrences 1 and 2, so the other's must be renumbered to follow
    // the kept person's.
    for (auto [person, n, text] : {std::tuple{1, 1, "visita"},
                                   {1, 2, "ligação"},
                                   {2, 1, "pagamento de março"},
                                   {2, 2, "reunião"},
                                   {3, 1, "outra pessoa"}})
        db::execute(
            d,
            QStringLiteral(
                "insert into OCORRENCIAS (numero_cliente, numero_ocorrencia, tipo_ocorrencia, "
                "obs_ocorrencia, data_ocorrencia) values (?1, ?2, 1, ?3, ?4)"),
            {person, n, QString::fromUtf8(text), QDateTime(QDate(2024, 1, n), QTime(9, 0))});
    w->photos = w->dir.filePath(QStringLiteral("imagens"));
    QDir().mkpath(w->photos);
    // Person 1 has photo 1, and person 2 has photos 1 and 3; the merge must copy the latter as
    // photos 2 and 3 of person 1.
    writeFile(frame::Caminho_Foto(w->photos, 1, 1), "foto 1 da pessoa 1");
    writeFile(frame::Caminho_Foto(w->photos, 2, 1), "foto 1 da pessoa 2");
    writeFile(frame::Caminho_Foto(w->photos, 2, 3), "foto 3 da pessoa 2");
    return w;
}

dedupe::MergeRequest request(const World& w) {
    dedupe::MergeRequest r;
    r.kept = 1;
    r.other = 2;
    r.imagesFolder = w.photos;
    // A fixed time keeps what the merge records the same on every run.
    r.now = QDateTime(QDate(2025, 6, 1), QTime(10, 0), Qt::UTC);
    return r;
}

}  // namespace

class TestDedupeMerge : public QObject {
    Q_OBJECT
  private slots:
    void nothingOfEitherIsLost() {
        auto w = world();
        db::Database& d = *w->d;
        // With no choices given, person 1's values stay, and person 2's fill only the empty
        // fields.
        const dedupe::MergeResult r = dedupe::mergePeople(d, request(*w));

        // The kept person's values, the other's where the kept one had none.
        QCOMPARE(column(d,
                        "select numero, nome, email, celular, telefone1, cep, campo1, observacao "
                        "from CLIENTES order by numero"),
                 (QStringList{
                     "1|MARIA JOSÉ "
                     "SOUZA|mj@x.com.br|98765-4321|3232-1010|01310-100|PROFESSORA|cliente antigo",
                     "3|ANA LIMA|ana@x.com.br|||||"}));
        // dominio follows the e-mail taken from person 2.
        QCOMPARE(column(d, "select dominio from CLIENTES where numero=1"), QStringList{"x.com.br"});
        // Every group of both, once.
        QCOMPARE(column(d,
                        "select numero_cliente, numero_grupo from CLIENTES_GRUPOS order by "
                        "numero_cliente, numero_grupo"),
                 (QStringList{"1|1", "1|2", "1|3", "3|1"}));
        QCOMPARE(r.groupsAdded, 1);
        // The other's occurrences after the kept person's, then the note of the values not taken.
        const QStringList occ =
            column(d,
                   "select numero_cliente, numero_ocorrencia, obs_ocorrencia from OCORRENCIAS "
                   "order by numero_cliente, numero_ocorrencia");
        QCOMPARE(occ.size(), 6);
        QCOMPARE(occ.mid(0, 4), (QStringList{"1|1|visita", "1|2|ligação", "1|3|pagamento de março",
                                             "1|4|reunião"}));
        QVERIFY2(occ[4].startsWith(
                     "1|5|Fusão com a pessoa 2 (Maria Jose Sousa Lima). Valores não escolhidos: "),
                 qPrintable(occ[4]));
        QVERIFY(occ[4].contains("nome=Maria Jose Sousa Lima"));
        QVERIFY(occ[4].contains("observacao=veio do celular"));
        QVERIFY(!occ[4].contains("cidade="));  // the same city, in another case: nothing lost
        QCOMPARE(occ[5], QStringLiteral("3|1|outra pessoa"));
        // Only the other's two occurrences count as moved; the note at number 5 is not counted.
        QCOMPARE(r.occurrencesMoved, 2);
        // Photos: the other's copied after the kept person's; the originals stay for an undo.
        QCOMPARE(r.photosCopied, (QStringList{frame::Caminho_Foto(w->photos, 1, 2),
                                              frame::Caminho_Foto(w->photos, 1, 3)}));
        QCOMPARE(readFile(frame::Caminho_Foto(w->photos, 1, 2)), QByteArray("foto 1 da pessoa 2"));
        QCOMPARE(readFile(frame::Caminho_Foto(w->photos, 1, 3)), QByteArray("foto 3 da pessoa 2"));
        QCOMPARE(readFile(frame::Caminho_Foto(w->photos, 1, 1)), QByteArray("foto 1 da pessoa 1"));
        QVERIFY(QFile::exists(frame::Caminho_Foto(w->photos, 2, 1)));
        // One operation of the journal.
        QVERIFY(r.operation > 0);
        QCOMPARE(db::journal::operations(d, 1).first().kind, db::operation::kMerge);
    }

    void chosenValuesAndBoth() {
        auto w = world();
        db::Database& d = *w->d;
        dedupe::MergeRequest r = request(*w);
        // Other takes person 2's name. Both joins the two values with " / ", and telefone1 stays
        // 3232-1010 because person 2 has none. The replaced kept name becomes a value not taken,
        // while observacao, kept in full, is not listed.
        r.choices.insert("nome", dedupe::Take::Other);
        r.choices.insert("telefone1", dedupe::Take::Both);
        r.choices.insert("observacao", dedupe::Take::Both);
        const auto result = dedupe::mergePeople(d, r);
        QCOMPARE(column(d, "select nome, telefone1, observacao from CLIENTES where numero=1"),
                 QStringList{"Maria Jose Sousa Lima|3232-1010|cliente antigo / veio do celular"});
        QVERIFY(result.notTaken.contains("nome=MARIA JOSÉ SOUZA"));  // the kept one's old name
        QVERIFY(!result.notTaken.join(' ').contains("observacao"));
    }

    // An observation too long for both values: refused before anything is written.
    void refusedMergeChangesNothing() {
        auto w = world();
        db::Database& d = *w->d;
        // A snapshot of every table, to show that nothing changed.
        const auto before = dump(d);
        dedupe::MergeRequest r = request(*w);
        for (const char* f : {"observacao", "nome", "cidade", "email"})
            r.choices.insert(f, dedupe::Take::Both);
        // The photo check below shows the refusal also came before any photo was copied.
        QVERIFY_THROWS_EXCEPTION(db::Error, dedupe::mergePeople(d, r));
        QCOMPARE(dump(d), before);
        QVERIFY(!QFile::exists(frame::Caminho_Foto(w->photos, 1, 2)));
        r = request(*w);
        // A missing other person, and a person merged with himself, are refused as well, again
        // with nothing written.
        r.other = 99;
        QVERIFY_THROWS_EXCEPTION(db::Error, dedupe::mergePeople(d, r));
        r.other = 1;
        QVERIFY_THROWS_EXCEPTION(db::Error, dedupe::mergePeople(d, r));
        QCOMPARE(dump(d), before);
    }

    void undoGivesBothBack() {
        auto w = world();
        db::Database& d = *w->d;
        const auto before = dump(d);
        const auto r = dedupe::mergePeople(d, request(*w));
        QVERIFY(dump(d) != before);
        // Undoing the merge's operation must raise no conflicts and restore every table, row for
        // row.
        const auto undo = db::journal::undo(d, r.operation);
        QVERIFY(undo.conflicts.isEmpty());
        QCOMPARE(dump(d), before);
        // The photos copied to the kept person are listed for the undo to take away.
        QStringList photos;
        // Each listed photo is written as person number, file name and action.
        for (const auto& p : undo.photos)
            photos << QStringLiteral("%1 %2 %3").arg(p.numero).arg(p.file, p.action);
        photos.sort();
        QCOMPARE(photos, (QStringList{"1 00001P02.jpg I", "1 00001P03.jpg I"}));
        // And the pair is found again.
        const auto found = dedupe::Finder::findAll(d, {});
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].a, 1);
        QCOMPARE(found[0].b, 2);
    }

    void fieldsOffered() {
        auto w = world();
        const auto p = dedupe::readPerson(*w->d, 1);
        // mergeFields offers the editable columns. It leaves out the key, columns filled from
        // others such as nome_sem_acento and dominio, and the others listed below.
        const QStringList f = dedupe::mergeFields(p);
        QVERIFY(f.contains("nome") && f.contains("dtnascimento") && f.contains("campo12"));
        for (const char* left :
             {"numero", "nome_sem_acento", "dominio", "sel", "status", "usuario"})
            QVERIFY2(!f.contains(left), left);
        // shownValue writes a date day first, as in 15/03/1970.
        QCOMPARE(dedupe::shownValue(p.value("dtnascimento")), QStringLiteral("15/03/1970"));
    }
};

QTEST_MAIN(TestDedupeMerge)
#include "tst_dedupe_merge.moc"
