// The person without widgets: the checks before a save, the derived columns, a save of a new and
// of a shown person with their groups (all or nothing), the reading of a row, deletion, groups
// and the mark, over a real registry file.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "db/connection.h"
#include "db/engine.h"
#include "db/journal.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "ground/settings/settings.h"
#include "middle/testkit/scripted_ui.h"
#include "people/person.h"

using people::Edit;
using people::Person;
using people::PersonEngine;
using people::SaveOutcome;

namespace {

// Any database feedback message aborts the test run, so an unexpected database complaint cannot
// pass silently.
class Quiet : public db::Feedback {
  public:
    void message(const QString& text) override { qFatal("message %s", qPrintable(text)); }
};

// A registry of three people (ANA with registration M1 and groups 1 and 2, JOSÉ D'ÁVILA, BIA
// number 9), groups 1 to 3, an occurrence of ANA's and of BIA's.
struct Registry {
    // Members are built in declaration order. The folder and feedback exist before the connection,
    // and the connection, settings and ui exist before the engine built from them.
    QTemporaryDir dir;
    Quiet feedback;
    db::Connection connection{feedback};
    ui::ScriptedUi ui;
    settings::Settings settings;
    PersonEngine engine{connection, settings, ui};
    std::unique_ptr<db::Recordset> rows;

    // A fresh database file is created in the temporary folder and opened. The scripted clock is
    // fixed so the registration date of a new person is known.
    Registry() {
        const QString path = dir.filePath(QStringLiteral("p.dbk"));
        db::Cria_Banco(path, {}, feedback);
        if (!connection.Abre_Banco(path)) qFatal("not opened");
        ui.setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
        // OCORRENCIAS rows are inserted positionally with five values.
        for (const char* sql : {
                 "insert into GRUPOS (nome,numero,situacao) values ('Coral',1,' ')",
                 "insert into GRUPOS (nome,numero,situacao) values ('Diretoria',2,' ')",
                 "insert into GRUPOS (nome,numero,situacao) values ('Sócios',3,' ')",
                 "insert into CLIENTES (numero,nome,nome_sem_acento,matricula,sel) values "
                 "(1,'ANA','ANA','M1','N')",
                 "insert into CLIENTES (numero,nome,nome_sem_acento,sel) values "
                 "(2,'JOSÉ D''ÁVILA','JOSE D''AVILA','N')",
                 "insert into CLIENTES (numero,nome,nome_sem_acento,sel) values "
                 "(9,'BIA','BIA','S')",
                 "insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) values (1,1)",
                 "insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) values (1,2)",
                 "insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) values (9,3)",
                 "insert into OCORRENCIAS values (1,1,1,'visita',#3/1/2024#)",
                 "insert into OCORRENCIAS values (9,2,1,'outra',#3/2/2024#)",
             })
            connection.database()->execute(QString::fromUtf8(sql));
        // The rows start on person 1, ordered by number.
        select(QStringLiteral("select * from CLIENTES order by numero"));
    }
    // Any message still expected when a test ends is reported here.
    ~Registry() { ui.verifyDone(); }

    void select(const QString& statement) {
        // Replacing the unique_ptr releases the previous recordset.
        rows = connection.database()->openRecordset(statement, db::RecordsetType::Dynaset);
    }
    // Puts the rows on the person of that number.
    void showNumber(int number) {
        // A number not present stops the run rather than letting a test work on the wrong row.
        rows->findFirst(QStringLiteral("numero=") + QString::number(number));
        if (rows->noMatch()) qFatal("no person %d", number);
    }
    QVariant stored(int number, const QString& column) {
        auto r = connection.database()->openRecordset(QStringLiteral("select ") + column +
                                                          QStringLiteral(" from CLIENTES where "
                                                                         "numero=") +
                                                          QString::number(number),
                                                      db::RecordsetType::Snapshot);
        return r->eof() ? QVariant(QStringLiteral("<none>")) : r->value(0);
    }
    int count(const QString& sql) {
        auto r = connection.database()->openRecordset(sql, db::RecordsetType::Snapshot);
        // Returns the first column of the first row, as for a count(*) query.
        return r->value(0).toInt();
    }
    QList<int> groupsOf(int number) {
        QList<int> out = engine.memberships(QString::number(number));
        // The list is sorted so comparisons do not depend on the order memberships returns.
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Builds a person that carries only a name, with every other field left at its default.
Person typedPerson(const QString& nome) {
    Person p;
    p.nome = nome;
    return p;
}

}  // namespace

class TstPersonEngine : public QObject {
    Q_OBJECT

