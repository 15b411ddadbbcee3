/*
 * Reads, checks, writes, deletes and searches people in the CLIENTES table and their group links
 * in CLIENTES_GRUPOS, through the connection's database. fromRow turns a row into display text;
 * validate, fillDefaults and writeColumns prepare and write a Person inside save, which wraps the
 * row and its group links in one transaction recorded as one operation. remove deletes the row,
 * its links and its occurrences together, then the person's photo files. searchCriterion builds
 * the filter text for a search.
 */
#include "people/person.h"

#include <QDir>
#include <QFile>
#include <optional>

#include "db/dialect.h"
#include "db/engine.h"
#include "db/journal.h"
#include "db/recordset.h"
#include "db/statement.h"
#include "ground/settings/settings.h"
#include "ground/text_rules/text_rules.h"
#include "middle/frame/photo_files.h"
#include "middle/ui/ui.h"

namespace people {

namespace {
// Separates each message from the database error's description in the dialogs below.
const QChar kCr(13);

// Null columns read as empty text; any other value goes through Texto_Campo.
QString textOf(const QVariant& v) {
    return v.isNull() ? QString() : text_rules::Texto_Campo(v);
}
// A date as its input shows it; empty for none.
QString dateOf(const QVariant& v) {
    const QString text = text_rules::Texto_Campo(v, text_rules::FieldKind::Date);
    // The formatted empty date becomes empty text, so an input shows nothing rather than a
    // placeholder date.
    return text == text_rules::kEmptyDate ? QString() : text;
}
// Numbers as plain text, so a row's number can be compared with Person::numero.
QString numberText(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}
QString cannotSave() {
    return QStringLiteral("Não foi possível salvar os dados desta pessoa.");
}

// The columns of the search options, in the order of the options.
const char* const kSearchColumns[] = {"nome_sem_acento", "observacao", "numero", "matricula"};

// The number a text begins with, as the searched number: leading blanks, a sign, digits and a
// decimal part with a full stop; 0 when the text does not begin with a number.
QString leadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    QString n;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        n += text[i++];
    QString digits;
    while (i < text.size() && text[i].unicode() >= '0' && text[i].unicode() <= '9')
        digits += text[i++];
    QString fraction;
    if (i < text.size() && (text[i] == QLatin1Char('.') || text[i] == QLatin1Char(','))) {
        ++i;
        while (i < text.size() && text[i].unicode() >= '0' && text[i].unicode() <= '9')
            fraction += text[i++];
    }
    // Worked cases: "  -12,5abc" gives sign "-", digits "12", fraction "5", text "-12.5"; ".5"
    // gives "0.5"; "abc" gives "0".
    if (digits.isEmpty() && fraction.isEmpty()) return QStringLiteral("0");
    const double value = (n + (digits.isEmpty() ? QStringLiteral("0") : digits) + QLatin1Char('.') +
                          (fraction.isEmpty() ? QStringLiteral("0") : fraction))
                             .toDouble();
    // Fifteen significant digits with 'g' drop a zero fraction, so "7" becomes 7.0 and then "7".
    return QString::number(value, 'g', 15);
}
}  // namespace

PersonEngine::PersonEngine(db::Connection& connection, const settings::Settings& settings,
                           ui::Ui& ui)
    : connection_(connection), settings_(settings), ui_(ui) {}

// ---- Load ------------------------------------------------------------------------------------

