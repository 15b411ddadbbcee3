/*
 * Turns a raw person record into the form stored in CLIENTES and gives the keys used to spot
 * repeats. prepara trims every field, normalizes sex, mark, state, DDD and the three dates, checks
 * each text field against its width in kCampos, and returns either a refusal message or nothing
 * with the prepared person in its output. readDate parses the two accepted date forms for prepara,
 * and encaixaObservacao packs several note pieces into the observation width, handing back what
 * did not fit. kCampos and kRotulos are both indexed by the same field numbers (cNome, cSexo,
 * ...), so their entries must stay in that order.
 */
#include "permuto/pessoa.h"

#include <QRegularExpression>

#include "ground/text_rules/text_rules.h"

namespace permuto {

namespace {

// Column name and maximum length per field, in field-number order; a width of 0 appears only on
// numero and the dt* columns, whose length prepara does not check.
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

// Indexes kRotulos with no range check, so c must lie in [0, kCampoCount); the labels are UTF-8
// because they carry accents.
QString rotulo(int c) {
    return QString::fromUtf8(kRotulos[c]);
}

}  // namespace

// Same precondition as rotulo: campo must be a valid field number, since kCampos is indexed
// directly.
const CampoInfo& campoInfo(int campo) {
    return kCampos[campo];
}

QString columnName(int campo) {
    // Column names are plain ASCII in the table, so Latin-1 conversion is enough.
    return QString::fromLatin1(kCampos[campo].column);
}

// Returns an invalid QDate for empty, unparsable or impossible input. The first form is
// yyyy-mm-dd, with or without the dashes and with an optional T-suffix whose time is ignored. The
// second is d/m/y with one- or two-digit day and month and a two- or four-digit year, padded to
// dd/mm/yy or dd/mm/yyyy before the shared text rules judge it. screenRange adds the person
// screen's year limits.
QDate readDate(const QString& raw, bool screenRange) {
    const QString t = raw.trimmed();
    if (t.isEmpty()) return {};
    QDate d;
    // Static so each pattern is compiled once and shared by every call.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})(T.*)?$"));
    static const QRegularExpression br(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})$"));
    if (const auto m = iso.match(t); m.hasMatch()) {
        // QDate yields an invalid date for components out of range, such as month 13 or day 31 in
        // a 30-day month, which the isValid check below then refuses.
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    } else if (const auto b = br.match(t); b.hasMatch()) {
        // The person screen's own rule, two-digit years included.
        QString typed = QStringLiteral("%1/%2/%3")
                            .arg(b.captured(1).toInt(), 2, 10, QLatin1Char('0'))
                            .arg(b.captured(2).toInt(), 2, 10, QLatin1Char('0'))
                            .arg(b.captured(3));
        // Validation is left to the shared rule so an import accepts exactly what the screen
        // accepts, including how a two-digit year is completed.
        if (!text_rules::Data_Valida(typed)) return {};
        d = text_rules::dateFromText(typed);
    }
    // Also catches text matching neither pattern, since d then keeps its default invalid value.
    if (!d.isValid()) return {};
    // Only birth and membership dates use this limit; a registration date may lie outside 1900 to
    // 2090.
    if (screenRange && (d.year() < 1900 || d.year() > 2090)) return {};
    return d;
}

QString chaveNome(const QString& nome) {
    // Trimmed, accents removed and upper-cased, so "São " and "SAO" give the same key.
    return text_rules::Remove_Acentos(nome.trimmed()).toUpper();
}

QString chaveEmail(const QString& email) {
    // E-mail addresses match regardless of case and surrounding spaces.
    return email.trimmed().toLower();
}

// Joins the pieces with "; " for as long as they fit in size characters. Line breaks become spaces
// and blank pieces are dropped. A piece that no longer fits goes whole to fora, except when
// nothing has been placed yet: then its head is kept, ending in an ellipsis, and the
// ellipsis-prefixed rest goes to fora. With size 50 and pieces of 30 and 25 characters, the first
// is kept and the second needs 30 + 2 + 25 = 57, so it is moved.
QString encaixaObservacao(const QStringList& pecas, int size, QStringList& fora) {
    QString obs;
    for (QString peca : pecas) {
        peca = peca.replace(u'\r', u' ').replace(u'\n', u' ').trimmed();
        if (peca.isEmpty()) continue;
        // The 2 counts the "; " separator that the piece would add after existing text.
        const qsizetype need = obs.isEmpty() ? peca.size() : obs.size() + 2 + peca.size();
        if (need <= size) {
            if (!obs.isEmpty()) obs += QStringLiteral("; ");
            obs += peca;
        } else if (obs.isEmpty()) {
            // Its beginning, cut after a word when one ends in the second half.
            qsizetype cut = size - 1;
            // lastIndexOf searches backwards from cut, so this is the last space at or before
            // index size - 1. With size 50, a space at 30 becomes the cut, while a space at 20
            // (below 25) leaves the cut at 49 and the word is split.
            const qsizetype space = peca.lastIndexOf(u' ', cut);
            if (space >= size / 2) cut = space;
            // Stepping back one unit keeps a surrogate pair from being split between the kept text
            // and the rest.
            if (cut > 0 && peca[cut - 1].isHighSurrogate()) --cut;
            // Keeping at most size - 1 characters leaves room for the ellipsis, so the result
            // never exceeds size.
            obs = peca.left(cut).trimmed() + QChar(0x2026);
            fora << QChar(0x2026) + peca.mid(cut).trimmed();
        } else {
            fora << peca;
        }
    }
    return obs;
}

