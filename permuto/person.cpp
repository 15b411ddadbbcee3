/*
 * Turns a person read from a file into a row fit for CLIENTES, and gives the keys that match a
 * person already stored. kCampos and kRotulos are indexed by the Campo order, so a field added to
 * the enum needs an entry in both. prepara cleans every field with limpa and shortens an overlong
 * name. It normalises sex, area code and mark, and fits the observation through encaixaObservacao.
 * It then clears the other overlong values and reads the dates with readDate and diaSemAno. Every
 * left-out piece, shortened by curta, is joined into out.deixado.
 */
#include "permuto/person.h"

#include <QRegularExpression>

#include "ground/text_rules/text_rules.h"

namespace permuto {

namespace {

// Sizes are in characters; numero and the three dates have 0, and prepara skips them in its size
// check.
const CampoInfo kCampos[kCampoCount] = {
    {"numero", 0},     {"nome", 60},        {"sexo", 1},         {"logradouro", 10},
    {"rua", 60},       {"numero_casa", 10}, {"complemento", 10}, {"bairro", 50},
    {"cidade", 60},    {"estado", 2},       {"pais", 20},        {"cep", 9},
    {"ddd", 5},        {"telefone1", 16},   {"telefone2", 16},   {"fax", 16},
    {"celular", 16},   {"email", 60},       {"observacao", 50},  {"dtnascimento", 0},
    {"dtcadastro", 0}, {"dtadesao", 0},     {"sel", 1},          {"matricula", 15},
    {"campo1", 30},    {"campo2", 30},      {"campo3", 30},      {"campo4", 30},
    {"campo5", 30},    {"campo6", 30},      {"campo7", 30},      {"campo8", 30},
    {"campo9", 30},    {"campo10", 30},     {"campo11", 30},     {"campo12", 30},
};

// How the refusals name a field.
const char* const kRotulos[kCampoCount] = {"número",
                                           "nome",
                                           "sexo",
                                           "logradouro",
                                           "rua",
                                           "número da casa",
                                           "complemento",
                                           "bairro",
                                           "cidade",
                                           "estado",
                                           "país",
                                           "CEP",
                                           "DDD",
                                           "telefone 1",
                                           "telefone 2",
                                           "fax",
                                           "celular",
                                           "e-mail",
                                           "observação",
                                           "data de nascimento",
                                           "data de cadastro",
                                           "data de adesão",
                                           "marca",
                                           "matrícula",
                                           "campo 1",
                                           "campo 2",
                                           "campo 3",
                                           "campo 4",
                                           "campo 5",
                                           "campo 6",
                                           "campo 7",
                                           "campo 8",
                                           "campo 9",
                                           "campo 10",
                                           "campo 11",
                                           "campo 12"};

// No range check: c must lie in 0..kCampoCount-1, like the index of campoInfo and columnName.
QString rotulo(int c) {
    return QString::fromUtf8(kRotulos[c]);
}

}  // namespace

const CampoInfo& campoInfo(int campo) {
    return kCampos[campo];
}

QString columnName(int campo) {
    return QString::fromLatin1(kCampos[campo].column);
}

QDate readDate(const QString& raw, bool screenRange) {
    const QString t = raw.trimmed();
    if (t.isEmpty()) return {};
    QDate d;
    // Each dash is optional on its own, so "20240315", "2024-03-15" and "2024-03-15T10:00" all
    // match; only the date part is read.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})(T.*)?$"));
    static const QRegularExpression br(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})$"));
    if (const auto m = iso.match(t); m.hasMatch()) {
        // An impossible day such as "2024-02-30" yields an invalid QDate, which the check below
        // turns into a null result.
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    } else if (const auto b = br.match(t); b.hasMatch()) {
        // The person screen's own rule, two-digit years included.
        QString typed = QStringLiteral("%1/%2/%3")
                            .arg(b.captured(1).toInt(), 2, 10, QLatin1Char('0'))
                            .arg(b.captured(2).toInt(), 2, 10, QLatin1Char('0'))
                            .arg(b.captured(3));
        if (!text_rules::Data_Valida(typed)) return {};
        d = text_rules::dateFromText(typed);
    }
    // Text matching neither pattern leaves d null, so it is refused here too.
    if (!d.isValid()) return {};
    // prepara asks for this range only for the birth and admission dates; the registration date is
    // taken at any year.
    if (screenRange && (d.year() < 1900 || d.year() > 2090)) return {};
    return d;
}

