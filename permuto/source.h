#pragma once
// What a file to import holds, as people: a vCard file card by card, a CSV file row by row
// through a mapping of its columns to the person's fields that the user may change. A file is
// never held whole: opening it reads its beginning (the kind, the encoding, the header and a few
// rows for the mapping), and every pass over its people reads it again a block at a time.
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "permuto/csv.h"
#include "permuto/person.h"

namespace permuto {

// Targets of a CSV column besides the fields of Pessoa (0 … kCampoCount-1). The numbers are kept
// in the remembered mappings: new targets go at the end.
enum Alvo : int {
    kIgnorar = -1,
    kGrupos = kCampoCount,  // group names separated by ";" (or a " ::: " list)
    kEndereco,              // a street line: logradouro, rua and number split as in vCards
    kPrimeiroNome,          // given name: the name is given + family when no name column
    kSobrenome,             // family name
    kNomeDoMeio,            // a middle name, between the two
    kGruposLista,           // group names of a " ::: " list only (a ";" stays in the name)
    kEmailOutro,            // one more e-mail: to the observation as "E-mail: …"
    kTelefone,              // a telephone whose kind the label column beside it says
    kTelefoneOutro,         // one more telephone: to the observation as "Tel: …"
    kEnderecoOutro,         // a part of another address: the parts of one address side by side
                            // go to the observation together as "End: …"
    kObsRotulada,           // to the observation as "<label>: value"
    kAnoNascimento,         // the birthday in three columns
    kMesNascimento,
    kDiaNascimento,
    kRotuloPar,    // the label (kind) of the value column beside it ("Phone 1 - Label")
    kRepetida,     // what other columns carry already (a formatted address…)
    kPrefixoNome,  // "Dr.", before the given name
    kSufixoNome,   // "Jr.", after the family name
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
// each header by its name (our column names, the database's labels, the columns of the address
// books' exports in Portuguese and English: Google Contacts, Outlook, Thunderbird).
QList<int> mapaPorCabecalho(const QStringList& header, const QStringList& labels);
// Whether the first record reads as a header (some cell names a target).
bool pareceCabecalho(const QStringList& first, const QStringList& labels);
// A mapping for a file without header: the name first, the column holding "@" the e-mail.
QList<int> mapaSemCabecalho(const QList<CsvRecord>& sample);
// Whether the dates of a file with this header are written month first ("8/23/1969"), as the
// English-language exports of Outlook write them.
bool datasAmericanas(const QStringList& header);

// The mapping remembered for a header (by its text), if any; and remembering one.
QList<int> mapaLembrado(const QStringList& header);
void lembraMapa(const QStringList& header, const QList<int>& mapa);

struct Registro {
    Pessoa pessoa;
    int linha = 0;  // where it starts in the file, from 1
    // A CSV record's own cells, while it is handed over (not kept).
    const QStringList* celulas = nullptr;
};

struct Fonte {
    enum class Tipo { VCard, Csv } tipo = Tipo::Csv;
    QString descricao;  // "vCard 3.0" / "CSV, UTF-8, separador ;"
    // Why the file cannot be read as contacts ("tem bytes nulos, como um arquivo binário"…);
    // empty when it can. naoTexto: because its bytes are no text (not because it could not be
    // opened).
    QString erro;
    bool naoTexto = false;
    QString caminho;   // the file; empty for bytes in memory
    QByteArray bytes;  // the bytes when there is no file
    Encoding encoding = Encoding::Utf8;
    QStringList versoes;  // vCard versions met at the beginning
    // CSV only.
    QChar delimitador = u',';
    bool cabecalho = false;
    QStringList colunas;         // the header's cells, or "Coluna 1"… without a header
    QList<QStringList> amostra;  // the first records after the header (examples)
    QList<int> mapa;
    bool datasUS = false;  // dates written month first (see datasAmericanas)

    // The bytes, from their beginning; null with the reason when the file cannot be opened.
    std::unique_ptr<QIODevice> abre(QString& erro) const;
    qint64 tamanho() const;  // in bytes
};

// Opens a file or bytes in memory: the kind (vCard when a card begins near the start), the
// encoding, for CSV the delimiter, the header, the mapping (remembered for the header when
// lembrar) and the first rows. labels are the database's free-field labels.
Fonte abreFonte(const QString& path, const QStringList& labels, bool lembrar = true);
Fonte leFonte(const QByteArray& bytes, const QStringList& labels, bool lembrar = true);

// Every person of the file in order, a block of the file at a time; take returns false to stop.
// What stopped the reading before the end: bytes that are no text (naoTexto), or a file that
// could not be read on; empty erro otherwise. bytes (when given) follows how far the file was
// read, before each person is handed over.
struct Leitura {
    QString erro;
    bool naoTexto = false;
};
Leitura percorre(const Fonte& f, const std::function<bool(Registro&&)>& take,
                 qint64* bytes = nullptr);
// All of them in a list: for small files (and tests).
QList<Registro> registros(const Fonte& f);

// The whole file checked without keeping anything, before something is written: the reason its
// bytes are no text (empty when they are), how many cards or CSV records (the header aside) it
// holds, the vCard versions met.
struct Exame {
    QString erro;
    bool naoTexto = false;
    qint64 registros = 0;
    qint64 bytes = 0;
    QStringList versoes;
};
Exame examina(const Fonte& f);
// "vCard 3.0, 120 cartões" for a file of so many cards; the CSV's description.
QString descricaoCom(const Fonte& f, qint64 registros);

// How the columns of a CSV file become a person: each column's target, and what some targets
// need besides (the label column of a telephone, the label of an observation piece).
struct Mapeamento {
    QList<int> alvo;
    QList<int> par;       // the column holding this one's kind (kRotuloPar), or -1
    QStringList rotulo;   // for kObsRotulada and kEnderecoOutro: "Org", "End"…
    QList<int> endereco;  // kEnderecoOutro: which address (columns side by side share one)
    bool datasUS = false;
};
Mapeamento mapeamento(const QList<int>& mapa, const QStringList& colunas = {},
                      bool datasUS = false);
// The person a CSV record holds under a mapping.
Pessoa mapCsv(const QStringList& cells, const Mapeamento& m);
Pessoa mapCsv(const QStringList& cells, const QList<int>& mapa);

// Whether a cell holds nothing worth keeping: empty, or what exporters write for nothing
// ("0/0/00" for no date, "Unspecified", "Normal", "False").
bool celulaVazia(const QString& cell);

}  // namespace permuto