// Returns a refusal message, or nullopt when out holds the trimmed and normalized fields, the
// parsed dates, the name without accents and the e-mail domain. With novo set, an empty mark
// becomes N, an empty telephone 1 and postal code take the screen's placeholders, and a missing
// registration date becomes today. With novo false those blanks stay blank, and the update path in
// registro.cpp writes no empty field.
std::optional<QString> prepara(const Pessoa& in, const QDate& today, Preparada& out, bool novo) {
    // Resetting out first keeps dates, deixado and groups from an earlier call from leaking into
    // this one.
    out = Preparada{};
    Pessoa& p = out.p;
    for (int c = 0; c < kCampoCount; ++c) p[c] = in[c].trimmed();
    // The name is the only field a record must have.
    if (p[cNome].isEmpty()) return QStringLiteral("nome em branco");

    // Removing accents before upper-casing lets "masculino", "Masculino" and "MASCULINO" all map
    // to M; an empty value stays empty.
    const QString sexo = text_rules::Remove_Acentos(p[cSexo]).toUpper();
    if (sexo.isEmpty() || sexo == u"M" || sexo == u"F")
        p[cSexo] = sexo;
    else if (sexo == u"MASCULINO" || sexo == u"MALE")
        p[cSexo] = QStringLiteral("M");
    else if (sexo == u"FEMININO" || sexo == u"FEMALE")
        p[cSexo] = QStringLiteral("F");
    else
        return QStringLiteral("sexo \"%1\" não é M nem F").arg(p[cSexo]);

    // Only upper-cased here; the width check below refuses a state longer than 2 characters.
    p[cEstado] = p[cEstado].toUpper();
    // An empty DDD passes, because the loop then never runs.
    for (const QChar ch : p[cDdd])
        if (ch < u'0' || ch > u'9')
            return QStringLiteral("DDD \"%1\" tem caracteres que não são dígitos").arg(p[cDdd]);

    // The mark may only be S or N; a blank one is left blank when updating.
    const QString sel = p[cSel].toUpper();
    if (sel.isEmpty())
        p[cSel] = novo ? QStringLiteral("N") : QString();
    else if (sel == u"S" || sel == u"N")
        p[cSel] = sel;
    else
        return QStringLiteral("marca \"%1\" não é S nem N").arg(p[cSel]);

    if (novo) {
        // What the person screen writes for an empty telephone and an empty postal code.
        if (p[cTelefone1].isEmpty()) p[cTelefone1] = QStringLiteral("0");
        // A lone "-" counts as an empty postal code.
        if (p[cCep].isEmpty() || p[cCep] == u"-") p[cCep] = QString(text_rules::kEmptyPostalCode);
    }

    // The observation is rebuilt from the separate pieces only when the joined text is too long
    // and the pieces were supplied; what does not fit is reported through out.deixado, joined by
    // "; ".
    if (p[cObservacao].size() > kCampos[cObservacao].size && !in.observacoes.isEmpty()) {
        QStringList fora;
        p[cObservacao] = encaixaObservacao(in.observacoes, kCampos[cObservacao].size, fora);
        out.deixado = fora.join(QStringLiteral("; "));
    }

    // Lengths are counted in UTF-16 units (QString::size), so a character outside the BMP counts
    // as 2.
    for (int c = 0; c < kCampoCount; ++c) {
        if (isDate(c) || c == cNumero) continue;
        const int size = kCampos[c].size;
        if (p[c].size() > size)
            return QStringLiteral("%1 com %2 caracteres (máximo %3)")
                .arg(rotulo(c))
                .arg(p[c].size())
                .arg(size);
    }

    // An empty date is accepted and left unset. A valid one is stored in into and rewritten in the
    // shared text format, so every accepted date leaves prepara in one form.
    auto date = [&](int c, bool screen, std::optional<QDate>& into) -> bool {
        if (p[c].isEmpty()) return true;
        const QDate d = readDate(p[c], screen);
        if (!d.isValid()) return false;
        into = d;
        p[c] = d.toString(text_rules::kQtDateFormat);
        return true;
    };
    if (!date(cDtNascimento, true, out.nascimento))
        return QStringLiteral("data de nascimento inválida: \"%1\"").arg(p[cDtNascimento]);
    if (!date(cDtAdesao, true, out.adesao))
        return QStringLiteral("data de adesão inválida: \"%1\"").arg(p[cDtAdesao]);
    // The registration date is checked without the screen's year range.
    if (!date(cDtCadastro, false, out.cadastro))
        return QStringLiteral("data de cadastro inválida: \"%1\"").arg(p[cDtCadastro]);
    if (novo && !out.cadastro) {
        out.cadastro = today;
        p[cDtCadastro] = today.toString(text_rules::kQtDateFormat);
    }

    // Group names are trimmed and blanks skipped. Names over 50 characters refuse the record, and
    // the message shows only their first 20 characters. Repeats that differ only in case keep the
    // first spelling.
    for (const QString& g : in.grupos) {
        const QString name = g.trimmed();
        if (name.isEmpty()) continue;
        if (name.size() > 50)
            return QStringLiteral("grupo \"%1\" com %2 caracteres (máximo 50)")
                .arg(name.left(20) + QStringLiteral("…"))
                .arg(name.size());
        if (!p.grupos.contains(name, Qt::CaseInsensitive)) p.grupos << name;
    }

    // Derived from the already trimmed fields, after all checks have passed.
    out.nomeSemAcento = text_rules::Remove_Acentos(p[cNome]);
    out.dominio = text_rules::Dominio_Email(p[cEmail]);
    return std::nullopt;
}

}  // namespace permuto
