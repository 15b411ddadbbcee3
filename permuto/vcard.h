#pragma once
// vCard files (2.1, 3.0 and 4.0): reading into properties, the mapping of a card to a person, and
// writing a person as a card.
//
// The mapping of a card, in this order:
//   FN is the name (without FN: N as given, additional and family names; without N: ORG).
//   EMAIL: the preferred one (PREF or TYPE=pref), else the first, is the e-mail.
//   TEL: the first of type CELL is celular, the first of type FAX is fax, the others (voice,
//        home, work or no type) fill telefone1 then telefone2. An area code written before the
//        number as "(11) " or "+55 11 " becomes ddd when it is the first one met (or equal to
//        it). A number written as a URI ("tel:+55-21-2222-3333;ext=45") is read so; its
//        extension follows in the observation.
//   ADR: the preferred, else the first: extended address is complemento, street is split into
//        logradouro (a leading street type such as "R." or "Av."), rua and, after a last comma,
//        numero_casa; a street of several lines gives its further lines to the complement (or
//        to rua, after a comma, when they do not fit there); locality cidade, region estado,
//        postal code cep, country pais.
//   BDAY is dtnascimento (a birthday without its year is said apart, see prepara);
//   GENDER (or X-GENDER) M or F is sexo; CATEGORIES are the groups.
//   NOTE starts the observation; every further EMAIL, TEL and ADR, and ORG, TITLE, NICKNAME and
//   URL, follow in it, each as "LABEL: value", separated by "; ". What does not fit in the
//   observation's 50 characters is left out piece by piece and said (see encaixaObservacao).
//   X-TELMORA-<column> (our own files) gives that column exactly and wins over the above; in a
//   card of ours (it always carries X-TELMORA-DDD) a column we write only when it holds
//   something is empty when its line is missing, so nothing is added on the way back.
//   PHOTO (the preferred, else the first), given in base64 or as a "data:" URI, is the person's
//   photo (a photo given only as a link to elsewhere is not fetched).
//   Everything else (UID, REV, LOGO, other X- properties…) is not kept.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

#include "permuto/person.h"
#include "permuto/reader.h"

namespace permuto {

struct VProperty {
    QString group;  // "item1" of "item1.EMAIL", or empty
    QString name;   // upper case
    // (name, value) in order; names upper case; bare 2.1 types under "TYPE"; a list value
    // "a,b" gives one pair each.
    QList<std::pair<QString, QString>> params;
    QString param(const QString& name) const;  // the first value, or empty
    QString value;                             // decoded text (quoted-printable and base64 undone)
    QByteArray binary;                         // the bytes of a base64 value
    bool hasType(const QString& type) const;   // case-insensitive, also inside "a,b" lists
    bool preferred() const;
};

struct VCard {
    QList<VProperty> props;
    int line = 0;  // line of BEGIN:VCARD, from 1
    QString version;
    // Properties dropped because they were longer than kMaxPropriedade characters (a photo of
    // tens of megabytes), or came after the card passed kMaxCartao: their names.
    QStringList descartadas;
    const VProperty* first(const QString& name) const;
};
inline constexpr qsizetype kMaxPropriedade = 16 << 20;
inline constexpr qsizetype kMaxCartao = 64 << 20;

// Every card of a file, read a line at a time (each line UTF-8 or Windows-1252 on its own, see
// ContactsReader). Lines outside BEGIN/END are skipped; a card without END ends at the file's end.
// Quoted-printable soft breaks join lines, folded or not; a base64 value of vCard 2.1 may go on
// over lines that are not folded. take returns false to stop. The reader's reason when the file
// turned out not to be text, or empty.
QString forEachVCard(ContactsReader& in, const std::function<bool(VCard&&)>& take);
// The same over bytes in memory.
QList<VCard> readVCards(const QByteArray& bytes);
void forEachVCard(const QByteArray& bytes, const std::function<void(VCard&&)>& take);

// The components of a structured value (split at unescaped ";", each unescaped).
QStringList components(const QString& value);
// A list value (split at unescaped ",", each unescaped).
QStringList listItems(const QString& value);

// The bytes of a PHOTO property: its base64 value, or a "data:" URI (base64 or percent
// encoded); empty for a link or anything else.
QByteArray photoBytes(const VProperty& photo);

// The person a card holds (the mapping above).
Pessoa mapVCard(const VCard& card);

// Splits a street line "R. DAS FLORES, 123" into logradouro, rua and numero_casa.
void splitStreet(const QString& street, QString& logradouro, QString& rua, QString& numero);
// The same for a street of several lines: the first is split; the others go to complemento
// when it is empty and they fit there (10 characters), else to rua after a comma when they fit
// there (60), else to complemento (too long then: left out when the person is stored).
void splitStreetLines(const QString& street, QString& logradouro, QString& rua, QString& numero,
                      QString& complemento);

// A telephone written with its area code, "(11) 3456-7890" or "+55 11 3456-7890", split in the
// two; without one, ddd is empty and number the whole (trimmed) text.
struct Phone {
    QString ddd, number;
};
Phone splitPhone(const QString& value);
// A telephone as a card or a file gives it, "tel:" URIs included: the number without the URI's
// parameters, and its extension ("ext=45"), if any.
QString phoneText(const QString& value, QString* extension = nullptr);

enum class VCardVersion { V30, V40 };
// The card of a person: FN, N, standard properties, and X-TELMORA-<column> for what the
// standard ones cannot carry exactly, folded at 75 octets, CR LF line ends. photoJpeg, when not
// empty, is written as PHOTO.
QByteArray writeVCard(const Pessoa& p, VCardVersion version, const QByteArray& photoJpeg = {});

}  // namespace permuto