  private slots:
    // ---- Validation -------------------------------------------------------------------------
    void validation_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("matricula");
        // A non-empty number marks a shown person, and the first Edit field is derived from it.
        QTest::addColumn<QString>("numero");  // the person shown; "" for a new one
        QTest::addColumn<bool>("nameChanged");
        QTest::addColumn<bool>("registrationChanged");
        QTest::addColumn<bool>("repeatNames");
        QTest::addColumn<bool>("repeatRegistrations");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QString>("birthAfter");  // as the check leaves it
        // A leading ? means a question answered with the answer column. Any other non-empty text
        // is a plain message.
        QTest::addColumn<QString>("message");     // "" for none; "?" before a question's text
        QTest::addColumn<int>("answer");          // to a question
        QTest::addColumn<bool>("accepted");

        // The answers are stored as int because the data column is int. The answer is rebuilt with
        // ui::Answer(answer).
        const int yes = int(ui::Answer::Yes), no = int(ui::Answer::No);
        QTest::newRow("new, unique") << "CARLA" << QString() << QString() << false << false << false
                                     << false << QString() << QString() << QString() << 0 << true;
        // A blank name is refused even with both repeats allowed.
        QTest::newRow("blank name")
            << "   " << QString() << QString() << false << false << true << true << QString()
            << QString() << "Preencha o nome obrigatóriamente." << 0 << false;
        // Names compare without regard to case, so ana collides with ANA.
        QTest::newRow("name repeated, other case, not allowed")
            << "ana" << QString() << QString() << false << false << false << false << QString()
            << QString() << "Este nome já existe no banco de dados !" << 0 << false;
        // A name holding a quote must still be found as a repeat.
        QTest::newRow("name with a quote repeated")
            << "JOSÉ D'ÁVILA" << QString() << QString() << false << false << false << false
            << QString() << QString() << "Este nome já existe no banco de dados !" << 0 << false;
        QTest::newRow("name repeated, allowed, yes")
            << "ANA" << QString() << QString() << false << false << true << false << QString()
            << QString() << "?Deseja incluir outro mesmo assim ?" << yes << true;
        QTest::newRow("name repeated, allowed, no")
            << "ANA" << QString() << QString() << false << false << true << false << QString()
            << QString() << "?Deseja incluir outro mesmo assim ?" << no << false;
        // Person 1 retyping its own name is not a repeat.
        QTest::newRow("own name typed again")
            << "ANA" << QString() << "1" << true << false << false << false << QString()
            << QString() << QString() << 0 << true;
        QTest::newRow("another's name on a shown person")
            << "BIA" << QString() << "1" << true << false << false << false << QString()
            << QString() << "Este nome já existe no banco de dados !" << 0 << false;
        // BIA exists, but with the name not marked as changed the repeat check is skipped.
        QTest::newRow("name not typed: no check")
            << "BIA" << QString() << "1" << false << false << false << false << QString()
            << QString() << QString() << 0 << true;
        // Registrations compare without regard to case, so m1 collides with M1.
        QTest::newRow("registration repeated")
            << "CARLA"
            << "m1" << QString() << false << false << false << false << QString() << QString()
            << "Esta matrícula já existe no banco de dados !" << 0 << false;
        QTest::newRow("registration repeated, allowed")
            << "CARLA"
            << "M1" << QString() << false << false << false << true << QString() << QString()
            << QString() << 0 << true;
        // Person 1 retyping its own registration is accepted.
        QTest::newRow("own registration typed back")
            << "ANA"
            << "M1"
            << "1" << false << true << false << false << QString() << QString() << QString() << 0
            << true;
        // The impossible date is refused and left as typed.
        QTest::newRow("invalid birth date")
            << "CARLA" << QString() << QString() << false << false << false << false << "31/02/2001"
            << "31/02/2001"
            << "Data nascimento inválida" << 0 << false;
        // A two-digit year with trailing blanks is rewritten: 12/05/03 becomes 12/05/2003.
        QTest::newRow("two-digit year")
            << "CARLA" << QString() << QString() << false << false << false << false << "12/05/03  "
            << "12/05/2003" << QString() << 0 << true;
    }
    void validation() {
        QFETCH(QString, nome);
        QFETCH(QString, matricula);
        QFETCH(QString, numero);
        QFETCH(bool, nameChanged);
        QFETCH(bool, registrationChanged);
        QFETCH(bool, repeatNames);
        QFETCH(bool, repeatRegistrations);
        QFETCH(QString, birth);
        QFETCH(QString, birthAfter);
        QFETCH(QString, message);
        QFETCH(int, answer);
        QFETCH(bool, accepted);
        Registry r;
        r.settings.repetir_nome = repeatNames;
        r.settings.repetir_matricula = repeatRegistrations;
        Person p = typedPerson(nome);
        p.numero = numero;
        p.matricula = matricula;
        p.dtnascimento = birth;
        if (message.startsWith(QLatin1Char('?')))
            r.ui.expectMessage(message.mid(1), ui::Answer(answer));
        else if (!message.isEmpty())
            r.ui.expectMessage(message);
        // Edit is filled here as isNew, nameChanged, registrationChanged, with isNew taken from an
        // empty number.
        QCOMPARE(r.engine.validate(p, Edit{numero.isEmpty(), nameChanged, registrationChanged}),
                 accepted);
        r.ui.verifyDone();
        if (!message.isEmpty())
            QCOMPARE(r.ui.messages().size(), 1);
        else
            QVERIFY(r.ui.messages().isEmpty());
        // The check may rewrite the birth date in place, and this compares the result.
        QCOMPARE(p.dtnascimento, birthAfter);
    }