Person PersonEngine::fromRow(const db::Recordset& rs) {
    // logradouro stays nullopt for a null column, unlike the text columns, which read as empty;
    // sel is true only for "S".
    Person p;
    auto text = [&rs](const char* column) { return textOf(rs.value(QString::fromLatin1(column))); };
    p.numero = text("numero");
    {
        const QVariant v = rs.value(QStringLiteral("dtcadastro"));
        p.dtcadastro =
            v.isNull() ? QString() : text_rules::Texto_Campo(v, text_rules::FieldKind::Date);
    }
    p.nome = text("nome");
    p.telefone1 = text("telefone1");
    p.telefone2 = text("telefone2");
    p.fax = text("fax");
    p.ddd = text("ddd");
    p.celular = text("celular");
    p.email = text("email");
    p.rua = text("rua");
    p.numero_casa = text("numero_casa");
    p.complemento = text("complemento");
    p.cidade = text("cidade");
    p.estado = text("estado");
    p.bairro = text("bairro");
    p.pais = text("pais");
    p.matricula = text("matricula");
    for (int i = 1; i <= 12; ++i)
        p.campo[size_t(i - 1)] = textOf(rs.value(QStringLiteral("campo%1").arg(i)));
    p.observacao = text("observacao");
    p.dtnascimento = dateOf(rs.value(QStringLiteral("dtnascimento")));
    p.dtadesao = dateOf(rs.value(QStringLiteral("dtadesao")));
    {
        const QString cep = text("cep");
        // Only a postal code of exactly 9 characters is formatted with the mask; any other length,
        // empty included, shows the empty postal-code text.
        p.cep = cep.size() == 9
                    ? text_rules::Texto_Formatado(cep, QString(text_rules::kPostalCodeMask))
                    : emptyPostalCodeText();
    }
    p.sexo = text("sexo");
    if (const QVariant l = rs.value(QStringLiteral("logradouro")); !l.isNull())
        p.logradouro = l.toString();
    p.sel = text("sel") == QLatin1String("S");
    return p;
}

QList<int> PersonEngine::memberships(const QString& number) {
    QList<int> out;
    // An empty number is replaced by -999 so the statement still has a value to compare; null
    // group numbers are skipped.
    auto links = connection_.database()->openRecordset(
        QStringLiteral("SELECT numero_grupo from CLIENTES_GRUPOS where numero_cliente=") +
            (number.isEmpty() ? QStringLiteral("-999") : number),
        db::RecordsetType::Snapshot);
    for (; !links->eof(); links->moveNext())
        if (const QVariant g = links->value(0); !g.isNull()) out << g.toInt();
    return out;
}

// State, city, country and the first group come from the database parameters; every other field
// starts empty.
Person PersonEngine::newPerson(const db::DbParameters& parameters) {
    Person p;
    p.estado = parameters.estado;
    p.cidade = parameters.cidade;
    p.pais = parameters.pais;
    p.groups = {parameters.grupo};
    return p;
}

// ---- Validate and derive -----------------------------------------------------------------------

bool PersonEngine::isRepeated(const QString& column, const QString& value, const Person& person,
                              bool isNew) {
    // The engine compares without regard to case; the person's own row is no repetition.
    db::Statement same(
        *connection_.database(),
        QStringLiteral("select numero from clientes where ") + column + QStringLiteral("=?1"));
    // The value is bound while the column name is joined into the text, so the column comes only
    // from this file's literals.
    same.bind(1, value);
    // Any row counts for a new person; for an existing one only a row with another number, so
    // keeping one's own name is no repetition.
    while (same.next())
        if (isNew || numberText(same.value(0)) != person.numero) return true;
    return false;
}

// The first failing check informs and returns false. Name repetition is checked only for new or
// renamed people and is refused or confirmed by repetir_nome; matrícula only when new or changed,
// non-empty and repetir_matricula is off. Non-empty dates may be rewritten in p.
bool PersonEngine::validate(Person& p, const Edit& edit) {
    if (p.nome.trimmed().isEmpty()) {
        ui_.inform(QStringLiteral("Preencha o nome obrigatóriamente."));
        return false;
    }
    if ((edit.isNew || edit.nameChanged) &&
        isRepeated(QStringLiteral("nome"), p.nome, p, edit.isNew)) {
        if (!settings_.repetir_nome) {
            ui_.inform(QStringLiteral("Este nome já existe no banco de dados !"));
            return false;
        }
        if (!ui_.ask(QStringLiteral("Já existe este nome no banco de dados.") + kCr +
                     QStringLiteral("Deseja incluir outro mesmo assim ?")))
            return false;
    }
    if ((edit.isNew || edit.registrationChanged) && !p.matricula.isEmpty() &&
        !settings_.repetir_matricula &&
        isRepeated(QStringLiteral("matricula"), p.matricula, p, edit.isNew)) {
        ui_.inform(QStringLiteral("Esta matrícula já existe no banco de dados !"));
        return false;
    }
    const std::pair<QString*, QString> dates[] = {
        {&p.dtnascimento, QStringLiteral("Data nascimento inválida")},
        {&p.dtadesao, QStringLiteral("Data adesão inválida")}};
    for (const auto& [date, message] : dates) {
        if (date->isEmpty()) continue;
        QString text = *date;
        if (!text_rules::Data_Valida(text)) {
            ui_.inform(message);
            return false;
        }
        *date = text;  // the year with four digits
    }
    return true;
}

