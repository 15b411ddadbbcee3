#pragma once
// Small text and date rules shared by every window: accent folding, e-mail checks, the split of
// an address line, the date check, the text of stored values in inputs, date literals and the
// key filters. All pure: nothing here touches the database or the screen, so the same text gives
// the same result everywhere (a name folded when saved folds identically when searched).
#include <QDate>
#include <QLatin1String>
#include <QString>
#include <QVariant>

#include "ground/text_rules/email_endings.h"  // Terminacao_Valida and the accepted endings

namespace text_rules {

// Display constants of the inputs.
inline constexpr QLatin1String kDateFormat{"dd/mm/yyyy"};      // how a stored date is shown
inline constexpr QLatin1String kQtDateFormat{"dd/MM/yyyy"};    // the same for QDate::toString
inline constexpr QLatin1String kEmptyDate{"  /  /    "};       // an empty date input
inline constexpr QLatin1String kDateMask{"##/##/####"};        // mask of every date input
inline constexpr QLatin1String kTimeFormat{"hh:mm"};           // how a stored time is shown
inline constexpr QLatin1String kEmptyTime{"  :  "};            // an empty time input
inline constexpr QLatin1String kPostalCodeMask{"#####-###"};   // mask of the CEP input
inline constexpr QLatin1String kEmptyPostalCode{"     -   "};  // an empty CEP input

// Accent folding for the searchable copy of a name: À..Ä → A, Ç → c, etc., case kept, and the
// apostrophe becomes the acute accent ´ so the result can sit between single quotes in SQL.
// Every other character (ñ, å, ø, …) stays. Decomposed accents (e + U+0301) are composed first,
// so a name pasted in that form folds like the same name typed.
QString Remove_Acentos(const QString& text);

// Everything after the first "@", unchanged in case and spacing; empty without "@".
QString Dominio_Email(const QString& email);

// The basic check: one "@" (none after the first), first character a letter or digit, an
// accepted ending after the last ".", at least 6 characters, last character a letter. The text
// is taken as it is, not trimmed. Letters and digits are ASCII only.
bool Verif_Email(const QString& email);

// The strict check: trimmed of spaces and lower-cased, only a-z 0-9 - _ . and one "@", at least
// five characters after the "@", no "@@", "..", "@.", a "." somewhere, not ending in "com.b".
bool Verif_Email_Estrito(const QString& email);

// Both checks: the check of the person screen and of the consistency report.
bool Email_Valido(const QString& email);

// A line "Name <address>" or "\"Name\" <address>" split in its parts. A line without "<" is
// the address alone with an empty name.
struct NomeEmail {
    QString email;
    QString nome;
};
NomeEmail Separa_Nome_Email(const QString& line);

// Checks the text of a date input (day/month/year) and, for a valid date typed with a two-digit
// year, rewrites it with four digits (12/05/03 → 12/05/2003; 21..99 → 19xx, 00..20 → 20xx).
// Years 1900 to 2090. The empty date is not valid: callers test for it first.
bool Data_Valida(QString& text);

// The date a date input holds when Data_Valida accepts it (same rule, text left alone); an
// invalid QDate otherwise.
QDate dateFromText(const QString& text);

// How a stored value is put into a text.
enum class FieldKind {
    Any,   // the value decides: a QDate/QDateTime is a date, anything else is text
    Date,  // a date column: Null gives the empty date "  /  /    "
};

// A date as "dd/mm/yyyy" (date part only, no time-zone shift: the stored day is shown); Null
// gives the empty text, or the empty date for a date column (FieldKind::Date, or a null
// QVariant of type QDate/QDateTime); anything else its text (a number with a decimal comma).
QString Texto_Campo(const QVariant& value, FieldKind kind = FieldKind::Any);

// The text of a stored value for an input with a format or mask:
//   "dd/mm/yyyy"          the date (Null: the empty date);
//   a pattern with "0"    a number, zero-padded ("00000": 42 → 00042; Null or empty: 00000);
//   ""                    the value as text (Null: empty);
//   any other (a mask)    the value when it fits the mask ("#" a digit, the rest itself),
//                         else the mask with "#" as "0" (00000-000); Null gives the mask.
QString Texto_Formatado(const QVariant& value, const QString& pattern);

// "dd/mm/yyyy" → "mm/dd/yyyy", for a "#…#" date literal of a criterion.
QString Data_SQL(const QString& dateText);

// Key filters for an input's key press, on Unicode code points; they return the code point to
// insert, 0 when the key is swallowed.
inline constexpr char32_t kBackspace = 8;
// Digits, backspace and one comma pass (no comma at all with integerOnly); the rest is swallowed.
char32_t Tecla_Numerica(const QString& current, char32_t key, bool integerOnly);
// The upper-case form of the key (one code point; keys without one pass unchanged).
char32_t Tecla_Maiuscula(char32_t key);

// A program-wide counter: returns its value, then advances by one. Starts at 0.
int nextCounterValue();

}  // namespace text_rules
