#pragma once
// Permuto's work on a registry database: exporting people to vCard or CSV, and importing people
// from a file with a preview, a choice for duplicates and chunked transactions.
#include <QDate>
#include <QIODevice>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "db/chunked.h"
#include "db/engine.h"
#include "permuto/source.h"

namespace permuto {

enum class Formato { Csv, CsvWebmail, VCard30, VCard40 };
QString formatoNome(Formato f);
// The format a file name asks for: ".vcf" (or ".vcard") vCard 3.0, which every address book
// reads; anything else our CSV.
Formato formatoDoArquivo(const QString& path);

struct OpcoesExportacao {
    Formato formato = Formato::Csv;
    int grupo = 0;  // 0: every person; otherwise the people of this group
    // The bytes of a person's first photo (JPEG), empty for none; unset: no photos.
    std::function<QByteArray(qint64 numero)> foto;
};

struct ResultadoExportacao {
    qint64 pessoas = 0;
    bool cancelado = false;
};

// The numbers of the people (everybody, or those inGroup restricts to: " and …"), in order; the
// export writes them and the import knows who is there by them.
std::vector<qint64> exportNumbers(db::Database& db, const QString& inGroup);

// The free-field labels of the database (12 texts).
QStringList rotulos(db::Database& db);

// Writes the people in the order of their numbers. Throws db::Error.
ResultadoExportacao exporta(db::Database& db, const OpcoesExportacao& opcoes, QIODevice& out,
                            db::WorkObserver* observer = nullptr);
// The same into a file, written beside it and put in its place only when complete: a cancel or
// an error leaves no file (and an older one of that name as it was). Throws db::Error.
ResultadoExportacao exportaArquivo(db::Database& db, const OpcoesExportacao& opcoes,
                                   const QString& path, db::WorkObserver* observer = nullptr);

enum class Duplicados { Pular, Atualizar, Incluir };

struct Recusa {
    int linha = 0;
    QString motivo;
    QString texto() const;  // "linha 12: nome em branco"
};

// What a row stored without some of what the file gives says, as a Recusa's text says it:
// "linha 12: ficou de fora: CEP: 27613-3502; Tel: (11) 3456-7890".
QString motivoSobra(const QString& deixado);

struct Previa {
    qint64 lidos = 0;  // people (cards, rows) read in the file
    qint64 novos = 0;
    qint64 existentes = 0;  // same e-mail or same folded name as a person (or an earlier row)
    qint64 recusados = 0;
    QList<Recusa> recusas;
    // Rows that will be stored with something left out, and what (the first 1,000).
    qint64 comSobra = 0;
    QList<Recusa> sobras;
    qint64 fotos = 0;  // rows to be stored that carry a photo
    // The first rows as they will be stored, with their lines (refused ones left out).
    QList<std::pair<int, Preparada>> primeiras;
    // The CSV columns no field takes (kIgnorar), with how many rows hold something there.
    QList<std::pair<QString, qint64>> semCampo;
    // The file could not be read to its end: why (naoTexto: its bytes are no text); nothing of
    // it is to be imported then.
    QString erro;
    bool naoTexto = false;
    bool cancelada = false;
};

struct ResultadoImportacao {
    qint64 incluidos = 0, atualizados = 0, pulados = 0, recusados = 0;
    qint64 lidos = 0;  // rows whose chunk was committed
    bool cancelado = false;
    QList<Recusa> recusas;
    qint64 comSobra = 0;  // stored with something left out (see Previa)
    // Also: photos that could not be stored, with the reason.
    QList<Recusa> sobras;
    qint64 fotos = 0;  // photo files written
    // Why the import did not start (the file is no text: naoTexto, nothing written) or stopped
    // (the file could not be read on: the chunks before stay); empty otherwise.
    QString erro;
    bool naoTexto = false;
    QString mensagem() const;  // the closing message
};

struct OpcoesImportacao {
    Duplicados duplicados = Duplicados::Pular;
    QDate hoje;                    // the registration date of a new person without one
    bool repetirMatricula = true;  // false: a registration number already used is left out
    qint64 bloco = db::kDefaultChunk;
    int primeiras = 20;  // rows kept for the preview
    // A card's photo becomes a photo file of the person in the images folder of the database,
    // as the person screen keeps them: photo 1 of a new person; for an updated person the next
    // free photo number, unless one of the person's photos already holds the same bytes. The
    // bytes are stored as the card gives them (JPEG, PNG, GIF or BMP, checked readable), once
    // the person's chunk is committed.
    bool fotos = true;
};

// The images folder of a database (a file, named with its folder or not, or a server
// database), where the person screen keeps the photos.
QString pastaFotos(const QString& databasePath);
// The first photo of a person in that folder as JPEG bytes for a card: the file's own bytes when
// it is a JPEG, otherwise the picture converted; empty for none or an unreadable one.
QByteArray primeiraFotoJpeg(const QString& imagesFolder, qint64 numero);

// The people already stored, as the duplicates check finds them (e-mail, folded name,
// registration number) and the groups by name: read once (some seconds on a million people) and
// shared by the previews of one file, whatever the choice for duplicates or the mapping. The
// keys are kept as 64-bit hashes with the person's number (12 bytes a key, a few tens of
// megabytes for a million people).
class Existentes {
  public:
    // Reports progress a block of 50,000 people at a time; a cancel stops the reading, and the
    // result (cancelado()) is then not to be used. Throws db::Error.
    explicit Existentes(db::Database& db, db::WorkObserver* observer = nullptr);
    qint64 pessoas() const;  // how many people were read
    bool cancelado() const { return cancelado_; }
    struct Dados;
    const Dados& dados() const { return *d_; }

  private:
    std::shared_ptr<const Dados> d_;
    bool cancelado_ = false;
};

// What an import would do, without writing anything, a block of the file at a time: over the
// stored people read once before, or read now. The observer hears the bytes of the file read
// (done of the file's size) and may cancel (Previa::cancelada).
Previa previa(const Existentes& existentes, const Fonte& fonte, const OpcoesImportacao& opcoes,
              db::WorkObserver* observer = nullptr);
Previa previa(db::Database& db, const Fonte& fonte, const OpcoesImportacao& opcoes);
// The same over rows already in memory.
Previa previa(const Existentes& existentes, const QList<Registro>& registros,
              const OpcoesImportacao& opcoes);
Previa previa(db::Database& db, const QList<Registro>& registros, const OpcoesImportacao& opcoes);

// Imports a block of the file at a time, in chunks of opcoes.bloco rows, each chunk one
// transaction: a cancel (between chunks) or a kill leaves every chunk fully in or fully out. The
// whole file is checked first: a file whose bytes are no text writes nothing (erro). An engine
// error rolls back its chunk and is thrown after the result so far was stored in *sofar (when
// given). The observer hears the rows committed of the rows the file holds.
ResultadoImportacao importa(db::Database& db, const Fonte& fonte, const OpcoesImportacao& opcoes,
                            db::WorkObserver* observer = nullptr,
                            ResultadoImportacao* sofar = nullptr);
// The same from rows already in memory.
ResultadoImportacao importa(db::Database& db, const QList<Registro>& registros,
                            const OpcoesImportacao& opcoes, db::WorkObserver* observer = nullptr,
                            ResultadoImportacao* sofar = nullptr);

}  // namespace permuto
