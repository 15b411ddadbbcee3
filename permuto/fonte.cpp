/*
 * Turns the bytes of a contacts file into a Fonte: Pessoa records, each with the file line it came
 * from. leFonte looks for a vCard marker in the first megabyte and, if found, maps each card.
 * Otherwise it reads CSV, decides whether the first record is a header, and builds mapa, one
 * target per column, from a remembered mapping, from header names and aliases, or from content
 * when there is no header. aplicaMapa rebuilds registros from csv and mapa, clearing it first, so
 * it can run again after mapa changes. Group lists in a cell use ";" with backslash escapes.
 */
#include "permuto/fonte.h"

#include <QCryptographicHash>
#include <QHash>

#include "ground/settings/settings.h"
#include "ground/text_rules/text_rules.h"
#include "permuto/vcard.h"

namespace permuto {

namespace {

// The comparison key for header names: trimmed, passed through text_rules::Remove_Acentos,
// lower-cased, with inner whitespace collapsed, so "Full  Name " and "full name" give the same
// key.
QString norm(const QString& s) {
    return text_rules::Remove_Acentos(s.trimmed()).toLower().simplified();
}

// Header names of other programs and of people typing a header by hand.
const QHash<QString, int>& aliases() {
    // Built once, on the first call. The column names go in first and insert replaces existing
    // keys, so an alias with the same key as a column name wins.
    static const QHash<QString, int> a = [] {
        QHash<QString, int> h;
        auto add = [&](int alvo, std::initializer_list<const char*> names) {
            for (const char* n : names) h.insert(norm(QString::fromUtf8(n)), alvo);
        };
        for (int c = 0; c < kCampoCount; ++c) h.insert(columnName(c), c);
        add(cNome, {"name", "full name", "nome completo", "display name", "nome de exibição"});
        add(kPrimeiroNome, {"first name", "given name", "primeiro nome", "prenome"});
        add(kSobrenome, {"last name", "family name", "surname", "sobrenome", "último nome"});
        add(cEmail, {"e-mail", "e-mail address", "email address", "e-mail 1 - value",
                     "primary email", "correio eletrônico", "endereço de e-mail"});
        add(cTelefone1, {"telefone", "phone", "home phone", "phone 1 - value", "primary phone",
                         "telefone residencial", "fone"});
        add(cTelefone2, {"business phone", "phone 2 - value", "other phone", "telefone comercial",
                         "telefone 2"});
        add(cCelular,
            {"mobile phone", "mobile", "cell phone", "phone 3 - value", "telefone celular"});
        add(cFax, {"home fax", "business fax", "phone 4 - value"});
        add(kEndereco,
            {"home street", "address 1 - street", "street", "endereço", "street address"});
        add(cComplemento, {"address 1 - extended address", "home street 2"});
        add(cCidade, {"home city", "address 1 - city", "city", "municipio", "município"});
        add(cEstado, {"uf", "home state", "address 1 - region", "state", "region"});
        add(cCep, {"home postal code", "address 1 - postal code", "postal code", "zip", "zip code",
                   "código postal"});
        add(cPais, {"home country", "address 1 - country", "country", "country/region", "país"});
        add(cObservacao, {"notes", "note", "obs", "observação", "observações", "notas"});
        add(cDtNascimento, {"birthday", "nascimento", "data de nascimento", "aniversário"});
        add(cDtCadastro, {"cadastro", "data de cadastro"});
        add(cDtAdesao, {"adesão", "data de adesão"});
        add(cSexo, {"gender", "gênero"});
        add(cMatricula, {"matrícula"});
        add(cNumeroCasa, {"número"});
        add(kGrupos, {"grupos", "group membership", "categories", "categorias", "grupo"});
        return h;
    }();
    return a;
}

}  // namespace

// A target's display name: kIgnorar, a field by its column name, or one of the four extra targets;
// any other value gives an empty string.
QString alvoNome(int alvo) {
    if (alvo == kIgnorar) return QStringLiteral("(ignorar)");
    if (alvo >= 0 && alvo < kCampoCount) return columnName(alvo);
    switch (alvo) {
        case kGrupos:
            return QStringLiteral("grupos");
        case kEndereco:
            return QStringLiteral("endereço (rua e número)");
        case kPrimeiroNome:
            return QStringLiteral("primeiro nome");
        case kSobrenome:
            return QStringLiteral("sobrenome");
    }
    return {};
}

// kIgnorar comes first, then every value from 0 up to kAlvoCount - 1.
QList<int> alvos() {
    QList<int> out{kIgnorar};
    for (int a = 0; a < kAlvoCount; ++a) out << a;
    return out;
}

// The export header: every field by its column name, then "grupos". Each of the 12 free fields
// takes the database's label when that label is non-blank and is not already in the header
// (ignoring case) or an alias, so reading the header back does not send the column to another
// target. A label that fails this check, including one used earlier, leaves the default name.
QStringList cabecalhoProprio(const QStringList& labels) {
    QStringList h;
    for (int c = 0; c < kCampoCount; ++c) h << columnName(c);
    for (int i = 0; i < 12; ++i) {
        const QString label = labels.value(i).trimmed();
        if (label.isEmpty() || h.contains(label, Qt::CaseInsensitive) ||
            aliases().contains(norm(label)))
            continue;
        h[cCampo1 + i] = label;
    }
    h << QStringLiteral("grupos");
    return h;
}

QStringList cabecalhoWebmail() {
    return QStringList{
        QStringLiteral("Name"),
        QStringLiteral("Given Name"),
        QStringLiteral("Family Name"),
        QStringLiteral("Birthday"),
        QStringLiteral("Gender"),
        QStringLiteral("Notes"),
        QStringLiteral("Group Membership"),
        QStringLiteral("E-mail 1 - Type"),
        QStringLiteral("E-mail 1 - Value"),
        QStringLiteral("Phone 1 - Type"),
        QStringLiteral("Phone 1 - Value"),
        QStringLiteral("Phone 2 - Type"),
        QStringLiteral("Phone 2 - Value"),
        QStringLiteral("Phone 3 - Type"),
        QStringLiteral("Phone 3 - Value"),
        QStringLiteral("Phone 4 - Type"),
        QStringLiteral("Phone 4 - Value"),
        QStringLiteral("Address 1 - Type"),
        QStringLiteral("Address 1 - Street"),
        QStringLiteral("Address 1 - Extended Address"),
        QStringLiteral("Address 1 - City"),
        QStringLiteral("Address 1 - Region"),
        QStringLiteral("Address 1 - Postal Code"),
        QStringLiteral("Address 1 - Country"),
    };
}

// A header of kCampoCount + 1 cells ending in grupos, whose fixed columns before cCampo1 carry our
// names, maps one to one. Otherwise each cell goes to its alias, else to a free field whose
// non-blank label matches after norm (the last one, if several match), else to kIgnorar.
QList<int> mapaPorCabecalho(const QStringList& header, const QStringList& labels) {
    QList<int> mapa;
    // Our own layout: the fixed columns by name at their places, the free fields by place
    // whatever the labels of the database that wrote it.
    if (header.size() == kCampoCount + 1 && norm(header.last()) == u"grupos") {
        bool own = true;
        for (int c = 0; c < cCampo1 && own; ++c) own = norm(header[c]) == columnName(c);
        if (own) {
            for (int c = 0; c < kCampoCount; ++c) mapa << c;
            mapa << kGrupos;
            return mapa;
        }
    }
    for (const QString& cell : header) {
        const QString n = norm(cell);
        int alvo = aliases().value(n, kIgnorar);
        if (alvo == kIgnorar)
            for (int i = 0; i < 12; ++i)
                if (!labels.value(i).trimmed().isEmpty() && norm(labels[i]) == n)
                    alvo = cCampo1 + i;
        mapa << alvo;
    }
    return mapa;
}

// The first record counts as a header when at least one of its cells maps to a target.
bool pareceCabecalho(const QStringList& first, const QStringList& labels) {
    for (int a : mapaPorCabecalho(first, labels))
        if (a != kIgnorar) return true;
    return false;
}

// Without a header, the width is that of the widest sample record. The first column in which more
// than half the records contain "@" becomes the e-mail, the first other column becomes the name,
// and every other column is ignored. E.g. the rows "Ana,ana@x" and "Bia,bia@y" give 2 hits of 2 in
// column 1, so the columns map to name and e-mail.
QList<int> mapaSemCabecalho(const QList<CsvRecord>& sample) {
    qsizetype width = 0;
    for (const CsvRecord& r : sample) width = std::max(width, r.cells.size());
    QList<int> mapa(width, kIgnorar);
    if (width == 0) return mapa;
    int emailColumn = -1;
    for (qsizetype c = 0; c < width && emailColumn < 0; ++c) {
        int hits = 0;
        for (const CsvRecord& r : sample)
            if (r.cells.value(c).contains(u'@')) ++hits;
        if (hits * 2 > sample.size()) emailColumn = int(c);
    }
    if (emailColumn >= 0) mapa[emailColumn] = cEmail;
    for (qsizetype c = 0; c < width; ++c)
        if (c != emailColumn) {
            mapa[c] = cNome;
            break;
        }
    return mapa;
}

namespace {
// The key is "mapa_" followed by the first 16 hex digits of SHA-1 over the normalized names,
// joined by a unit separator. Headers that differ only in case, accents or spacing therefore share
// one remembered mapping.
QString mapaKey(const QStringList& header) {
    QStringList n;
    for (const QString& h : header) n << norm(h);
    return QStringLiteral("mapa_") +
           QString::fromLatin1(
               QCryptographicHash::hash(n.join(u'\x1f').toUtf8(), QCryptographicHash::Sha1)
                   .toHex()
                   .left(16));
}
const QLatin1String kApp("permuto");
}  // namespace

// A part that is not a number, a target out of range, or a count different from the header
// discards the whole stored mapping. The empty result sends the caller back to the header names.
QList<int> mapaLembrado(const QStringList& header) {
    const QString text = settings::readText(mapaKey(header), QString(), kApp);
    if (text.isEmpty()) return {};
    QList<int> mapa;
    for (const QString& part : text.split(u',')) {
        bool ok = false;
        const int a = part.toInt(&ok);
        if (!ok || a < kIgnorar || a >= kAlvoCount) return {};
        mapa << a;
    }
    if (mapa.size() != header.size()) return {};
    return mapa;
}

void lembraMapa(const QStringList& header, const QList<int>& mapa) {
    QStringList parts;
    for (int a : mapa) parts << QString::number(a);
    settings::writeText(mapaKey(header), parts.join(u','), kApp);
}

// Groups are separated by ";", and a ";" or backslash inside a name is escaped with a backslash,
// which splitGroups undoes.
void appendGroup(QString& cell, QStringView name) {
    if (!cell.isEmpty()) cell += u';';
    for (const QChar c : name) {
        if (c == u';' || c == u'\\') cell += u'\\';
        cell += c;
    }
}

// Empty names are skipped, so no empty entry appears between separators.
QString joinGroups(const QStringList& groups) {
    QString cell;
    for (const QString& g : groups) {
        if (g.isEmpty()) continue;
        appendGroup(cell, g);
    }
    return cell;
}

QStringList splitGroups(const QString& cell) {
    // A cell containing " ::: " is split on that alone, with no unescaping. Otherwise ";"
    // separates, and a backslash escapes only ";" or itself; any other backslash stays as written.
    // E.g. a\;b;c gives "a;b" and "c".
    if (cell.contains(QLatin1String(" ::: "))) return cell.split(QLatin1String(" ::: "));
    QStringList out;
    QString cur;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell[i];
        if (c == u'\\' && i + 1 < cell.size() && (cell[i + 1] == u';' || cell[i + 1] == u'\\')) {
            cur += cell[++i];
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// Only columns inside both mapa and cells count, and blank cells are skipped. For a plain field
// the first non-blank column wins, while notes accumulate joined by "; ". First and last names
// build the name only when no column gave one. An address column is split into logradouro, street
// and number only while cRua is empty, and it fills only the fields that are still empty.
Pessoa mapCsv(const QStringList& cells, const QList<int>& mapa) {
    Pessoa p;
    QString given, family, street;
    // When some column maps to the DDD field, phone numbers are left as written.
    bool dddMapped = false;
    for (qsizetype i = 0; i < mapa.size(); ++i)
        if (mapa[i] == cDdd) dddMapped = true;
    for (qsizetype i = 0; i < mapa.size() && i < cells.size(); ++i) {
        const int a = mapa[i];
        const QString v = cells[i].trimmed();
        if (a == kIgnorar || v.isEmpty()) continue;
        if (a == kGrupos) {
            for (const QString& g : splitGroups(v)) {
                const QString name = g.trimmed();
                // Groups of the address book itself ("* myContacts") are no groups of ours.
                if (!name.isEmpty() && !name.startsWith(QLatin1String("* "))) p.grupos << name;
            }
        } else if (a == kPrimeiroNome) {
            given = v;
        } else if (a == kSobrenome) {
            family = v;
        } else if (a == kEndereco) {
            street = v;
        } else if (a == cObservacao) {
            p.observacoes << v;
            p[a] = p.observacoes.join(QStringLiteral("; "));
        } else if (a >= 0 && a < kCampoCount && p[a].isEmpty()) {
            p[a] = v;
        }
    }
    if (p[cNome].isEmpty()) p[cNome] = (given + u' ' + family).trimmed();
    if (!street.isEmpty() && p[cRua].isEmpty()) {
        QString logr, rua, num;
        splitStreet(street, logr, rua, num);
        if (p[cLogradouro].isEmpty()) p[cLogradouro] = logr;
        if (p[cNumeroCasa].isEmpty()) p[cNumeroCasa] = num;
        p[cRua] = rua;
    }
    if (!dddMapped) {
        // Numbers written with their area code, as address books do.
        for (int c : {int(cTelefone1), int(cTelefone2), int(cCelular), int(cFax)}) {
            if (p[c].isEmpty()) continue;
            const Phone ph = splitPhone(p[c]);
            if (ph.ddd.isEmpty()) continue;
            if (p[cDdd].isEmpty()) p[cDdd] = ph.ddd;
            if (ph.ddd == p[cDdd]) p[c] = ph.number;
        }
    }
    return p;
}

void Fonte::aplicaMapa() {
    registros.clear();
    registros.reserve(csv.records.size());
    // When the first record is the header it is skipped; each Registro keeps the file line of its
    // record.
    for (qsizetype i = cabecalho ? 1 : 0; i < csv.records.size(); ++i)
        registros << Registro{mapCsv(csv.records[i].cells, mapa), csv.records[i].line};
}

Fonte leFonte(const QByteArray& bytes, const QStringList& labels, bool lembrar) {
    Fonte f;
    // Only the first megabyte is searched, first as written and then upper-cased so that
    // "begin:vcard" is found too. A file whose marker comes later is read as CSV.
    const qsizetype begin = bytes.left(1 << 20).indexOf("BEGIN:VCARD");
    const bool vcard = begin >= 0 || bytes.left(1 << 20).toUpper().contains("BEGIN:VCARD");
    if (vcard) {
        f.tipo = Fonte::Tipo::VCard;
        QStringList versions;
        qsizetype cards = 0;
        // Each card adds one record. The distinct non-empty versions, in order of appearance, go
        // into the description, or "?" when there are none.
        forEachVCard(bytes, [&](VCard&& c) {
            ++cards;
            f.registros << Registro{mapVCard(c), c.line};
            if (!c.version.isEmpty() && !versions.contains(c.version)) versions << c.version;
        });
        f.descricao = QStringLiteral("vCard %1, %2 cartões")
                          .arg(versions.isEmpty() ? QStringLiteral("?") : versions.join(u'/'))
                          .arg(cards);
        return f;
    }
    f.tipo = Fonte::Tipo::Csv;
    f.csv = readCsv(bytes);
    const QString sep = f.csv.delimiter == u'\t' ? QStringLiteral("tabulação")
                                                 : QStringLiteral("\"%1\"").arg(f.csv.delimiter);
    f.descricao = QStringLiteral("CSV, %1, separador %2").arg(encodingName(f.csv.encoding), sep);
    if (!f.csv.records.isEmpty()) {
        const QStringList& first = f.csv.records.first().cells;
        // With a header, a remembered mapping comes first when lembrar is set, and header names
        // are used if none is stored. Without a header, the first 50 records guess the mapping.
        f.cabecalho = pareceCabecalho(first, labels);
        if (f.cabecalho) {
            f.mapa = lembrar ? mapaLembrado(first) : QList<int>{};
            if (f.mapa.isEmpty()) f.mapa = mapaPorCabecalho(first, labels);
        } else {
            f.mapa = mapaSemCabecalho(f.csv.records.mid(0, 50));
        }
    }
    // Runs even when there are no records, leaving registros empty.
    f.aplicaMapa();
    return f;
}

}  // namespace permuto