namespace {
QString limpa(const QString& v, bool lineBreaks);
}

QString chaveNome(const QString& nome) {
    // limpa runs before trimming, so a tab or NUL at either end becomes a space and is trimmed
    // away, the same way prepara stores the name.
    return text_rules::Remove_Acentos(limpa(nome, false).trimmed()).toUpper();
}

QString chaveEmail(const QString& email) {
    return limpa(email, false).trimmed().toLower();
}

QString encaixaObservacao(const QStringList& pecas, int size, QStringList& fora) {
    QString obs;
    for (QString peca : pecas) {
        // Pieces are flattened to one line even though limpa kept their breaks.
        peca = peca.replace(u'\r', u' ').replace(u'\n', u' ').trimmed();
        if (peca.isEmpty()) continue;
        // Example with size 50: obs of 30 characters and a 20-character piece need 30 + 2 + 20 =
        // 52, so the piece goes to fora whole.
        const qsizetype need = obs.isEmpty() ? peca.size() : obs.size() + 2 + peca.size();
        if (need <= size) {
            if (!obs.isEmpty()) obs += QStringLiteral("; ");
            obs += peca;
        } else if (obs.isEmpty()) {
            // Its beginning, cut after a word when one ends in the second half.
            qsizetype cut = size - 1;
            // Example with size 50 and an 80-character piece whose last space at or before index
            // 49 is at 40: since 40 >= 25 the cut is at 40, giving 40 characters plus "…".
            const qsizetype space = peca.lastIndexOf(u' ', cut);
            if (space >= size / 2) cut = space;
            // Keeps a surrogate pair from being split between obs and fora.
            if (cut > 0 && peca[cut - 1].isHighSurrogate()) --cut;
            obs = peca.left(cut).trimmed() + QChar(0x2026);
            fora << QChar(0x2026) + peca.mid(cut).trimmed();
        } else {
            fora << peca;
        }
    }
    return obs;
}

namespace {

// How a left-out piece names its field: "CEP", "Complemento", "Data de nascimento".
QString peca(int c, const QString& value) {
    QString label = rotulo(c);
    // Only the first letter is raised: "data de nascimento" becomes "Data de nascimento", while
    // "CEP" stays as it is.
    if (!label.isEmpty() && label[0].isLower()) label[0] = label[0].toUpper();
    return label + QStringLiteral(": ") + value;
}

// Control characters (a NUL a quoted-printable value gave, a tab) and line breaks become
// spaces; the observation keeps its line breaks.
QString limpa(const QString& v, bool lineBreaks) {
    qsizetype first = 0;
    while (first < v.size() && v[first].unicode() >= 0x20 && v[first].unicode() != 0x7F) ++first;
    if (first == v.size()) return v;
    QString out = v.left(first);
    for (qsizetype i = first; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            out += c;
        else if (lineBreaks && (c == u'\r' || c == u'\n'))
            out += c;
        else if (c == u'\r' && i + 1 < v.size() && v[i + 1] == u'\n')
            continue;  // CR LF is one break, one space
        else
            out += u' ';
    }
    return out;
}

// A piece of the report of what was left out: whole, unless it is longer than anything a field
// could hold (a record that never closed its quote).
QString curta(const QString& v) {
    constexpr qsizetype kMax = 200;
    if (v.size() <= kMax) return v;
    // 199 characters plus "…" give exactly kMax.
    qsizetype cut = kMax - 1;
    if (v[cut - 1].isHighSurrogate()) --cut;
    return v.left(cut) + QChar(0x2026);
}

// Sex values that say nothing: the person's sex is then blank.
bool sexoEmBranco(const QString& folded) {
    // Matched against text already folded by prepara (accents removed, upper case, spaces
    // simplified), so "Não informado" matches "NAO INFORMADO".
    static const QStringList none = {QStringLiteral("U"),
                                     QStringLiteral("N"),
                                     QStringLiteral("UNSPECIFIED"),
                                     QStringLiteral("UNKNOWN"),
                                     QStringLiteral("NONE"),
                                     QStringLiteral("NAO INFORMADO"),
                                     QStringLiteral("NAO ESPECIFICADO"),
                                     QStringLiteral("INDEFINIDO"),
                                     QStringLiteral("-")};
    return folded.isEmpty() || none.contains(folded);
}

}  // namespace

