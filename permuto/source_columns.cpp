/*
 * Turns a file's column headers into targets: kIgnorar or a number from 0 up to kAlvoCount, the
 * first kCampoCount of which are the program's own fields. mapaPorCabecalho first recognizes the
 * program's own layout by size and names. Otherwise it tries each header against the field names,
 * then the database's free-field labels, then a fixed alias table and a pattern for numbered
 * columns; mapaSemCabecalho guesses a map for files without a header. mapeamento then adds
 * per-column extras for reading a row: the label column paired with a numbered value, the label of
 * an observation piece, and which secondary address a column belongs to. Maps can be kept in
 * settings under a hash of the normalized header, and group cells are joined and split with
 * backslash escapes.
 */
#include "permuto/source_columns.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include "ground/settings/settings.h"
#include "ground/text_rules/text_rules.h"
#include "permuto/source.h"
#include "permuto/vcard.h"

namespace permuto {

namespace {

// Comparison key used on both sides of every header lookup: the trimmed text goes through
// text_rules::Remove_Acentos, then is lowered and has inner whitespace runs collapsed to one
// space, so "  Nome   Completo " and "nome completo" give the same key.
QString norm(const QString& s) {
    return text_rules::Remove_Acentos(s.trimmed()).toLower().simplified();
}

// A default-constructed Alias ({}) has target kIgnorar, which is how the lookups below say a
// header was not recognized.
struct Alias {
    int alvo = kIgnorar;
    QString rotulo;  // for kObsRotulada: how the observation names the piece
};

// Header names of other programs (Google Contacts, Outlook, Thunderbird, in English and
// Portuguese) and of people typing a header by hand.
const QHash<QString, Alias>& aliases() {
    // Built once, on the first call. The keys are stored already normalized, so callers must pass
    // norm'ed text. QHash::insert replaces, so if a name appeared twice, its later add would win.
    static const QHash<QString, Alias> a = [] {
        QHash<QString, Alias> h;
        // Registers every name of the list under its normalized form, all with the same target and
        // label.
        auto add = [&](int alvo, std::initializer_list<const char*> names,
                       const char* rotulo = "") {
            for (const char* n : names)
                h.insert(norm(QString::fromUtf8(n)), Alias{alvo, QString::fromUtf8(rotulo)});
        };
        add(cNome, {"name", "full name", "nome completo", "display name", "nome de exibição",
                    "nome para exibição"});
        add(kPrimeiroNome, {"first name", "given name", "primeiro nome", "prenome"});
        add(kNomeDoMeio, {"middle name", "additional name", "segundo nome", "nome do meio"});
        add(kSobrenome, {"last name", "family name", "surname", "sobrenome", "último nome"});
        add(kPrefixoNome, {"name prefix", "title", "prefixo", "tratamento"});
        add(kSufixoNome, {"name suffix", "suffix", "sufixo"});
        add(cEmail,
            {"e-mail", "email", "e-mail address", "email address", "primary email",
             "correio eletrônico", "endereço de e-mail", "endereço de email", "e-mail principal"});
        add(kEmailOutro, {"e-mail 2 address", "e-mail 3 address", "secondary email",
                          "e-mail secundário", "endereço de e-mail 2", "endereço de email 2",
                          "endereço de e-mail 3", "endereço de email 3", "outro e-mail"});
        // These headers are recognized, so a file carrying them still counts as having a header,
        // but they get a target that alvoNome describes as repeating other columns.
        add(kRepetida,
            {"e-mail type", "e-mail 2 type", "e-mail 3 type", "e-mail display name",
             "e-mail 2 display name", "e-mail 3 display name", "file as", "screen name"});
        add(cTelefone1, {"telefone", "phone", "home phone", "primary phone", "telefone residencial",
                         "fone", "telefone 1", "phone number", "número de telefone"});
        add(cTelefone2, {"business phone", "work phone", "other phone", "telefone comercial",
                         "telefone 2", "company main phone", "home phone 2", "business phone 2",
                         "telefone do trabalho", "outro telefone"});
        add(cCelular, {"mobile phone", "mobile", "cell phone", "mobile number", "telefone celular",
                       "cell", "telemóvel"});
        add(cFax, {"home fax", "business fax", "fax number", "other fax", "fax comercial",
                   "fax residencial"});
        add(kTelefoneOutro,
            {"pager", "pager number", "car phone", "callback", "isdn", "radio phone",
             "tty/tdd phone", "telex", "assistant's phone", "bip", "mobile phone 2"});
        add(kEndereco, {"home street", "street", "endereço", "street address", "home address",
                        "rua residencial", "endereço residencial"});
        add(cComplemento, {"home street 2", "home street 3", "home address 2"});
        add(cCidade, {"home city", "city", "municipio", "município", "cidade residencial"});
        add(cEstado, {"uf", "home state", "state", "region", "estado residencial"});
        add(cCep, {"home postal code", "postal code", "zip", "zip code", "home zipcode",
                   "código postal", "cep residencial"});
        add(cPais, {"home country", "home country/region", "country", "country/region", "país",
                    "país/região residencial", "país residencial"});
        add(cBairro, {"neighborhood", "neighbourhood"});
        // For kObsRotulada the third argument becomes Alias::rotulo, which mapeamento copies into
        // Mapeamento::rotulo for that column.
        add(kObsRotulada, {"home address po box", "po box", "caixa postal"}, "Caixa postal");
        // Every part of a non-home address shares one target. mapeamento later tells the separate
        // addresses apart by the first word of the header.
        add(kEnderecoOutro, {"business street",
                             "business street 2",
                             "business street 3",
                             "business city",
                             "business state",
                             "business postal code",
                             "business country/region",
                             "business country",
                             "business address po box",
                             "other street",
                             "other street 2",
                             "other street 3",
                             "other city",
                             "other state",
                             "other postal code",
                             "other country/region",
                             "other country",
                             "other address po box",
                             "work address",
                             "work address 2",
                             "work city",
                             "work state",
                             "work zipcode",
                             "work country",
                             "rua comercial",
                             "cidade comercial",
                             "estado comercial",
                             "cep comercial",
                             "país/região comercial"});
        add(cObservacao,
            {"notes", "note", "obs", "observação", "observações", "notas", "anotações"});
        add(kObsRotulada,
            {"company", "organization", "organization name", "empresa", "organização"}, "Org");
        add(kObsRotulada, {"job title", "organization title", "cargo"}, "Cargo");
        add(kObsRotulada, {"department", "organization department", "departamento"},
            "Departamento");
        add(kObsRotulada,
            {"web page", "web page 1", "web page 2", "website", "home page", "personal web page",
             "site", "página da web"},
            "Site");
        add(kObsRotulada, {"nickname", "apelido"}, "Apelido");
        add(kObsRotulada, {"spouse", "cônjuge"}, "Cônjuge");
        add(kObsRotulada, {"children", "filhos"}, "Filhos");
        add(kObsRotulada, {"anniversary"}, "Aniversário de casamento");
        add(kObsRotulada, {"profession"}, "Profissão");
        add(cDtNascimento, {"birthday", "nascimento", "data de nascimento", "aniversário",
                            "birth date", "birthdate", "date of birth"});
        add(kAnoNascimento, {"birth year", "ano de nascimento"});
        add(kMesNascimento, {"birth month", "mês de nascimento"});
        add(kDiaNascimento, {"birth day", "dia de nascimento"});
        add(cDtCadastro, {"cadastro", "data de cadastro"});
        add(cDtAdesao, {"adesão", "data de adesão"});
        add(cSexo, {"gender", "gênero"});
        add(cMatricula, {"matrícula"});
        add(cNumeroCasa, {"número", "house number"});
        add(kGrupos, {"grupos", "categories", "categorias", "grupo"});
        add(kGruposLista, {"group membership", "labels", "marcadores", "etiquetas"});
        return h;
    }();
    return a;
}

// Google's numbered columns: "Phone 1 - Value", "Address 2 - City", "E-mail 1 - Label"…
const QRegularExpression& numbered() {
    // Matched against normalized headers. Group 1 is the kind, 2 the number and 3 the part. For
    // example, "custom field 1 - value" gives kind "custom field" (the greedy group backtracks to
    // the last " <digits> - "), number "1" and part "value".
    static const QRegularExpression re(QStringLiteral("^(.+) (\\d+) - (.+)$"));
    return re;
}

// n must already be normalized. The label/type test comes first, so "address 1 - type" becomes
// kRotuloPar rather than an address part. Only number 1 of an e-mail or address fills the main
// fields: "e-mail 2 - value" becomes kEmailOutro and "address 2 - city" becomes kEnderecoOutro.
// Every "phone N - value" becomes kTelefone whatever N is, and anything unlisted falls to {}
// (kIgnorar).
Alias numberedAlias(const QString& n) {
    const auto m = numbered().match(n);
    if (!m.hasMatch()) return {};
    const QString kind = m.captured(1), part = m.captured(3);
    // toInt on the digits, so "01" also counts as the first.
    const bool first = m.captured(2).toInt() == 1;
    if (part == u"label" || part == u"type") return {kRotuloPar, {}};
    if (kind == u"phone") return {part == u"value" ? kTelefone : kIgnorar, {}};
    if (kind == u"e-mail" || kind == u"email")
        return {part == u"value" ? (first ? int(cEmail) : int(kEmailOutro)) : kIgnorar, {}};
    if (kind == u"address") {
        if (part == u"formatted") return {kRepetida, {}};
        if (!first) return {kEnderecoOutro, {}};
        if (part == u"street") return {kEndereco, {}};
        if (part == u"extended address") return {cComplemento, {}};
        if (part == u"city") return {cCidade, {}};
        if (part == u"region") return {cEstado, {}};
        if (part == u"postal code") return {cCep, {}};
        if (part == u"country") return {cPais, {}};
        if (part == u"neighborhood") return {cBairro, {}};
        if (part == u"po box") return {kObsRotulada, QStringLiteral("Caixa postal")};
        return {};
    }
    if (kind == u"organization") {
        if (part == u"name") return {kObsRotulada, QStringLiteral("Org")};
        if (part == u"title") return {kObsRotulada, QStringLiteral("Cargo")};
        if (part == u"department") return {kObsRotulada, QStringLiteral("Departamento")};
        return {};
    }
    // The kinds below only have their value column read; any other part of them is ignored.
    if (part != u"value") return {};
    if (kind == u"website") return {kObsRotulada, QStringLiteral("Site")};
    if (kind == u"im") return {kObsRotulada, QStringLiteral("IM")};
    // The label column beside it names the piece ("Anniversary", "Mother").
    if (kind == u"relation" || kind == u"event" || kind == u"custom field")
        return {kObsRotulada, {}};
    return {};
}

// Callers may pass raw header text. The exact table is tried before the numbered pattern.
Alias aliasOf(const QString& header) {
    const QString n = norm(header);
    if (auto it = aliases().constFind(n); it != aliases().cend()) return it.value();
    return numberedAlias(n);
}

}  // namespace

// Text shown for a target. Fields take their columnName, and a number that is neither a field nor
// one of the cases below gives an empty string.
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
        case kNomeDoMeio:
            return QStringLiteral("nome do meio");
        case kGruposLista:
            return QStringLiteral("grupos (lista \" ::: \")");
        case kEmailOutro:
            return QStringLiteral("outro e-mail (na observação)");
        case kTelefone:
            return QStringLiteral("telefone (o tipo na coluna ao lado)");
        case kTelefoneOutro:
            return QStringLiteral("outro telefone (na observação)");
        case kEnderecoOutro:
            return QStringLiteral("outro endereço (na observação)");
        case kObsRotulada:
            return QStringLiteral("observação, com o nome da coluna");
        case kAnoNascimento:
            return QStringLiteral("ano de nascimento");
        case kMesNascimento:
            return QStringLiteral("mês de nascimento");
        case kDiaNascimento:
            return QStringLiteral("dia de nascimento");
        case kRotuloPar:
            return QStringLiteral("tipo da coluna ao lado");
        case kRepetida:
            return QStringLiteral("(repete outras colunas)");
        case kPrefixoNome:
            return QStringLiteral("tratamento (antes do nome)");
        case kSufixoNome:
            return QStringLiteral("sufixo (depois do nome)");
    }
    return {};
}

