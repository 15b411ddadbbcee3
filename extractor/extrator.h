#pragma once
// The extractor: finds the e-mail addresses, or the link targets, of one part of a file.
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "extractor/text_codec.h"

namespace vintrop {

// Order of results.
enum Classificar { NaoClassificar = 0, PorNome = 1, PorDominio = 2 };

class Extrator {
  public:
    // The text to search, in the encoding of the file it came from.
    QByteArray string_Inicial;
    TextEncoding encoding = TextEncoding::Utf8;
    // Called now and then during a search so that a window can keep itself painted.
    std::function<void()> pulse;

    // Addresses, lower-cased, each once, in the order asked for.
    void Extrair_Emails(int classificar);
    // Link targets of href, src, window.location and http-equiv attributes, as written.
    void Extrair_Links();

    qsizetype Total_emails() const { return qsizetype(spans_.size()); }
    qsizetype Total_Links() const { return links_.size(); }
    // i from 1.
    QString Resultado_emails(qsizetype i) const { return QString::fromLatin1(email(i - 1)); }
    QString Resultado_links(qsizetype i) const { return links_[i - 1]; }
    // The i-th address (from 0) as ASCII bytes (they hold nothing else); valid until the next
    // search.
    QByteArrayView email(qsizetype i) const {
        return QByteArrayView(arena_.get() + spans_[i].offset, spans_[i].length);
    }
    const QStringList& links() const { return links_; }

    qsizetype Pos_Arroba = 0;  // where the address search goes on (0-based)

  private:
    struct Span {
        std::uint32_t offset;
        std::uint32_t length;
    };
    // Keeps `candidate`, lower-cased, unless it is held already.
    void keep(const char* candidate, qsizetype length);
    void growTable();

    // The addresses found, each once: their bytes one after the other, and where each lies.
    std::unique_ptr<char[]> arena_;
    std::size_t arenaUsed_ = 0;
    std::size_t arenaSize_ = 0;
    std::vector<Span> spans_;
    // Which addresses are held: open addressing on the bytes; a slot holds the index of an
    // address + 1 (0: free) and part of its hash. Kept from part to part, so it grows only
    // while the largest part so far has more addresses than it can take.
    std::vector<std::uint64_t> table_;
    std::uint64_t mask_ = 0;
    QStringList links_;
};

// Puts the addresses in order: by the address itself, or by its domain (the text after the first
// "@"), exactly as the exchange sort of earlier versions did.
void orderAddresses(QList<QByteArray>& list, int classificar);
void orderAddresses(QStringList& list, int classificar);

// The link filter: no "#", and none of the refused file endings.
bool linkAccepted(QStringView link);

}  // namespace vintrop
