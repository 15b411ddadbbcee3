// Known duplicates added to a demo registry: copies of people typed again the way desks really
// vary a person (accents dropped, Souza for Sousa, a particle left out, a middle name
// abbreviated, the surnames swapped, a married name, a phone written with its area code, an
// e-mail missing...). Each copy's original is kept in a table of the engine's own, so the
// duplicate finder can be measured against it.
#include <QDate>
#include <QSet>
#include <random>

#include "db/journal.h"
#include "db/recordset.h"
#include "db/statement.h"
#include "tools/demo.h"

namespace tools {
namespace {

const char* const kMarriedNames[] = {"BARBOSA", "MOURA",    "TEIXEIRA", "CAVALCANTI", "PINTO",
                                     "CARDOSO", "MEDEIROS", "AZEVEDO",  "XAVIER",     "BEZERRA"};

QStringList words(const QString& name) {
    return name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString noAccents(const QString& s) {
    QString d = s.normalized(QString::NormalizationForm_D), out;
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing) out += c;
    return out;
}

QString titled(const QString& s) {
    QStringList w = words(s.toLower());
    for (QString& x : w) x[0] = x[0].toUpper();
    return w.join(QLatin1Char(' '));
}

bool isVowel(QChar c) {
    return QStringLiteral("AEIOUÁÉÍÓÚÂÊÔÃÕ").contains(c.toUpper());
}

// One spelling variation of the kinds the finder must see through; the name unchanged when the
// chosen kind has nothing to act on.
QString vary(QString n, int kind, std::mt19937& rng) {
    QStringList w = words(n);
    switch (kind) {
        case 0:  // typed without accents, in another case
            return rng() % 2 ? noAccents(n) : titled(noAccents(n));
        case 1:  // s/z
            for (int i = 1; i < n.size() - 1; ++i) {
                if (n[i] == QLatin1Char('Z')) return n.replace(i, 1, QLatin1Char('S'));
                if (n[i] == QLatin1Char('S') && isVowel(n[i - 1]) && isVowel(n[i + 1]))
                    return n.replace(i, 1, QLatin1Char('Z'));
            }
            return n;
        case 2:  // ç/ss
            return n.contains(QChar(0x00C7)) ? n.replace(QChar(0x00C7), QLatin1String("SS"))
                                             : n.replace(QLatin1String("SS"), QChar(0x00C7));
        case 3: {  // i/y
            const int i = int(n.indexOf(QLatin1Char('I'), 1));
            return i > 0 ? n.replace(i, 1, QLatin1Char('Y')) : n;
        }
        case 4:  // ph/f, th/t
            if (n.contains(QLatin1Char('F')))
                return n.replace(n.indexOf(QLatin1Char('F')), 1, QLatin1String("PH"));
            for (int i = 0; i + 1 < n.size(); ++i)
                if (n[i] == QLatin1Char('T') && isVowel(n[i + 1]))
                    return n.insert(i + 1, QLatin1Char('H'));
            return n;
        case 5:  // a letter doubled, or a double one made single
            if (n.contains(QLatin1String("LL")))
                return n.replace(QLatin1String("LL"), QLatin1String("L"));
            for (int i = 1; i < n.size() - 1; ++i)
                if ((n[i] == QLatin1Char('L') || n[i] == QLatin1Char('N') ||
                     n[i] == QLatin1Char('T')) &&
                    isVowel(n[i - 1]) && isVowel(n[i + 1]))
                    return n.insert(i, n[i]);
            return n;
        case 6:  // a silent h
            for (QString& x : w) {
                if (x.startsWith(QLatin1Char('H'))) {
                    x = x.mid(1);
                    return w.join(QLatin1Char(' '));
                }
            }
            for (QString& x : w)
                if (isVowel(x[0])) {
                    x.prepend(QLatin1Char('H'));
                    return w.join(QLatin1Char(' '));
                }
            return n;
        case 7:  // a particle left out or put in
            if (w.removeOne(QStringLiteral("DE"))) return w.join(QLatin1Char(' '));
            if (w.size() >= 3)
                w.insert(w.size() - 2, rng() % 2 ? QStringLiteral("DA") : QStringLiteral("DOS"));
            return w.join(QLatin1Char(' '));
        case 8:  // a middle name abbreviated
            if (w.size() >= 4) w[1] = w[1].left(1) + QLatin1Char('.');
            return w.join(QLatin1Char(' '));
        case 9:  // the surnames swapped
            if (w.size() >= 3) w.swapItemsAt(w.size() - 1, w.size() - 2);
            return w.join(QLatin1Char(' '));
        case 10:  // Luiz/Luis and the like, by sound: ei/e, ou/o
            if (n.contains(QLatin1String("EI")))
                return n.replace(n.indexOf(QLatin1String("EI")), 2, QLatin1String("E"));
            if (n.contains(QLatin1String("OU")))
                return n.replace(n.indexOf(QLatin1String("OU")), 2, QLatin1String("O"));
            return n;
        case 11:  // married: a surname added, or the last one replaced
            if (rng() % 2)
                w << QString::fromLatin1(kMarriedNames[rng() % std::size(kMarriedNames)]);
            else
                w.last() = QString::fromLatin1(kMarriedNames[rng() % std::size(kMarriedNames)]);
            return w.join(QLatin1Char(' '));
        default:  // a middle surname left out
            if (w.size() >= 4) w.removeAt(w.size() - 2);
            return w.join(QLatin1Char(' '));
    }
}

QString digitsOf(const QString& s) {
    QString d;
    for (QChar c : s)
        if (c.isDigit()) d += c;
    return d;
}

}  // namespace

const QString kDemoCopiesTable = QStringLiteral("telmora_demo_copias");

int addDemoDuplicates(db::Database& db, double percent, unsigned seed) {
    const qint64 count =
        db::scalar(db, QStringLiteral("select count(*) from CLIENTES")).toLongLong();
    qint64 next = db::scalar(db, QStringLiteral("select max(numero) from CLIENTES")).toLongLong();
    const int copies = int(count * percent / 100.0 + 0.5);
    if (copies <= 0 || count == 0) return 0;
    std::mt19937 rng(seed);
    db::TableDef t;
    t.name = kDemoCopiesTable;
    t.fields = {{QStringLiteral("numero"), db::Long, 4}, {QStringLiteral("copia_de"), db::Long, 4}};
    db.createTable(t);

    QSet<qint64> chosen;
    std::uniform_int_distribution<qint64> any(1, next);
    // Made with the demo: the copies are nobody's change, as its other rows are not.
    db::Unjournaled quiet(db);
    db::Transaction tx(db);
    auto people = db.openRecordset(QStringLiteral("CLIENTES"), db::RecordsetType::Dynaset);
    while (chosen.size() < copies) {
        const qint64 original = any(rng);
        if (chosen.contains(original)) continue;
        auto src =
            db.openRecordset(QStringLiteral("select * from CLIENTES where numero=%1").arg(original),
                             db::RecordsetType::Snapshot);
        if (src->eof()) continue;
        chosen.insert(original);
        const qint64 numero = ++next;
        people->addNew();
        for (int i = 0; i < src->fieldCount(); ++i)
            people->setValue(src->field(i).name, src->value(i));
        people->setValue(QStringLiteral("numero"), numero);

        // The name: one to three variations, the first a spelling one.
        QString nome = src->value(QStringLiteral("nome")).toString();
        const int variations = 1 + int(rng() % 3);
        for (int v = 0; v < variations; ++v) {
            // A kind with nothing to act on in this name gives way to another.
            for (int tries = 0; tries < 6; ++tries) {
                const QString varied = vary(nome, v == 0 ? int(rng() % 11) : int(rng() % 13), rng);
                if (varied == nome) continue;
                nome = varied;
                break;
            }
        }
        nome = nome.left(60);
        people->setValue(QStringLiteral("nome"), nome);
        people->setValue(QStringLiteral("nome_sem_acento"), noAccents(nome));

        // The other fields as another desk typed them, or left empty.
        const int birth = int(rng() % 100);
        const QDate b = src->value(QStringLiteral("dtnascimento")).toDateTime().date();
        if (birth < 15)
            people->setValue(QStringLiteral("dtnascimento"), QVariant());
        else if (birth < 20 && b.day() <= 12)
            people->setValue(QStringLiteral("dtnascimento"),
                             QDateTime(QDate(b.year(), b.day(), b.month()), QTime(0, 0), Qt::UTC));
        else if (birth < 25)
            people->setValue(QStringLiteral("dtnascimento"),
                             QDateTime(b.addYears(1), QTime(0, 0), Qt::UTC));

        const QString email = src->value(QStringLiteral("email")).toString();
        const int mail = int(rng() % 10);
        if (mail < 3 || email.isEmpty()) {
            people->setValue(QStringLiteral("email"), QString());
            people->setValue(QStringLiteral("dominio"), QString());
        } else if (mail < 5) {
            const QString other =
                email.section(QLatin1Char('@'), 0, 0) + QStringLiteral("@yahoo.com.br");
            people->setValue(QStringLiteral("email"), other);
            people->setValue(QStringLiteral("dominio"), QStringLiteral("yahoo.com.br"));
        } else if (mail < 7) {
            people->setValue(QStringLiteral("email"), email.toUpper());
        }

        const QString ddd = src->value(QStringLiteral("ddd")).toString();
        const QString cel = src->value(QStringLiteral("celular")).toString();
        const int phone = int(rng() % 10);
        if (phone < 3) {
            people->setValue(QStringLiteral("celular"), QString());
        } else if (phone < 5) {
            people->setValue(QStringLiteral("celular"), QStringLiteral("(%1) %2").arg(ddd, cel));
            people->setValue(QStringLiteral("ddd"), QString());
        } else if (phone < 6 && digitsOf(cel).size() == 9) {
            people->setValue(QStringLiteral("celular"), cel.mid(1));  // the old eight digits
        }
        if (rng() % 10 < 6) people->setValue(QStringLiteral("telefone1"), QString());

        const int address = int(rng() % 10);
        if (address < 4) {
            for (const char* f : {"cep", "numero_casa", "rua", "bairro", "complemento"})
                people->setValue(QString::fromLatin1(f), QString());
        } else if (address < 6) {
            people->setValue(QStringLiteral("cep"),
                             digitsOf(src->value(QStringLiteral("cep")).toString()));
        }
        people->setValue(QStringLiteral("observacao"), QString());
        people->update();
        db::execute(
            db,
            QStringLiteral(
                "insert into CLIENTES_GRUPOS (numero_cliente, numero_grupo) values (?1, ?2)"),
            {numero, int(1 + rng() % 3)});
        db::execute(db,
                    QStringLiteral("insert into ") + kDemoCopiesTable +
                        QStringLiteral(" (numero, copia_de) values (?1, ?2)"),
                    {numero, original});
    }
    tx.commit();
    return copies;
}

QList<QPair<qint64, qint64>> demoCopies(db::Database& db) {
    QList<QPair<qint64, qint64>> out;
    db::Statement q(db, QStringLiteral("select copia_de, numero from ") + kDemoCopiesTable);
    while (q.next()) out << qMakePair(q.integer(0), q.integer(1));
    return out;
}

}  // namespace tools