QString PersonEngine::nameWithoutAccents(const Person& p) {
    return text_rules::Remove_Acentos(p.nome);
}

QString PersonEngine::emailDomain(const Person& p) {
    return text_rules::Dominio_Email(p.email);
}

void PersonEngine::fillDefaults(Person& p) {
    if (p.telefone1.isEmpty()) p.telefone1 = QStringLiteral("0");
}

qint64 PersonEngine::nextNumber() {
    // Over the whole table, not only the people of the current selection.
    auto rs = connection_.database()->openRecordset(
        QStringLiteral("select max(numero) from CLIENTES"), db::RecordsetType::Snapshot);
    // An empty table or a null maximum gives 1; a maximum of 41 gives 42.
    return (rs->eof() || rs->value(0).isNull() ? 0 : rs->value(0).toLongLong()) + 1;
}

// ---- Save --------------------------------------------------------------------------------------

void PersonEngine::writeColumns(db::Recordset& rs, Person& p, bool isNew) {
    auto set = [&rs](const char* column, const QVariant& value) {
        rs.setValue(QString::fromLatin1(column), value);
    };
    // An empty date yields an invalid QVariant, and the column is then not written.
    auto dateOf = [](const QString& text) -> QVariant {
        return text.isEmpty() ? QVariant() : QVariant(text_rules::dateFromText(text));
    };
    set("numero", p.numero.toLongLong());
    // Only a new person gets dtcadastro; p gets the same day as text so the screen can show it
    // without reading the row again.
    if (isNew) {
        const QDate today = ui_.today();
        set("dtcadastro", today);
        p.dtcadastro = today.toString(text_rules::kQtDateFormat);
    }
    if (const QVariant v = dateOf(p.dtnascimento); v.isValid()) set("dtnascimento", v);
    set("nome", p.nome);
    set("nome_sem_acento", nameWithoutAccents(p));
    set("sexo", p.sexo);
    set("ddd", p.ddd);
    set("telefone1", p.telefone1);
    set("telefone2", p.telefone2);
    set("fax", p.fax);
    // The whole street type, as its editor keeps it (up to the column's 10 characters): cut to
    // five, "Rodovia" came back as a type the chooser does not know.
    set("logradouro", p.logradouro.value_or(QString()).left(10));
    set("rua", p.rua);
    set("numero_casa", p.numero_casa);
    set("complemento", p.complemento);
    set("cidade", p.cidade);
    set("estado", p.estado);
    set("cep", p.cep);
    set("bairro", p.bairro);
    set("pais", p.pais);
    set("email", p.email);
    set("dominio", emailDomain(p));
    set("observacao", p.observacao);
    set("sel", p.sel ? QStringLiteral("S") : QStringLiteral("N"));
    // The twelve free fields campo1 to campo12 come from campo[0] to campo[11].
    for (int i = 1; i <= 12; ++i)
        rs.setValue(QStringLiteral("campo%1").arg(i), p.campo[size_t(i - 1)]);
    set("celular", p.celular);
    set("Matricula", p.matricula);
    if (const QVariant v = dateOf(p.dtadesao); v.isValid()) set("dtadesao", v);
}

bool PersonEngine::membershipExists(qint64 person, int group) {
    auto rs = connection_.database()->openRecordset(
        QStringLiteral("SELECT numero_grupo from CLIENTES_GRUPOS where numero_cliente=") +
            QString::number(person) + QStringLiteral(" and numero_grupo=") + QString::number(group),
        db::RecordsetType::Snapshot);
    return !rs->eof();
}

// Only missing links are inserted, so saving a person again adds none twice; links to groups not
// in the list are left as they are.
void PersonEngine::writeMemberships(qint64 number, const QList<int>& groups) {
    for (int group : groups) {
        if (membershipExists(number, group)) continue;
        connection_.database()->execute(
            QStringLiteral("INSERT into CLIENTES_GRUPOS (numero_cliente,numero_grupo) values ") +
            QStringLiteral("(") + QString::number(number) + QStringLiteral(",") +
            QString::number(group) + QStringLiteral(")"));
    }
}

