#pragma once
// The extractor: finds the e-mail addresses, or the link targets, of one part of a file.
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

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

    qsizetype Total_emails() const { return emails_.size(); }
    qsizetype Total_Links() const { return links_.size(); }
    // i from 1.
    QString Resultado_emails(qsizetype i) const { return QString::fromLatin1(emails_[i - 1]); }
    QString Resultado_links(qsizetype i) const { return links_[i - 1]; }
    // The addresses as ASCII bytes (they hold nothing else).
    const QList<QByteArray>& emails() const { return emails_; }
    const QStringList& links() const { return links_; }

    qsizetype Pos_Arroba = 0;  // where the address search goes on (0-based)

  private:
    QList<QByteArray> emails_;
    QSet<QByteArray> seen_;
    QStringList links_;
};

// Puts the addresses in order: by the address itself, or by its domain (the text after the first
// "@"), exactly as the exchange sort of earlier versions did.
void orderAddresses(QList<QByteArray>& list, int classificar);
void orderAddresses(QStringList& list, int classificar);

// The link filter: no "#", and none of the refused file endings.
bool linkAccepted(QStringView link);

}  // namespace vintrop