    void invalidAdmissionDate() {
        Registry r;
        Person p = typedPerson(QStringLiteral("CARLA"));
        p.dtadesao = QStringLiteral("00/13/2020");
        r.ui.expectMessage(QStringLiteral("Data adesão inválida"));
        // A bad admission date is refused with its own message, and the text is left untouched.
        QVERIFY(!r.engine.validate(p, Edit{true}));
        QCOMPARE(p.dtadesao, "00/13/2020");
    }

    // ---- Derived columns --------------------------------------------------------------------
    void derivedColumns_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("withoutAccents");
        QTest::addColumn<QString>("domain");
        // Accents and the cedilla are dropped in the stored name copy. The domain is the part of
        // the email after @, and no email gives an empty domain.
        QTest::newRow("accents and cedilla") << "JOÃO CONCEIÇÃO"
                                             << "joao@clube.org.br"
                                             << "JOAO CONCEICAO"
                                             << "clube.org.br";
        QTest::newRow("no e-mail") << "Ângela"
                                   << ""
                                   << "Angela"
                                   << "";
    }
    void derivedColumns() {
        QFETCH(QString, nome);
        QFETCH(QString, email);
        QFETCH(QString, withoutAccents);
        QFETCH(QString, domain);
        Registry r;
        Person p = typedPerson(nome);
        p.email = email;
        QCOMPARE(PersonEngine::nameWithoutAccents(p), withoutAccents);
        QCOMPARE(PersonEngine::emailDomain(p), domain);
        // Saved, the columns are there.
        QCOMPARE(r.engine.save(*r.rows, p, Edit{true}), SaveOutcome::Saved);
        QCOMPARE(r.stored(10, QStringLiteral("nome_sem_acento")).toString(), withoutAccents);
        QCOMPARE(r.stored(10, QStringLiteral("dominio")).toString(), domain);
    }