// A database error during validation returns Failed, a refusal Refused. fillDefaults changes
// person itself; the copy written then gets the new number, so person takes it only on success.
// shownAt is the place to return to if the set has to be read again.
SaveOutcome PersonEngine::save(db::Recordset& rs, Person& person, const Edit& edit) {
    try {
        if (!validate(person, edit)) return SaveOutcome::Refused;
    } catch (const db::Error& e) {
        ui_.inform(cannotSave() + kCr + e.description());
        return SaveOutcome::Failed;
    }
    fillDefaults(person);
    Person written = person;
    const int shownAt = rs.absolutePosition();
    bool rowWritten = false;
    // The person and the group links are one transaction: a failure anywhere leaves nothing of
    // this save written. The history shows it as one save.
    db::Operation op(*connection_.database(), db::operation::kSave,
                     edit.isNew ? QStringLiteral("Inclusão") : QStringLiteral("Alteração"));
    std::optional<db::Transaction> tx;
    try {
        tx.emplace(*connection_.database());
        if (edit.isNew) {
            // The number is taken inside the transaction, as the table's maximum plus one at this
            // moment.
            written.numero = QString::number(nextNumber());
            rs.addNew();
        } else {
            rs.edit();
        }
        writeColumns(rs, written, edit.isNew);
        rs.update();
        rowWritten = true;
        // Links go after the row, with its number known; a failure here rolls back the row as
        // well.
        writeMemberships(written.numero.toLongLong(), written.groups);
        tx->commit();
    } catch (const db::Error& e) {
        // Nothing was written: the person stays as typed, unsaved, and can be corrected.
        if (rs.editing()) rs.cancelUpdate();
        tx.reset();  // undone here
        if (rowWritten) {
            // The record set saw the row as written: it reads the selection again, at the same
            // place, without it.
            try {
                rs.requery();
                // Only a position still inside the reread set is restored; an error here is
                // ignored because the save's own error is reported below.
                if (shownAt >= 0 && shownAt < rs.recordCount()) rs.setAbsolutePosition(shownAt);
            } catch (const db::Error&) {
            }
        }
        // A Changed error means the row differs from what was read; the caller gets Conflict to
        // show it again.
        if (e.kind() == db::ErrorKind::Changed) {
            ui_.inform(cannotSave() + kCr + e.description() + kCr +
                           QStringLiteral("Ela é mostrada de novo como está agora; o que foi "
                                          "digitado aqui não foi gravado."),
                       QString(), ui::Icon::Exclamation);
            return SaveOutcome::Conflict;
        }
        ui_.inform(cannotSave() + kCr + e.description(), QString(), ui::Icon::Exclamation);
        return SaveOutcome::Failed;
    }
    // A new row is shown by moving to the last record.
    if (edit.isNew) rs.moveLast();
    person = written;
    return SaveOutcome::Saved;
}

// ---- Delete, groups, mark ----------------------------------------------------------------------