QString diaSemAno(const QString& text) {
    static const QRegularExpression noYear(
        QStringLiteral("^(?:--|1604-?)(\\d{2})-?(\\d{2})(?:T.*)?$"));
    static const QRegularExpression dayMonth(QStringLiteral("^(\\d{1,2})/(\\d{1,2})(?:/1604)?$"));
    const QString t = text.trimmed();
    int day = 0, month = 0;
    // "--0415" and "1604-04-15" both give month 04 and day 15, hence "15/04".
    if (const auto m = noYear.match(t); m.hasMatch()) {
        month = m.captured(1).toInt();
        day = m.captured(2).toInt();
    } else if (const auto b = dayMonth.match(t); b.hasMatch()) {
        day = b.captured(1).toInt();
        month = b.captured(2).toInt();
    } else {
        return {};
    }
    if (!QDate(2000, month, day).isValid()) return {};  // a leap year: 29/02 is a birthday
    return QStringLiteral("%1/%2")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'));
}

std::optional<QString> prepara(const Pessoa& in, const QDate& today, Preparada& out, bool novo) {
    // Reset first, so nothing from an earlier call survives in out.
    out = Preparada{};
    Pessoa& p = out.p;
    QStringList fora;
    for (int c = 0; c < kCampoCount; ++c) p[c] = limpa(in[c], c == cObservacao).trimmed();
    // The only refusal; every other problem is reported in deixado and the person is still kept.
    if (p[cNome].isEmpty()) return QStringLiteral("nome em branco");

    const int nameSize = kCampos[cNome].size;
    if (p[cNome].size() > nameSize) {
        // The name is what a person cannot go without: its beginning, cut after a word.
        const QString whole = p[cNome];
        qsizetype cut = nameSize;
        // lastIndexOf searches backwards from index 60. A 75-character name with its last such
        // space at 52 keeps 52 characters, since 52 >= 30; no "…" is added.
        const qsizetype space = whole.lastIndexOf(u' ', nameSize);
        if (space >= nameSize / 2) cut = space;
        if (whole[cut - 1].isHighSurrogate()) --cut;
        p[cNome] = whole.left(cut).trimmed();
        fora << QStringLiteral("Nome completo: ") + whole;
    }

    // "feminino", " f " and "Female" all fold to a value that maps to "F".
    const QString sexo = text_rules::Remove_Acentos(p[cSexo]).toUpper().simplified();
    if (sexo == u"M" || sexo == u"F")
        p[cSexo] = sexo;
    else if (sexo == u"MASCULINO" || sexo == u"MALE")
        p[cSexo] = QStringLiteral("M");
    else if (sexo == u"FEMININO" || sexo == u"FEMALE")
        p[cSexo] = QStringLiteral("F");
    else {
        if (!sexoEmBranco(sexo)) fora << peca(cSexo, p[cSexo]);
        p[cSexo].clear();
    }

    // One non-digit clears the whole area code and reports it once.
    for (const QChar ch : p[cDdd])
        if (ch < u'0' || ch > u'9') {
            fora << peca(cDdd, p[cDdd]);
            p[cDdd].clear();
            break;
        }

    const QString sel = p[cSel].toUpper();
    if (sel == u"S" || sel == u"N") {
        p[cSel] = sel;
    } else {
        if (!sel.isEmpty()) fora << peca(cSel, p[cSel]);
        // A new person with no valid mark gets "N"; an update leaves the field empty.
        p[cSel] = novo ? QStringLiteral("N") : QString();
    }

    QStringList foraObs;
    // The observation is rebuilt only when too long; without pieces the whole cleaned text becomes
    // the single piece and is cut with "…".
    if (p[cObservacao].size() > kCampos[cObservacao].size) {
        QStringList pecas;
        for (const QString& peca : in.observacoes) pecas << limpa(peca, true);
        if (pecas.isEmpty()) pecas << p[cObservacao];
        p[cObservacao] = encaixaObservacao(pecas, kCampos[cObservacao].size, foraObs);
    }

    // The state is kept in capitals (which may be longer: "ß" is "SS").
    const QString estado = p[cEstado];
    // The original value is kept in estado so the report shows what the file gave, not the
    // lengthened capitals.
    p[cEstado] = p[cEstado].toUpper();
    for (int c = 0; c < kCampoCount; ++c) {
        // These fields were handled above or have size 0; any other overlong value is cleared and
        // reported, never cut.
        if (isDate(c) || c == cNumero || c == cNome || c == cObservacao) continue;
        if (p[c].size() > kCampos[c].size) {
            fora << peca(c, c == cEstado ? estado : p[c]);
            p[c].clear();
        }
    }
    if (novo) {
        // What the person screen writes for an empty telephone and an empty postal code.
        if (p[cTelefone1].isEmpty()) p[cTelefone1] = QStringLiteral("0");
        if (p[cCep].isEmpty() || p[cCep] == u"-") p[cCep] = QString(text_rules::kEmptyPostalCode);
    }

    // A readable date is rewritten in the screen's format and stored in its optional; an
    // unreadable one is cleared and reported. A birth date without its year is reported as day and
    // month.
    auto date = [&](int c, bool screen, std::optional<QDate>& into) {
        if (p[c].isEmpty()) return;
        const QDate d = readDate(p[c], screen);
        if (d.isValid()) {
            into = d;
            p[c] = d.toString(text_rules::kQtDateFormat);
            return;
        }
        const QString dayMonth = c == cDtNascimento ? diaSemAno(p[c]) : QString();
        fora << (dayMonth.isEmpty() ? peca(c, p[c])
                                    : QStringLiteral("Nascimento sem o ano: ") + dayMonth);
        p[c].clear();
    };
    date(cDtNascimento, true, out.nascimento);
    date(cDtAdesao, true, out.adesao);
    // The registration date is read without the year range.
    date(cDtCadastro, false, out.cadastro);
    // Only a new person gets today when the file gives no registration date.
    if (novo && !out.cadastro) {
        out.cadastro = today;
        p[cDtCadastro] = today.toString(text_rules::kQtDateFormat);
    }

    for (const QString& g : in.grupos) {
        const QString name = limpa(g, false).trimmed();
        if (name.isEmpty()) continue;
        if (name.size() > 50) {
            fora << QStringLiteral("Grupo: ") + name;
            continue;
        }
        // Duplicates that differ only in case are dropped, keeping the first spelling.
        if (!p.grupos.contains(name, Qt::CaseInsensitive)) p.grupos << name;
    }

    // The report lists field problems first, then what the reader could not read, then the
    // observation's leftovers.
    fora << in.fora << foraObs;
    for (QString& f : fora) f = curta(f);
    out.deixado = fora.join(QStringLiteral("; "));
    // Derived from the values as stored, so a shortened name gives a shortened folded name.
    out.nomeSemAcento = text_rules::Remove_Acentos(p[cNome]);
    out.dominio = text_rules::Dominio_Email(p[cEmail]);
    return std::nullopt;
}

}  // namespace permuto
