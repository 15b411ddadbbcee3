#pragma once
// A person as it travels through a file: every column of CLIENTES that a file carries, as text
// (dates as "dd/mm/yyyy"), and the names of the person's groups. The rules that turn such a
// record into a row fit to store live here too: the same checks and derived columns as saving a
// person on the main window, and no value ever cut to fit.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace permuto {

// The columns of CLIENTES a file carries, in the order of our own CSV files. The derived columns
// (nome_sem_acento, dominio) are never read from a file; they are computed.
enum Campo : int {
    cNumero,
    cNome,
    cSexo,
    cLogradouro,
    cRua,
    cNumeroCasa,
    cComplemento,
    cBairro,
    cCidade,
    cEstado,
    cPais,
    cCep,
    cDdd,
    cTelefone1,
    cTelefone2,
    cFax,
    cCelular,
    cEmail,
    cObservacao,
    cDtNascimento,
    cDtCadastro,
    cDtAdesao,
    cSel,
    cMatricula,
    cCampo1,  // … cCampo12 follow
    kCampoCount = cCampo1 + 12,
};

struct CampoInfo {
    const char* column;  // the column of CLIENTES
    int size;            // characters; 0 for a date
};
const CampoInfo& campoInfo(int campo);
inline bool isDate(int campo) {
    return campo == cDtNascimento || campo == cDtCadastro || campo == cDtAdesao;
}
// The column name of a field ("nome", "campo3").
QString columnName(int campo);

struct Pessoa {
    std::array<QString, kCampoCount> v;
    QStringList grupos;
    // The pieces the observation was put together from, in order (a card's note, then its
    // further e-mails, telephones, addresses, organisation…; a CSV file's columns mapped to the
    // observation), when it was; empty when the observation came whole (our own files).
    QStringList observacoes;
    // The bytes of the photo a card carries (PHOTO in base64 or as a data: URI), empty for none.
    QByteArray foto;
    // What the file gives that could not even be read into the person ("PHOTO: grande demais
    // para ler"), said with what is left out when it is stored.
    QStringList fora;
    QString& operator[](int c) { return v[size_t(c)]; }
    const QString& operator[](int c) const { return v[size_t(c)]; }
};

// A record made fit to store: the values as the person screen writes them, the derived columns
// and the dates read.
struct Preparada {
    Pessoa p;
    // What the file gives that does not fit and was left out, each piece with its label
    // ("CEP: 27613-3502; Nascimento sem o ano: 15/04; Tel: (11) 3456-7890"), empty when
    // everything fit.
    QString deixado;
    QString nomeSemAcento;
    QString dominio;
    std::optional<QDate> nascimento, cadastro, adesao;
};

// A date in a file: "dd/mm/yyyy", "dd/mm/yy", "yyyy-mm-dd", "yyyymmdd" or "yyyy-mm-ddThh…".
// Invalid (null) QDate when unreadable; for the birth and admission dates also outside the years
// the person screen accepts.
QDate readDate(const QString& text, bool screenRange);
// A birthday written without its year: "--0415", "--04-15" (vCard, Google), or with the year
// 1604 that phones write for none; its day and month as "15/04", or empty when it is not one.
QString diaSemAno(const QString& text);

// The observation put together from its pieces within size characters: the pieces in order,
// separated by "; ", each whole or not at all (a later, shorter piece may still fit); a first
// piece longer than the whole observation keeps its beginning, cut after a word and ended by
// "…". What was left out comes back in fora (the cut piece's rest as "…rest").
QString encaixaObservacao(const QStringList& pecas, int size, QStringList& fora);

// Checks and shapes a record as saving a person does, for a person whose registration date is
// `today` when the file gives none. A person is refused only without a name (the reason comes
// back, in Portuguese). Any other piece that does not fit is left out, and said in
// out.deixado: a value longer than its column (never cut; a name too long keeps its beginning,
// cut after a word, and the whole name is said), a date that is no date (a birthday without its
// year is said as day and month), a sex other than M or F (blank ones, "Unspecified", are
// nothing), an area code that is not digits, a mark other than S or N, a group name too long.
// The observation keeps the pieces that fit (see encaixaObservacao). Control characters and
// line breaks become spaces (the observation keeps its line breaks).
// With novo false (an update) empty values stay empty instead of taking the defaults.
std::optional<QString> prepara(const Pessoa& in, const QDate& today, Preparada& out,
                               bool novo = true);

// The key that finds an existing person by name: the folded name, without case or outer spaces
// (control characters read as spaces, as a name is stored from a file).
QString chaveNome(const QString& nome);
// The key by e-mail: trimmed, lower case; empty when there is no e-mail.
QString chaveEmail(const QString& email);

}  // namespace permuto
