// What the registry holds about one person: everything gathered in one HTML file (its texts
// escaped), and the erasure that leaves no trace of the person in any table or in the photo
// folder, journaled without the person's data, while everybody else's data and history stay.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "db/feedback.h"
#include "db/journal.h"
#include "db/schema.h"
#include "db/statement.h"
#include "db/tests/fixture.h"
#include "history/kept_photos.h"
#include "history/person_data.h"

namespace {

// Collects every message db::Cria_Banco reports, so that the fatal message after a failed creation
// can show them all.
struct Recorder : db::Feedback {
    QStringList messages;
    void message(const QString& text) override { messages << text; }
};

// The person under test. The photo files made by registry begin with this number, just as person
// 1's begin with 00001.
constexpr qint64 kPerson = 98765;
const QString kName = QStringLiteral("Zuleica Quaresma");
const QString kEmail = QStringLiteral("zuleica.q@exemplo.com.br");

// Two others and Zuleica, in a group, with an occurrence and a change of city; a batch that
// changed her and person 1; a photo of her and one of person 1.
std::unique_ptr<db::Database> registry(const QTemporaryDir& dir, const QString& images) {
    Recorder r;
    const QString path = fixture::location(dir, QStringLiteral("lgpd.dbk"));
    // Any failure to create the database stops the whole test run and prints the recorded
    // messages.
    if (!db::Cria_Banco(path, {}, r)) qFatal("Cria_Banco: %s", qPrintable(r.messages.join(' ')));
    auto d = db::Database::open(path);
    // All three people start in the same city. The later update of the city is then a change for
    // her alone.
    for (const auto& [n, nome, email] :
         {std::tuple<qint64, QString, QString>{1, QStringLiteral("Ana"), QStringLiteral("a@x.br")},
          {2, QStringLiteral("Bia"), QStringLiteral("b@x.br")},
          {kPerson, kName, kEmail}})
        db::execute(*d,
                    QStringLiteral("insert into CLIENTES (numero, nome, email, cidade) values "
                                   "(?1, ?2, ?3, 'Recife')"),
                    {n, nome, email});
    // Group 7 holds both her and person 1. Erasure must remove only her membership row, and the
    // erasure test checks that exactly one row remains.
    d->execute(
        QStringLiteral("insert into GRUPOS (numero, nome, situacao) values (7, 'CORAL', ' ')"));
    db::execute(*d,
                QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente, numero_grupo) "
                               "values (?1, 7)"),
                {kPerson});
    d->execute(
        QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente, numero_grupo) values "
                       "(1, 7)"));
    // The remark holds markup, an ampersand and quotes, which the export test expects to find
    // escaped. One word of it is also among the texts searched for after erasure.
    db::execute(*d,
                QStringLiteral("insert into OCORRENCIAS (numero_cliente, numero_ocorrencia, "
                               "tipo_ocorrencia, obs_ocorrencia, data_ocorrencia) values (?1, 1, "
                               "1, ?2, ?3)"),
                {kPerson, QStringLiteral("<b>visita</b> & 'conversa'"),
                 QDateTime(QDate(2024, 3, 2), QTime(0, 0))});
    // Runs outside any Operation and gives her a change of city, which her history section must
    // list.
    db::execute(*d, QStringLiteral("update CLIENTES set cidade='Olinda' where numero=?1"),
                {kPerson});
    {
        // While op is in scope, the update below belongs to one batch operation. It changes both
        // her and person 1, so after erasure the batch must still hold exactly one change, person
        // 1's.
        db::Operation op(*d, db::operation::kBatch, QStringLiteral("Mudança de bairro"));
        db::execute(*d,
                    QStringLiteral("update CLIENTES set bairro='Centro' where numero in (1, ?1)"),
                    {kPerson});
    }
    {
        // A statement typed with her name, that changed Ana too.
        db::Operation op(
            *d, db::operation::kSql,
            QStringLiteral("update CLIENTES set cep='1' where nome in ('Ana', '%1')").arg(kName));
        // The operation's text names her, but the executed statement matches only by number, hers
        // included.
        d->execute(QStringLiteral("update CLIENTES set cep='1' where numero in (1, 98765)"));
    }
    // One photo of hers and one of person 1 in the images folder. Export must list only hers, and
    // erasure must delete only hers.
    QDir().mkpath(images);
    for (const QString& name : {QStringLiteral("98765P01.jpg"), QStringLiteral("00001P01.jpg")}) {
        QFile f(images + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly)) qFatal("photo");
        f.write("\xFF\xD8\xFF\xE0 not really a picture");
    }
    return d;
}

