#pragma once
// The person without widgets: a person of CLIENTES as a value, and what is done with it (read
// from the current row, checked, its derived columns filled, saved with its groups, deleted
// with what belongs to it, marked). The person screen binds its inputs to a Person and leaves
// the rest to this engine; what the engine has to say goes through the UI seam.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "db/connection.h"
#include "ground/text_rules/text_rules.h"

namespace db {
class Recordset;
}
namespace settings {
struct Settings;
}
namespace ui {
class Ui;
}

namespace people {

// The postal code's input with nothing typed: "     -   ".
inline QString emptyPostalCodeText() {
    return QString(text_rules::kPostalCodeMask).replace(QLatin1Char('#'), QLatin1Char(' '));
}

// The person as the screen shows it: every text as its input holds it.
struct Person {
    QString numero;      // empty for a person not saved yet
    QString dtcadastro;  // dd/mm/yyyy, or empty
    QString nome, telefone1, telefone2, fax, ddd, celular, email, rua, numero_casa, complemento,
        cidade, estado, bairro, pais, matricula;
    std::array<QString, 12> campo;
    QString observacao;
    // The date inputs' texts; empty when the input is left blank.
    QString dtnascimento, dtadesao;
    // The postal code as its input holds it (blanks where nothing was typed), as it is stored.
    QString cep = emptyPostalCodeText();
    QString sexo;                       // "M", "F" or empty
    std::optional<QString> logradouro;  // the street type; none when the column is Null
    bool sel = false;
    // The groups of the person (group numbers), in the order shown.
    QList<int> groups;
};

// What the screen knows of the person on it: new, or which of the checked texts were typed.
struct Edit {
    bool isNew = false;
    bool nameChanged = false;
    bool registrationChanged = false;
};

// How a save ended; the messages are already shown.
enum class SaveOutcome {
    Saved,     // written with its groups
    Refused,   // a check said no; nothing written
    Failed,    // the engine refused; nothing written, the person stays as typed
    Conflict,  // another desk changed or deleted it since it was shown; nothing written
};

// What a deletion left behind.
struct Deletion {
    bool done = false;       // the person is gone
    bool hadPhotos = false;  // it had photo files
    QStringList keptPhotos;  // photo files that could not be removed
};

class PersonEngine {
  public:
    PersonEngine(db::Connection& connection, const settings::Settings& settings, ui::Ui& ui);

    // ---- Load --------------------------------------------------------------------------------
    // The person of the current row of rows (its groups are read by memberships).
    static Person fromRow(const db::Recordset& rows);
    // The groups of a person by its number ("" reads nobody's).
    QList<int> memberships(const QString& number);
    // A new person with the database's defaults (state, city, country, group).
    static Person newPerson(const db::DbParameters& parameters);

    // ---- Validate and derive ------------------------------------------------------------------
    // The checks before a save, with their messages: a name, no other person of that name (or
    // the question when repeated names are allowed), no other person of that registration
    // number, valid dates (their year written with four digits in person). False when refused.
    bool validate(Person& person, const Edit& edit);
    // The columns a person's own columns give: the name without accents and the e-mail's
    // domain.
    static QString nameWithoutAccents(const Person& person);
    static QString emailDomain(const Person& person);
    // A blank telephone is saved as "0".
    static void fillDefaults(Person& person);
    // The number a new person gets: one above the largest of the whole table.
    qint64 nextNumber();

    // ---- Save, delete, groups, mark ------------------------------------------------------------
    // Checks and saves person at the current row of rows (a new one joins its end) with its
    // groups, in one transaction. On Saved a new person carries its number and registration
    // date; rows stands on the saved person. Every outcome but Saved leaves nothing written.
    SaveOutcome save(db::Recordset& rows, Person& person, const Edit& edit);
    // Deletes the person of the current row with its memberships and occurrences (all or
    // nothing), then its photo files in imagesFolder. An engine failure is said and leaves it.
    Deletion remove(db::Recordset& rows, const QString& imagesFolder);
    // When set, takes a deleted person's photo files away instead of deleting them (kept for an
    // undo of the deletion, by its operation's number); returns the files left where they were.
    std::function<QStringList(qint64 operation, const QStringList& files)> keepPhotos;
    // A saved person joins a group at once (never twice) or leaves it.
    void joinGroup(qint64 number, int group);
    void leaveGroup(qint64 number, int group);
    // The mark of a saved person; the row of rows when it is this person, else by its number.
    void setMark(db::Recordset* rows, bool rowIsThePerson, qint64 number, bool marked);

    // ---- Search --------------------------------------------------------------------------------
    // The criterion a search builds for a typed text, by column index (-1: no column chosen)
    // and match mode (0: from the start, 1: anywhere).
    static QString searchCriterion(const QString& typed, int column, int mode);

  private:
    bool isRepeated(const QString& column, const QString& value, const Person& person, bool isNew);
    void writeColumns(db::Recordset& rows, Person& person, bool isNew);
    bool membershipExists(qint64 person, int group);
    void writeMemberships(qint64 number, const QList<int>& groups);

    db::Connection& connection_;
    const settings::Settings& settings_;
    ui::Ui& ui_;
};

}  // namespace people
