#pragma once
// A text file read a block at a time, line by line: the whole file is never in memory, only the
// block being read and the line being handed over.
//
// The encoding is found at the start: a byte-order mark (UTF-8, UTF-16 of either order), UTF-16
// without a mark (every other byte zero in the first block), otherwise 8-bit text whose lines
// are each read as UTF-8 when they are valid UTF-8 and as Windows-1252 when not, so a file that
// joins lines of both (cards put together from two address books) reads right everywhere.
//
// Bytes that are no text stop the reading with a reason (erro()): a NUL (outside UTF-16), or
// control characters making more than 1 in 100 characters of a block (a random or binary file
// has about 1 in 10). Tab, line ends, vertical tab, form feed and the old end-of-file mark
// (0x1A) are text.
#include <QByteArray>
#include <QIODevice>
#include <QLatin1String>
#include <QString>
#include <QStringDecoder>
#include <memory>

namespace permuto {

enum class Encoding { Utf8, Utf8Bom, Utf16, Windows1252 };
QString encodingName(Encoding e);

struct Linha {
    QString texto;         // without its line end
    QLatin1String fim;     // "\r\n", "\n", "\r", or empty for the last line without one
    int numero = 0;        // from 1
    bool cortada = false;  // longer than LeitorTexto::kMaxLinha: the rest was skipped
};

class LeitorTexto {
  public:
    static constexpr qsizetype kBloco = 1 << 20;
    // A line longer than this (bytes) is cut: more than any photo a card carries unfolded.
    static constexpr qsizetype kMaxLinha = 16 << 20;

    // Reads from in's current position; the device stays open and owned by the caller.
    explicit LeitorTexto(QIODevice& in);
    ~LeitorTexto();
    LeitorTexto(const LeitorTexto&) = delete;
    LeitorTexto& operator=(const LeitorTexto&) = delete;

    Encoding encoding() const { return encoding_; }
    // Why the bytes are not text (or could not be read), in Portuguese; empty while they are.
    const QString& erro() const { return erro_; }
    // Whether erro() says the bytes are no text (rather than that they could not be read).
    bool naoTexto() const { return naoTexto_; }
    // The next line; false at the end of the file or at an error.
    bool proxima(Linha& out);
    // Bytes of the file read so far (a block ahead of the lines handed over at most).
    qint64 lidos() const { return lidos_; }

  private:
    bool enche();  // one more block into buf_; false at the end or an error
    bool confere(const char* p, qsizetype n);      // 8-bit block
    bool confere(const char16_t* p, qsizetype n);  // UTF-16 block
    bool aceita(int semTexto);  // false, with the reason, for a block that is no text
    void decodifica(const char* p, qsizetype n, QString& out) const;

    QIODevice& in_;
    Encoding encoding_ = Encoding::Utf8;
    bool utf16_ = false;
    std::unique_ptr<QStringDecoder> utf16Decoder_;
    QByteArray buf_;  // 8-bit text (UTF-16 is turned into UTF-8 on arrival)
    qsizetype pos_ = 0;
    bool fimArquivo_ = false;
    bool pulando_ = false;  // skipping the rest of a line that was cut
    int numero_ = 0;
    qint64 lidos_ = 0;
    QString erro_;
    bool naoTexto_ = false;
};

}  // namespace permuto