// kIgnorar first, then every target from 0 to kAlvoCount - 1 in numeric order.
QList<int> alvos() {
    QList<int> out{kIgnorar};
    for (int a = 0; a < kAlvoCount; ++a) out << a;
    return out;
}

QStringList cabecalhoProprio(const QStringList& labels) {
    QStringList h;
    for (int c = 0; c < kCampoCount; ++c) h << columnName(c);
    for (int i = 0; i < 12; ++i) {
        const QString label = labels.value(i).trimmed();
        if (label.isEmpty() || h.contains(label, Qt::CaseInsensitive) ||
            aliasOf(label).alvo != kIgnorar)
            continue;
        h[cCampo1 + i] = label;
    }
    h << QStringLiteral("grupos");
    return h;
}

// Fixed header in the numbered style, with each Type column placed before its Value so mapeamento
// can pair them. Every cell here resolves through aliasOf.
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

// Returns one target per header cell, in the same order and of the same size.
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
    // Order of precedence: a database label beats an alias. A free field labelled "Empresa"
    // therefore receives that column instead of the "Org" observation piece.
    for (const QString& cell : header) {
        const QString n = norm(cell);
        // Our column names, then the database's own labels (its "Empresa" is its free field),
        // then the names other programs give.
        int alvo = kIgnorar;
        for (int c = 0; c < kCampoCount && alvo == kIgnorar; ++c)
            if (n == columnName(c)) alvo = c;
        // Blank labels are skipped because norm of a blank header is also empty and would
        // otherwise land on an unlabelled free field.
        for (int i = 0; i < 12 && alvo == kIgnorar; ++i)
            if (!labels.value(i).trimmed().isEmpty() && norm(labels[i]) == n) alvo = cCampo1 + i;
        if (alvo == kIgnorar) alvo = aliasOf(cell).alvo;
        mapa << alvo;
    }
    return mapa;
}