QStringList tablesOf(db::Database& d) {
    QStringList names;
    // On a server, the fixture's tables are listed from the schema catalog; otherwise they come
    // from sqlite_master. Either way traces covers every table, the engine's own included.
    db::Statement q(d, fixture::onServer()
                           ? QStringLiteral("select table_name from information_schema.tables "
                                            "where table_schema=current_schema()")
                           : QStringLiteral("select name from sqlite_master where type='table'"));
    while (q.next()) names << q.text(0);
    return names;
}

// Every cell of every table (the engine's own too) that holds one of the texts.
QStringList traces(db::Database& d, const QStringList& texts) {
    QStringList found;
    for (const QString& table : tablesOf(d)) {
        // Every column of every row is read as text and compared case-insensitively as a
        // substring. A short text such as her number also matches when it sits inside a longer
        // value.
        db::Statement q(d, QStringLiteral("select * from %1").arg(table));
        while (q.next())
            for (int i = 0; i < q.columnCount(); ++i)
                for (const QString& t : texts)
                    if (q.text(i).contains(t, Qt::CaseInsensitive))
                        found << QStringLiteral("%1: %2").arg(table, q.text(i));
    }
    return found;
}

}  // namespace

// Each test builds a fresh registry in its own temporary folder, so neither depends on what the
// other changed.
class TestPersonData : public QObject {
    Q_OBJECT
  private slots:
    void everythingHeldInOneFile() {
        QTemporaryDir dir;
        const QString images = dir.filePath(QStringLiteral("imagens"));
        auto d = registry(dir, images);
        // Gathers everything about her from the database and from the photo folder.
        const history::PersonData data = history::collectPersonData(*d, kPerson, images);
        QCOMPARE(data.nome, kName);
        QStringList titles;
        for (const auto& s : data.sections) titles << s.title;
        // The order of the sections is part of the expected result, not just their presence.
        QCOMPARE(titles, (QStringList{"Cadastro", "Grupos", "Ocorrências", "Fotos",
                                      "Histórico de mudanças", "E-mails enviados"}));
        // Returns the section with that title, or an empty one when it is missing. A missing
        // section then fails the checks below instead of crashing.
        auto section = [&](const QString& t) {
            for (const auto& s : data.sections)
                if (s.title == t) return s;
            return history::DataSection{};
        };
        QVERIFY(section("Cadastro").rows.contains(QStringList{"email", kEmail}));
        // Registration rows are field/value pairs. The city shows the value after the update, not
        // the one inserted.
        QVERIFY(section("Cadastro").rows.contains(QStringList{"cidade", "Olinda"}));
        QCOMPARE(section("Grupos").rows, (QList<QStringList>{{"7", "CORAL"}}));
        QCOMPARE(section("Ocorrências").rows.size(), 1);
        // The second column of an occurrence row is its date as day/month/year: 2 March 2024 gives
        // 02/03/2024.
        QCOMPARE(section("Ocorrências").rows[0][1], QStringLiteral("02/03/2024"));
        // Only her photo is listed, although person 1's file sits in the same folder.
        QCOMPARE(section("Fotos").rows, (QList<QStringList>{{"98765P01.jpg"}}));
        // Her changes only: the insertion, the city, the batch's district.
        QStringList fields;
        // The fifth column of a history row names the changed field. cidade comes from the direct
        // update and bairro from the batch.
        for (const QStringList& row : section("Histórico de mudanças").rows) fields << row[4];
        QVERIFY(fields.contains(QStringLiteral("cidade")));
        QVERIFY(fields.contains(QStringLiteral("bairro")));

        const QString file = dir.filePath(QStringLiteral("dados.html"));
        QString why;
        // The export time is passed in, so the file's text can be checked: 15 March 2024 10:30
        // appears as 15/03/2024 10:30:00.
        QVERIFY2(history::writePersonData(data, QDateTime(QDate(2024, 3, 15), QTime(10, 30)), file,
                                          &why),
                 qPrintable(why));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        QVERIFY(html.contains(kEmail));
        QVERIFY(html.contains(QStringLiteral("15/03/2024 10:30:00")));
        // In the remark, <, > and & are escaped while single quotes are kept as they are.
        QVERIFY(html.contains(QStringLiteral("&lt;b&gt;visita&lt;/b&gt; &amp; 'conversa'")));
        QVERIFY(!html.contains(QStringLiteral("<b>visita")));
        // Nothing about person 1 reaches her file, although the batch and the statement changed
        // both of them.
        QVERIFY(!html.contains(QStringLiteral("Ana")));

        // A folder that does not exist makes writing fail, and the reason comes back through why.
        QVERIFY(
            !history::writePersonData(data, QDateTime(), dir.filePath("nada/x/dados.html"), &why));
        QVERIFY(why.startsWith(QStringLiteral("Não foi possível gravar")));
    }

