#pragma once
// Placeholders of a subject or a message: two vertical bars, a column name of CLIENTES, two
// vertical bars (||nome||, ||cidade||), each replaced by that column's value for one person.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace db {
class Recordset;
}

namespace mail {

// Subs_Campo: text with every placeholder replaced by value(name). A "||" without a closing
// "||" is kept as it stands; a value is never searched for placeholders again. value answers
// nullopt for a name that is not a column, which throws UnknownColumn.
struct UnknownColumn {
    QString name;
};
QString Subs_Campo(const QString& text,
                   const std::function<std::optional<QString>(const QString& name)>& value);

// The text of a stored value in a message: Null gives nothing, dates "dd/mm/yyyy", numbers
// with a decimal comma.
QString placeholderText(const QVariant& value);

// A subject and a message read once for a whole run: the literal pieces and the columns
// between them, so each person costs only the reading of the columns named.
class Template {
  public:
    // The columns are resolved against fields; an unknown name throws UnknownColumn.
    Template(const QString& text, const db::Recordset& fields);
    // The columns are whatever column(name) gives (-1: unknown, which throws UnknownColumn).
    Template(const QString& text, const std::function<int(const QString& name)>& column);
    // The names of the placeholders, in order of appearance, each once.
    static QStringList names(const QString& text);
    // The columns this text names (indexes into the record set), in order of appearance.
    const QList<int>& columns() const { return columns_; }
    // The text for one person, values[k] being the text of columns()[k].
    QString fill(const QStringList& values) const;
    // The text for one person whose texts are in row, indexed by what column(name) gave.
    QString fillFrom(const QStringList& row) const;

  private:
    struct Piece {
        QString literal;
        int column = -1;  // index into columns_, or -1 for a literal
    };
    QList<Piece> pieces_;
    QList<int> columns_;
};

// The packet size typed into "Número de e-mails por envio:": the whole number before any
// comma ("2,5" is 2), 0 for an empty text or no digits; far too many digits read as the
// largest int.
int packetValue(const QString& text);

}  // namespace mail