bool pareceCabecalho(const QStringList& first, const QStringList& labels) {
    for (int a : mapaPorCabecalho(first, labels))
        if (a != kIgnorar) return true;
    return false;
}

// True as soon as any cell normalizes to one of these four names. The result is what mapeamento
// keeps as datasUS.
bool datasAmericanas(const QStringList& header) {
    for (const QString& h : header) {
        const QString n = norm(h);
        if (n == u"e-mail address" || n == u"home street" || n == u"business street" ||
            n == u"business phone")
            return true;
    }
    return false;
}

// A cell counts as empty when it is blank after trimming, or equals, ignoring case, one of these
// placeholder values (so "FALSE" and "Unspecified" are empty too).
bool celulaVazia(const QString& cell) {
    const QString t = cell.trimmed();
    if (t.isEmpty()) return true;
    static const QStringList nothing = {QStringLiteral("0/0/00"),     QStringLiteral("00/00/0000"),
                                        QStringLiteral("0000-00-00"), QStringLiteral("unspecified"),
                                        QStringLiteral("normal"),     QStringLiteral("false")};
    return nothing.contains(t, Qt::CaseInsensitive);
}

// The width is that of the longest sample row, and cells.value gives empty for short rows, so they
// count as misses. A column is taken as e-mail when more than half the rows contain '@' (hits * 2
// > size). With rows "ANA,a@x" and "BIA,b@x", column 1 has 2 hits, 4 > 2, so it is e-mail and
// column 0 becomes cNome. Only the first such column is used, every other column stays kIgnorar,
// and an empty sample gives an empty map.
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
// Settings key of a header: the normalized cells are joined with the 0x1f separator, so ["a
// b","c"] and ["a","b c"] give different keys, then hashed with SHA-1 and cut to 16 hex digits
// after "mapa_". Headers that differ only in case, accents or spacing share one key.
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

