#pragma once
// What a file to import holds, as people: a vCard file card by card, a CSV file row by row
// through a mapping of its columns to the person's fields that the user may change.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "permuto/csv.h"
#include "permuto/pessoa.h"

namespace permuto {

// Targets of a CSV column besides the fields of Pessoa (0 … kCampoCount-1).
enum Alvo : int {
    kIgnorar = -1,
    kGrupos = kCampoCount,  // group names separated by ";" (or " ::: ")
    kEndereco,              // a street line: logradouro, rua and number split as in vCards
    kPrimeiroNome,          // given name: the name is given + family when no name column
    kSobrenome,             // family name
    kAlvoCount,
};
// The name a target is shown and remembered by ("nome", "grupos", "(ignorar)"…).
QString alvoNome(int alvo);
// All targets, for the chooser of a column: kIgnorar first.
QList<int> alvos();

// The column header of each field in our own CSV files: the column name, or the database's label
// for a free field (when it names no other column); the last column is "grupos".
QStringList cabecalhoProprio(const QStringList& labels);
// The groups of a person in one cell of our CSV: the names separated by ";", a ";" or a
// backslash inside a name written after a backslash ("A\;B" is the one group "A;B").
QString joinGroups(const QStringList& groups);
void appendGroup(QString& cell, QStringView name);  // one more name at the end of such a cell
// The names of a groups cell: webmail's " ::: " list split there and nowhere else; otherwise
// split at each ";" not written after a backslash, a backslash before ";" or a backslash read as
// that character (any other backslash stays).
QStringList splitGroups(const QString& cell);

// The header of the address-book form that webmail services read.
QStringList cabecalhoWebmail();

// The target of each column of a CSV file with a header: our own layout by position; otherwise
// each header by its name (our column names, the database's labels, the common address-book
// names in Portuguese and English).
QList<int> mapaPorCabecalho(const QStringList& header, const QStringList& labels);
// Whether the first record reads as a header (some cell names a target).
bool pareceCabecalho(const QStringList& first, const QStringList& labels);
// A mapping for a file without header: the name first, the column holding "@" the e-mail.
QList<int> mapaSemCabecalho(const QList<CsvRecord>& sample);

// The mapping remembered for a header (by its text), if any; and remembering one.
QList<int> mapaLembrado(const QStringList& header);
void lembraMapa(const QStringList& header, const QList<int>& mapa);

struct Registro {
    Pessoa pessoa;
    int linha = 0;  // where it starts in the file, from 1
};

struct Fonte {
    enum class Tipo { VCard, Csv } tipo = Tipo::Csv;
    QString descricao;  // "vCard 3.0, 120 cartões" / "CSV, UTF-8, separador ;"
    // CSV only.
    CsvTable csv;
    bool cabecalho = false;
    QList<int> mapa;
    // The people (for CSV, through mapa; call aplicaMapa() after changing it).
    QList<Registro> registros;
    void aplicaMapa();
};

// Reads a file's bytes: vCard when it holds BEGIN:VCARD, CSV otherwise. labels are the
// database's free-field labels (to recognise them in a header).
Fonte leFonte(const QByteArray& bytes, const QStringList& labels, bool lembrar = true);

// The person a CSV record holds under a mapping.
Pessoa mapCsv(const QStringList& cells, const QList<int>& mapa);

}  // namespace permuto