    // ---- Saving -------------------------------------------------------------------------------
    void newPersonGetsTheNextNumberOfTheWholeTable() {
        Registry r;
        // A selection without the highest number: the new one still comes after 9.
        r.select(QStringLiteral("select * from CLIENTES where numero<3 order by numero"));
        Person p = typedPerson(QStringLiteral("CARLA"));
        // The cleared phone is saved as 0. The 16-character street type is stored as its first ten
        // characters, "Rodovia Es". campo[11] is the column campo12 because the index starts at 0.
        p.telefone1.clear();
        p.logradouro = QStringLiteral("Rodovia Estadual");
        p.cep = QStringLiteral("01234-567");
        p.dtnascimento = QStringLiteral("02/01/1990");
        p.sexo = QStringLiteral("F");
        p.sel = true;
        p.campo[11] = QStringLiteral("doze");
        p.groups = {2, 3};
        QCOMPARE(r.engine.save(*r.rows, p, Edit{true}), SaveOutcome::Saved);
        QCOMPARE(p.numero, "10");
        // The registration date is today by the scripted clock, written back into the person.
        QCOMPARE(p.dtcadastro, "15/03/2024");  // today, by the seam's clock
        QCOMPARE(p.telefone1, "0");            // a blank telephone is saved as 0
        QCOMPARE(r.stored(10, QStringLiteral("telefone1")).toString(), "0");
        QCOMPARE(r.stored(10, QStringLiteral("logradouro")).toString(), "Rodovia Es");
        QCOMPARE(r.stored(10, QStringLiteral("cep")).toString(), "01234-567");
        QCOMPARE(r.stored(10, QStringLiteral("dtnascimento")).toDate(), QDate(1990, 1, 2));
        QCOMPARE(r.stored(10, QStringLiteral("dtcadastro")).toDate(), QDate(2024, 3, 15));
        // An empty admission date is stored as null, not as an empty string.
        QVERIFY(r.stored(10, QStringLiteral("dtadesao")).isNull());
        QCOMPARE(r.stored(10, QStringLiteral("sexo")).toString(), "F");
        QCOMPARE(r.stored(10, QStringLiteral("sel")).toString(), "S");
        QCOMPARE(r.stored(10, QStringLiteral("campo12")).toString(), "doze");
        QCOMPARE(r.groupsOf(10), (QList<int>{2, 3}));
        // The rows joined the new person at their end and stand on it.
        QCOMPARE(r.rows->recordCount(), 3);
        QCOMPARE(r.rows->value(QStringLiteral("numero")).toInt(), 10);
        QVERIFY(r.ui.messages().isEmpty());
    }

    void shownPersonKeepsItsNumberAndJoinsOnlyNewGroups() {
        Registry r;
        r.showNumber(1);
        // The person is read from the row and given its current groups plus 3, while the code is
        // set to the empty mask.
        Person p = PersonEngine::fromRow(*r.rows);
        p.groups = r.engine.memberships(p.numero) << 3;
        p.nome = QStringLiteral("ANA MARIA");
        p.cep = people::emptyPostalCodeText();
        QCOMPARE(r.engine.save(*r.rows, p, Edit{false, true, false}), SaveOutcome::Saved);
        QCOMPARE(p.numero, "1");
        QCOMPARE(r.stored(1, QStringLiteral("nome")).toString(), "ANA MARIA");
        QCOMPARE(r.stored(1, QStringLiteral("nome_sem_acento")).toString(), "ANA MARIA");
        // Only a new person gets a registration date, so person 1's stays null.
        QVERIFY(r.stored(1, QStringLiteral("dtcadastro")).isNull());  // not a new person
        // Exactly three links must exist, so groups 1 and 2, already joined, are not inserted
        // again.
        QCOMPARE(r.groupsOf(1), (QList<int>{1, 2, 3}));
        QCOMPARE(r.count(QStringLiteral("select count(*) from CLIENTES_GRUPOS where "
                                        "numero_cliente=1")),
                 3);
        QCOMPARE(r.count(QStringLiteral("select count(*) from CLIENTES")), 3);
    }