// All or nothing: nothing stored, any part that is not an integer or lies outside
// kIgnorar..kAlvoCount - 1, or a count different from the header's cell count, gives an empty
// list.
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

// Writes the comma-separated decimal form that mapaLembrado parses, under the same key, replacing
// whatever that header had before.
void lembraMapa(const QStringList& header, const QList<int>& mapa) {
    QStringList parts;
    for (int a : mapa) parts << QString::number(a);
    settings::writeText(mapaKey(header), parts.join(u','), kApp);
}

// ';' separates groups, so a ';' or '\' inside a name gets a backslash first. For example,
// appending "A;B" to "X" gives "X;A\;B".
void appendGroup(QString& cell, QStringView name) {
    if (!cell.isEmpty()) cell += u';';
    for (const QChar c : name) {
        if (c == u';' || c == u'\\') cell += u'\\';
        cell += c;
    }
}

// Empty names are dropped, because they would add a stray ';' to the cell. An empty list gives an
// empty cell.
QString joinGroups(const QStringList& groups) {
    QString cell;
    for (const QString& g : groups) {
        if (g.isEmpty()) continue;
        appendGroup(cell, g);
    }
    return cell;
}

// A cell containing " ::: " is split on it alone, with no unescaping. Otherwise this undoes
// appendGroup: a backslash drops out only before ';' or '\', and any other backslash stays as it
// is, so "X;A\;B" gives ["X","A;B"]. An empty cell gives one empty string, and a trailing ';'
// gives an empty last item.
QStringList splitGroups(const QString& cell) {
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

// Builds the per-column extras. par is the index of the label column paired with a numbered value,
// or -1. rotulo is the piece name for kObsRotulada. endereco is the address group for
// kEnderecoOutro and stays 0 for every other column.
Mapeamento mapeamento(const QList<int>& mapa, const QStringList& colunas, bool datasUS) {
    Mapeamento m;
    m.alvo = mapa;
    m.datasUS = datasUS;
    const qsizetype n = mapa.size();
    m.par = QList<int>(n, -1);
    m.rotulo = QStringList(n);
    m.endereco = QList<int>(n, 0);
    QHash<QString, int> labelColumns;  // "phone 1" → the column of its label
    // First pass: record each label/type column under "kind number", so that a value column finds
    // its label whether it sits before or after it.
    for (qsizetype i = 0; i < n && i < colunas.size(); ++i) {
        const auto mt = numbered().match(norm(colunas[i]));
        if (mt.hasMatch() && (mt.captured(3) == u"label" || mt.captured(3) == u"type"))
            labelColumns.insert(mt.captured(1) + u' ' + mt.captured(2), int(i));
    }
    QHash<QString, int> addresses;
    for (qsizetype i = 0; i < n; ++i) {
        // colunas.value gives an empty header when colunas is shorter than mapa, so such columns
        // match no pattern and take "Coluna N" if they are observation pieces.
        const QString header = colunas.value(i);
        const QString h = norm(header);
        const auto mt = numbered().match(h);
        // par is set for any numbered value column whatever its target, -1 when there is no label
        // column with the same kind and number.
        if (mt.hasMatch() && mt.captured(3) == u"value")
            m.par[i] = labelColumns.value(mt.captured(1) + u' ' + mt.captured(2), -1);
        if (mapa[i] == kObsRotulada) {
            m.rotulo[i] = aliasOf(header).rotulo;
            // Falls back to the header text only when neither the alias table nor a paired label
            // names the piece. A blank third header, for example, becomes "Coluna 3" (1-based).
            if (m.rotulo[i].isEmpty() && m.par[i] < 0)
                m.rotulo[i] = header.trimmed().isEmpty() ? QStringLiteral("Coluna %1").arg(i + 1)
                                                         : header.trimmed();
        } else if (mapa[i] == kEnderecoOutro) {
            // The parts of one address share the first word of their header ("Business …",
            // "Work …") or Google's number ("Address 2 - …").
            const QString key =
                mt.hasMatch() ? mt.captured(1) + u' ' + mt.captured(2) : h.section(u' ', 0, 0);
            // Each new key takes the next index and a known key keeps its own. Business Street,
            // Other City and Business City give 0, 1 and 0, and "address 2 - city" keys on
            // "address 2".
            m.endereco[i] = addresses.value(key, int(addresses.size()));
            addresses.insert(key, m.endereco[i]);
        }
    }
    return m;
}

// Substring tests in a fixed order, so the first match decides. "Work Fax" is cFax because fax is
// tested first, "Mobile Work" is cCelular, "cellular" matches "cell", and an empty or unknown
// label is cTelefone1.
int tipoTelefone(const QString& label) {
    QString l = norm(label);
    if (l.startsWith(QLatin1String("* "))) l = l.mid(2);  // Google's mark of the main one
    auto has = [&](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (l.contains(QLatin1String(w))) return true;
        return false;
    };
    if (has({"fax"})) return cFax;
    if (has({"mobile", "cell", "celular", "movel"})) return cCelular;
    if (has({"pager", "bip"})) return -1;
    if (has({"work", "business", "comercial", "trabalho", "other", "outro"})) return cTelefone2;
    return cTelefone1;
}

}  // namespace permuto