    void erasureLeavesNoTrace() {
        QTemporaryDir dir;
        const QString images = dir.filePath(QStringLiteral("imagens"));
        auto d = registry(dir, images);
        // Texts that identify her: her name, e-mail, number, and a word from her occurrence
        // remark.
        const QStringList hers{kName, kEmail, QString::number(kPerson), QStringLiteral("visita")};
        // Checks the search itself. If it did not find her before the erasure, an empty result
        // afterwards would prove nothing.
        QVERIFY(!traces(*d, hers).isEmpty());  // the search finds her before
        const QString anaBefore = db::scalar(*d, QStringLiteral("select bairro from CLIENTES "
                                                                "where numero=1"))
                                      .toString();
        // Person 1's district and history count are taken now, to be compared after the erasure.
        const int anaChanges = int(db::journal::personChanges(*d, 1).size());

        // A copy of her photo kept from an earlier deletion (and one of Ana's).
        QDir().mkpath(history::keptFolder(images, 1));
        // Kept copies in the folder keptFolder gives for 1, one hers and one of person 1. Erasure
        // must remove hers there too.
        for (const QString& name :
             {QStringLiteral("98765P02.jpg"), QStringLiteral("00001P02.jpg")}) {
            QFile f(history::keptFolder(images, 1) + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The result gives the id of the journaled operation and the photos that could not be
        // removed.
        const history::Erasure e = history::erasePerson(*d, kPerson, images);
        QVERIFY(e.operation > 0);
        QVERIFY(e.photosLeft.isEmpty());
        // The hits are joined into one text, so a failure prints every cell where she still
        // appears.
        QCOMPARE(traces(*d, hers).join('\n'), QString());
        QCOMPARE(QDir(images).entryList(QDir::Files), QStringList{"00001P01.jpg"});
        QCOMPARE(QDir(history::keptFolder(images, 1)).entryList(QDir::Files),
                 QStringList{"00001P02.jpg"});
        // The erasure is journaled, without her data; the batch stays with Ana's change.
        const auto ops = db::journal::operations(*d, 100);
        // The erasure is expected as the first operation listed, with no changes recorded, so none
        // of her values is kept in it.
        QCOMPARE(ops.first().id, e.operation);
        QCOMPARE(ops.first().kind, db::operation::kErase);
        QCOMPARE(ops.first().changes, 0);
        // Nothing of her is left to put back: the erasure is never undone.
        try {
            // Undo must throw db::Error with this exact description. Reaching QFAIL means the
            // erasure was undone.
            db::journal::undo(*d, e.operation);
            QFAIL("undone");
        } catch (const db::Error& error) {
            QCOMPARE(error.description(), QStringLiteral("Um esquecimento não pode ser desfeito."));
        }
        bool batch = false;
        // The registry holds a single batch. It changed two people, and after the erasure it must
        // hold only person 1's change.
        for (const auto& op : ops)
            if (op.kind == db::operation::kBatch) batch = op.changes == 1;
        QVERIFY(batch);
        QCOMPARE(db::journal::personChanges(*d, 1).size(), anaChanges);
        QCOMPARE(
            db::scalar(*d, QStringLiteral("select bairro from CLIENTES where numero=1")).toString(),
            anaBefore);
        // Her membership row is gone and person 1's remains.
        QCOMPARE(db::scalar(*d, QStringLiteral("select count(*) from CLIENTES_GRUPOS")).toInt(), 1);
        // Nobody to erase now: nothing happens.
        QCOMPARE(history::erasePerson(*d, kPerson, images).operation, 0);
        QCOMPARE(db::journal::operations(*d, 1).first().id, e.operation);
    }
};

// Builds a main function that runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestPersonData)
#include "tst_person_data.moc"