    // A group link the engine refuses undoes the person written before it in the same save.
    void aFailedGroupLinkLeavesNothingWritten() {
        Registry r;
        Person p = typedPerson(QStringLiteral("CARLA"));
        // Group 70000 cannot be stored, so the group link fails after the person was written in
        // the same save.
        p.groups = {1, 70000};  // out of the column's 16-bit range
        r.ui.expectMessage(QStringLiteral("Não foi possível salvar os dados desta pessoa."));
        QCOMPARE(r.engine.save(*r.rows, p, Edit{true}), SaveOutcome::Failed);
        // On failure the number given to the person is taken back, no CLIENTES row or link for 10
        // remains, and the rows still count 3.
        QVERIFY(p.numero.isEmpty());  // the person stays as typed
        QCOMPARE(r.count(QStringLiteral("select count(*) from CLIENTES")), 3);
        QCOMPARE(r.count(QStringLiteral("select count(*) from CLIENTES_GRUPOS where "
                                        "numero_cliente=10")),
                 0);
        // The rows are usable and do not show the person that was not written.
        QCOMPARE(r.rows->recordCount(), 3);
        // Corrected, it is saved under the same number.
        p.groups = {1};
        // The corrected save takes number 10, so the failed attempt used up no number.
        QCOMPARE(r.engine.save(*r.rows, p, Edit{true}), SaveOutcome::Saved);
        QCOMPARE(p.numero, "10");
    }

    void aTooLongTextIsRefusedByTheEngine() {
        Registry r;
        r.showNumber(2);
        Person p = PersonEngine::fromRow(*r.rows);
        // The state column is too short for the text, so the engine refuses the write. The stored
        // value is unchanged and the rows stay on person 2.
        p.estado = QStringLiteral("SÃO PAULO");  // the column holds 2
        r.ui.expectMessage(QStringLiteral("Não foi possível salvar os dados desta pessoa."));
        QCOMPARE(r.engine.save(*r.rows, p, Edit{}), SaveOutcome::Failed);
        QVERIFY(r.stored(2, QStringLiteral("estado")).toString() != "SÃO PAULO");
        QCOMPARE(r.rows->value(QStringLiteral("numero")).toInt(), 2);
    }

    void aRefusedCheckWritesNothing() {
        Registry r;
        Person p = typedPerson(QString());
        r.ui.expectMessage(QStringLiteral("Preencha o nome obrigatóriamente."));
        // A refused check returns Refused before anything is derived: the phone stays empty rather
        // than becoming 0, and no row is added.
        QCOMPARE(r.engine.save(*r.rows, p, Edit{true}), SaveOutcome::Refused);
        QVERIFY(p.telefone1.isEmpty());  // nothing derived either
        QCOMPARE(r.count(QStringLiteral("select count(*) from CLIENTES")), 3);
    }