Deletion PersonEngine::remove(db::Recordset& rs, const QString& imagesFolder) {
    // done stays false on any database error, and then nothing of the person is deleted.
    Deletion out;
    db::Database* d = connection_.database();
    qint64 number = 0;
    qint64 operation = 0;
    // Without a number only the row itself is removed: no links, occurrences or photos are
    // touched.
    bool hasNumber = false;
    try {
        const QVariant n = rs.value(QStringLiteral("numero"));
        hasNumber = !n.isNull();
        number = n.toLongLong();
        // All of it or nothing: a person is never left without part of what belongs to it.
        db::Operation op(*d, db::operation::kDelete, QStringLiteral("Pessoa %1").arg(number));
        db::Transaction tx(*d);
        if (hasNumber) {
            d->execute(QStringLiteral("delete * from CLIENTES_GRUPOS where numero_cliente=") +
                       QString::number(number));
            d->execute(QStringLiteral("delete * from OCORRENCIAS where numero_cliente=") +
                       QString::number(number));
        }
        rs.remove();
        // The operation's id goes to keepPhotos so the files it keeps can be tied to this
        // deletion.
        operation = op.id();
        tx.commit();
    } catch (const db::Error& e) {
        ui_.inform(
            QStringLiteral("Não foi possível excluir esta pessoa.") + QChar(13) + e.description(),
            QString(), ui::Icon::Exclamation);
        return out;
    }
    out.done = true;
    if (!hasNumber) return out;
    // The one rule for a person's photos: every photo number (00012P100.jpg too), never another
    // person's (00120P01.jpg).
    const QStringList files = frame::personPhotoFiles(imagesFolder, number);
    out.hadPhotos = !files.isEmpty();
    // keepPhotos, when set, decides which files stay and returns them; otherwise each file is
    // deleted and any that cannot be is listed.
    if (keepPhotos) {
        for (const QString& f : keepPhotos(operation, files))
            out.keptPhotos << QDir::toNativeSeparators(f);
    } else {
        for (const QString& f : files)
            if (!QFile::remove(f)) out.keptPhotos << QDir::toNativeSeparators(f);
    }
    // The person is gone; a photo left behind would show on the next person who gets this
    // number.
    if (!out.keptPhotos.isEmpty())
        ui_.inform(QStringLiteral("A pessoa foi excluída, mas não foi possível apagar estas "
                                  "fotos:") +
                       QChar(13) + out.keptPhotos.join(QChar(13)),
                   QString(), ui::Icon::Exclamation);
    return out;
}

void PersonEngine::joinGroup(qint64 number, int group) {
    // Checked first so the same link is never inserted twice.
    if (membershipExists(number, group)) return;
    connection_.database()->execute(
        QStringLiteral("INSERT into CLIENTES_GRUPOS (numero_cliente,numero_grupo) values ") +
        QStringLiteral("(") + QString::number(number) + QStringLiteral(",") +
        QString::number(group) + QStringLiteral(")"));
}

void PersonEngine::leaveGroup(qint64 number, int group) {
    connection_.database()->execute(
        QStringLiteral("DELETE * from CLIENTES_GRUPOS where numero_cliente=") +
        QString::number(number) + QStringLiteral(" and numero_grupo=") + QString::number(group));
}

// Writes through rows only when it is updatable, rowIsThePerson is set and its current row carries
// this number; otherwise an UPDATE with bound values finds the person by number.
void PersonEngine::setMark(db::Recordset* rows, bool rowIsThePerson, qint64 number, bool marked) {
    const QString value = marked ? QStringLiteral("S") : QStringLiteral("N");
    // The shown row is written through the record set, which finds it by its place rather than
    // by reading every person for its number.
    if (rows && rowIsThePerson && rows->updatable() &&
        rows->value(QStringLiteral("numero")).toLongLong() == number) {
        rows->edit();
        rows->setValue(QStringLiteral("sel"), value);
        rows->update();
        return;
    }
    db::execute(*connection_.database(),
                QStringLiteral("update clientes set sel=?1 where numero=?2"), {value, number});
}

// ---- Search ------------------------------------------------------------------------------------

QString PersonEngine::searchCriterion(const QString& typed, int column, int mode) {
    // Without a chosen column the folded name is searched with the text as typed.
    const QString name =
        QString::fromLatin1(column >= 0 && column < 4 ? kSearchColumns[column] : kSearchColumns[0]);
    // The number column compares with the text's leading number: "12abc" gives numero=12.
    if (column == 2) return name + QLatin1Char('=') + leadingNumber(typed);
    // Only the accent-free name column gets the typed text with its accents removed.
    const QString text = column == 0 ? text_rules::Remove_Acentos(typed) : typed;
    // Mode 0 is a prefix match: trailing spaces are dropped and the column's left part of that
    // length is compared, so "Ana " compares left$(nome_sem_acento,3) with the quoted Ana. Other
    // modes match the text anywhere, between * wildcards.
    if (mode == 0) {
        QString t = text;
        while (t.endsWith(QLatin1Char(' '))) t.chop(1);
        return QStringLiteral("left$(") + name + QLatin1Char(',') + QString::number(t.size()) +
               QStringLiteral(")=") + db::sqlText(t);
    }
    return name + QStringLiteral(" like ") +
           db::sqlText(QLatin1Char('*') + text + QLatin1Char('*'));
}

}  // namespace people