    // ---- Reading a row -------------------------------------------------------------------------
    void aStoredPersonReadBack() {
        Registry r;
        r.connection.database()->execute(QStringLiteral(
            "update CLIENTES set cep='12345-678', dtnascimento=#7/4/1980#, logradouro='Rua', "
            "sexo='F', email='ana@x.com.br', campo3='três' where numero=1"));
        // Person 2 gets an incomplete code and a null street type, to test how reading handles
        // both.
        r.connection.database()->execute(
            QStringLiteral("update CLIENTES set cep='123', logradouro=null where numero=2"));
        r.select(QStringLiteral("select * from CLIENTES order by numero"));
        const Person ana = PersonEngine::fromRow(*r.rows);
        QCOMPARE(ana.numero, "1");
        QCOMPARE(ana.nome, "ANA");
        QCOMPARE(ana.matricula, "M1");
        // A stored code is read with its mask, and dates are read day first: #7/4/1980# becomes
        // 04/07/1980.
        QCOMPARE(ana.cep, "12345-678");  // shown with its mask
        QCOMPARE(ana.dtnascimento, "04/07/1980");
        QVERIFY(ana.dtadesao.isEmpty());
        // A stored street type is present, while a null one becomes an empty optional rather than
        // an empty string.
        QCOMPARE(ana.logradouro, std::optional<QString>(QStringLiteral("Rua")));
        QCOMPARE(ana.sexo, "F");
        QCOMPARE(ana.email, "ana@x.com.br");
        QCOMPARE(ana.campo[2], "três");
        QVERIFY(!ana.sel);
        r.rows->moveNext();
        const Person jose = PersonEngine::fromRow(*r.rows);
        // An incomplete code like 123 reads as the empty mask.
        QCOMPARE(jose.cep, people::emptyPostalCodeText());  // not a whole code: none
        QVERIFY(!jose.logradouro.has_value());
        r.rows->moveNext();
        // Person 9 has sel 'S', so it reads as marked.
        QVERIFY(PersonEngine::fromRow(*r.rows).sel);
        QCOMPARE(r.groupsOf(1), (QList<int>{1, 2}));
        // An empty number has no memberships.
        QVERIFY(r.engine.memberships(QString()).isEmpty());
    }

    void aNewPersonTakesTheDefaults() {
        db::DbParameters d;
        d.cidade = QStringLiteral("Campinas");
        d.estado = QStringLiteral("SP");
        d.pais = QStringLiteral("Brasil");
        d.grupo = 3;
        // A new person takes its city, state, country and single default group from the database
        // parameters. It has no number and an empty code mask.
        const Person p = PersonEngine::newPerson(d);
        QCOMPARE(p.cidade, "Campinas");
        QCOMPARE(p.estado, "SP");
        QCOMPARE(p.pais, "Brasil");
        QCOMPARE(p.groups, QList<int>{3});
        QVERIFY(p.numero.isEmpty());
        QCOMPARE(p.cep, people::emptyPostalCodeText());
    }

    // ---- Deleting, groups, mark -----------------------------------------------------------------
    void deletionTakesWhatBelongsToThePersonOnly() {
        Registry r;
        QTemporaryDir images;
        const QString folder = images.path() + QLatin1Char('/');
        // Files are created for person 1 with indexes 01 and 100, and one for person 10. Only
        // person 1's must go.
        for (const char* name : {"00001P01.jpg", "00001P100.jpg", "00010P01.jpg"}) {
            QFile f(folder + QString::fromLatin1(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        r.showNumber(1);
        // Removing person 1 deletes the person, its links and its occurrence. It reports that
        // photos existed and that none were kept.
        const people::Deletion d = r.engine.remove(*r.rows, folder);
        QVERIFY(d.done);
        QVERIFY(d.hadPhotos);
        QVERIFY(d.keptPhotos.isEmpty());
        QCOMPARE(r.stored(1, QStringLiteral("nome")).toString(), "<none>");
        QCOMPARE(r.count(QStringLiteral("select count(*) from CLIENTES_GRUPOS where "
                                        "numero_cliente=1")),
                 0);
        // BIA's occurrence and group link are untouched.
        QCOMPARE(r.count(QStringLiteral("select count(*) from OCORRENCIAS")), 1);  // BIA's
        QCOMPARE(r.groupsOf(9), QList<int>{3});
        QVERIFY(!QFile::exists(folder + QStringLiteral("00001P01.jpg")));
        QVERIFY(!QFile::exists(folder + QStringLiteral("00001P100.jpg")));
        QVERIFY(QFile::exists(folder + QStringLiteral("00010P01.jpg")));  // person 10's
    }

    void groupsJoinOnceAndLeave() {
        Registry r;
        // Joining the same group twice leaves a single link.
        r.engine.joinGroup(2, 3);
        r.engine.joinGroup(2, 3);
        QCOMPARE(r.groupsOf(2), QList<int>{3});
        // Leaving group 1 removes only that link of person 1, and other people's links stay.
        r.engine.leaveGroup(1, 1);
        QCOMPARE(r.groupsOf(1), QList<int>{2});
        QCOMPARE(r.groupsOf(9), QList<int>{3});
    }

    void markThroughTheRowOrByNumber() {
        Registry r;
        r.showNumber(2);
        // With the rows on person 2, marking 2 updates both the stored value and the row's value.
        r.engine.setMark(r.rows.get(), true, 2, true);
        QCOMPARE(r.stored(2, QStringLiteral("sel")).toString(), "S");
        QCOMPARE(r.rows->value(QStringLiteral("sel")).toString(), "S");
        // The rows stand on someone else: the mark goes by number.
        r.engine.setMark(r.rows.get(), true, 9, false);
        QCOMPARE(r.stored(9, QStringLiteral("sel")).toString(), "N");
        QCOMPARE(r.stored(2, QStringLiteral("sel")).toString(), "S");
        // With no rows given and false as the second argument, the mark is written by number.
        r.engine.setMark(nullptr, false, 1, true);
        QCOMPARE(r.stored(1, QStringLiteral("sel")).toString(), "S");
    }

    // The history: a save is one operation with the person's changed fields and new group
    // links; a deletion one with the whole person, links and occurrences; a mark none.
    void saveAndDeletionAreJournaledAsOneOperationEach() {
        Registry r;
        db::Database& d = *r.connection.database();
        r.showNumber(1);
        Person p = PersonEngine::fromRow(*r.rows);
        p.groups = r.engine.memberships(p.numero) << 3;
        p.nome = QStringLiteral("ANA MARIA");
        QCOMPARE(r.engine.save(*r.rows, p, Edit{false, true, false}), SaveOutcome::Saved);
        // Index 0 is the latest operation, and its changes hold the renamed name and the new group
        // link.
        auto ops = db::journal::operations(d, 1);
        QCOMPARE(ops.value(0).kind, db::operation::kSave);
        QStringList changed;
        for (const auto& c : db::journal::personChanges(d, 1))
            if (c.operation == ops[0].id) changed << c.table + QLatin1Char(' ') + c.field;
        QVERIFY2(changed.contains(QStringLiteral("CLIENTES nome")), qPrintable(changed.join(',')));
        // A group link change has an empty field name, hence the trailing space after the table
        // name.
        QVERIFY(changed.contains(QStringLiteral("CLIENTES_GRUPOS ")));  // the new link to 3
        // The mark did not change, so it must not be journaled with the save.
        QVERIFY(!changed.contains(QStringLiteral("CLIENTES sel")));

        r.engine.setMark(nullptr, false, 1, true);
        // Setting a mark adds no operation, so the latest is still the save.
        QCOMPARE(db::journal::operations(d, 1).value(0).id, ops[0].id);

        r.showNumber(1);
        QTemporaryDir images;
        QVERIFY(r.engine.remove(*r.rows, images.path() + QLatin1Char('/')).done);
        ops = db::journal::operations(d, 1);
        QCOMPARE(ops.value(0).kind, db::operation::kDelete);
        // The deletion counts 1 + 3 + 1 = 5 changes: the person, links to groups 1, 2 and 3, and
        // one occurrence. It touches one person.
        QCOMPARE(ops[0].changes, qint64(1 + 3 + 1));  // the person, three links, an occurrence
        QCOMPARE(ops[0].people, qint64(1));
    }
};

QTEST_GUILESS_MAIN(TstPersonEngine)
#include "tst_person_engine.moc"
