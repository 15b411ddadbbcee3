/*
 * Turns contact files into people for import. inicia opens a path or in-memory bytes through
 * Fonte::abre and reads at most a sample of the start. From it, it decides vCard or CSV and, for
 * CSV, finds the delimiter, the header, the column mapping and example rows. percorre and examina
 * call abre again for each pass and stream the whole source: percorre hands each card or row to a
 * callback, and examina only counts. mapCsv builds a person from one row: CsvPieces gathers the
 * cells through take, then finish settles the fields and the observation.
 */
#include "permuto/source.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include "ground/settings/settings.h"
#include "ground/text_rules/text_rules.h"
#include "permuto/source_columns.h"
#include "permuto/vcard.h"

namespace permuto {

// ---- From columns to a person ---------------------------------------------------------------

namespace {

// What exporters write for no date: "0/0/00", "00/00/0000", "0000-00-00".
bool dataDeNada(const QString& v) {
    // One to four zeros, a separator, one or two zeros, a separator, one to four zeros; the
    // separators need not match, so "0/0-00" counts too.
    static const QRegularExpression zeros(QStringLiteral("^0{1,4}[/.-]0{1,2}[/.-]0{1,4}$"));
    return zeros.match(v).hasMatch();
}

// A date of an English-language export, month first ("8/23/1969"), in the day-first order
// the rest of the reading expects ("23/8/1969"); a date of nothing ("0/0/00") is empty.
QString dataDoArquivo(const QString& v, bool us) {
    if (dataDeNada(v)) return {};
    if (!us) return v;
    // Day and month swapped, the optional year kept with its slash: "8/23/1969" gives "23/8/1969",
    // "8/23" gives "23/8"; anything else, such as "1969-08-23", passes unchanged.
    static const QRegularExpression md(QStringLiteral("^(\\d{1,2})/(\\d{1,2})(/\\d{2,4})?$"));
    const auto m = md.match(v);
    if (!m.hasMatch()) return v;
    return m.captured(2) + u'/' + m.captured(1) + m.captured(3);
}

}  // namespace

Pessoa mapCsv(const QStringList& cells, const QList<int>& mapa) {
    // The mapping is built from the targets alone, with no column names and datasUS false, so
    // dates are read day first.
    return mapCsv(cells, mapeamento(mapa));
}

namespace {

// What the cells of a row give beyond the fields they fill at once: the parts of the name, of
// the street and of the birthday, the e-mails, telephones and addresses, and the observation's
// pieces in the order a card gives them (the notes, further e-mails, telephones and addresses,
// then the rest with their labels).
struct CsvPieces {
    struct Tel {
        int campo;  // telefone1, telefone2, celular, fax; -1 for the observation
        QString numero;
    };
    QString prefix, given, middle, family, suffix, street, ano, mes, dia;
    // obs, extras and labelled become the observation in that order; emails and phones are sorted
    // into fields or extras only in finish.
    QStringList obs, extras, labelled, emails;
    QList<Tel> phones;
    // Keyed by the address index of Mapeamento::endereco; as a QMap the addresses reach the
    // observation in key order.
    QMap<int, QStringList> enderecos;

    void extra(const QString& label, const QString& v) {
        extras << (label.isEmpty() ? v : label + QStringLiteral(": ") + v);
    }
    void other(const QString& label, const QString& v) {
        labelled << (label.isEmpty() ? v : label + QStringLiteral(": ") + v);
    }
    // The values of cell i, mapped to a; label is the cell's label column, when it has one.
    void take(Pessoa& p, int a, QStringList values, const QString& label, const Mapeamento& m,
              qsizetype i);
    // The person made whole from the pieces; dddMapped: a column gives the area code.
    void finish(Pessoa& p, bool dddMapped);
};

// mapCsv calls this only with a non-empty values list, which keeps takeFirst and first from
// running on an empty list.
void CsvPieces::take(Pessoa& p, int a, QStringList values, const QString& label,
                     const Mapeamento& m, qsizetype i) {
    switch (a) {
        case kPrimeiroNome:
            // A later column for the same name part replaces an earlier one.
            given = values.join(u' ');
            break;
        case kNomeDoMeio:
            middle = values.join(u' ');
            break;
        case kSobrenome:
            family = values.join(u' ');
            break;
        case kPrefixoNome:
            prefix = values.join(u' ');
            break;
        case kSufixoNome:
            suffix = values.join(u' ');
            break;
        case kEndereco:
            // Only the first value of the first street column becomes the street; once it is set,
            // every further value goes to the observation as "End: …".
            if (street.isEmpty()) street = values.takeFirst();
            for (const QString& s : values) extra(QStringLiteral("End"), s.simplified());
            break;
        case kEmailOutro:
            emails << values;
            break;
        case kTelefone: {
            const int kind = tipoTelefone(label);
            for (const QString& t : values) phones << Tel{kind, t};
            break;
        }
        case kTelefoneOutro:
            for (const QString& t : values) phones << Tel{-1, t};
            break;
        case kEnderecoOutro:
            // QList::value gives 0 beyond the list. Columns sharing an index add to one list,
            // which finish joins into a single "End: …" entry.
            enderecos[m.endereco.value(i)] << values.join(QStringLiteral(", ")).simplified();
            break;
        case kObsRotulada: {
            // The mapping's own label wins over the paired label column; rotulo[i] is read only
            // after value(i) has shown it non-empty, so i is in range.
            const QString name = m.rotulo.value(i).isEmpty() ? label : m.rotulo[i];
            other(name, values.join(QStringLiteral(", ")));
            break;
        }
        case kAnoNascimento:
            // Only the first of several listed values counts for a birthday part.
            ano = values.first();
            break;
        case kMesNascimento:
            mes = values.first();
            break;
        case kDiaNascimento:
            dia = values.first();
            break;
        case cObservacao:
            obs << values;
            break;
        case cEmail:
            // A cEmail column's first value goes to the front, so it becomes the main e-mail even
            // when a kEmailOutro column came before it.
            emails.insert(0, values.takeFirst());
            emails << values;
            break;
        case cTelefone1:
        case cTelefone2:
        case cCelular:
        case cFax:
            for (const QString& t : values) phones << Tel{a, t};
            break;
        default:
            // Targets not handled above and outside the fields are dropped.
            if (a < 0 || a >= kCampoCount) break;
            // A second column for a field that has its value: to the observation.
            if (p[a].isEmpty()) p[a] = values.takeFirst();
            for (const QString& s : values) other(columnName(a), s);
            break;
    }
}

// Order matters: every step before the last may add to extras or labelled, and the observation is
// built from them only at the end.
void CsvPieces::finish(Pessoa& p, bool dddMapped) {
    // Only when no column filled the name: prefix "Dr.", given "Ana", family "Lima" give "Dr. Ana
    // Lima".
    if (p[cNome].isEmpty()) {
        QStringList parts;
        for (const QString* s : {&prefix, &given, &middle, &family, &suffix})
            if (!s->isEmpty()) parts << *s;
        p[cNome] = parts.join(u' ');
    }
    if (!street.isEmpty() && p[cRua].isEmpty()) {
        QString logr, rua, num, compl_ = p[cComplemento];
        // The current complement goes in so the split can extend it; logradouro and number are
        // taken only where still empty.
        splitStreetLines(street, logr, rua, num, compl_);
        if (p[cLogradouro].isEmpty()) p[cLogradouro] = logr;
        if (p[cNumeroCasa].isEmpty()) p[cNumeroCasa] = num;
        p[cRua] = rua;
        p[cComplemento] = compl_;
    }
    // With ano "1969", mes "8" and dia "23" this gives "1969-08-23"; an empty, zero or non-numeric
    // year gives "--08-23". A month or day without the other is dropped.
    if (p[cDtNascimento].isEmpty() && !mes.isEmpty() && !dia.isEmpty()) {
        const int y = ano.toInt(), mo = mes.toInt(), d = dia.toInt();
        p[cDtNascimento] = y > 0 ? QStringLiteral("%1-%2-%3")
                                       .arg(y, 4, 10, QLatin1Char('0'))
                                       .arg(mo, 2, 10, QLatin1Char('0'))
                                       .arg(d, 2, 10, QLatin1Char('0'))
                                 : QStringLiteral("--%1-%2")
                                       .arg(mo, 2, 10, QLatin1Char('0'))
                                       .arg(d, 2, 10, QLatin1Char('0'));
    } else if (!ano.isEmpty() && p[cDtNascimento].isEmpty()) {
        // A year without month and day is kept only as text in the observation.
        other(QStringLiteral("Ano de nascimento"), ano);
    }
    for (const QString& e : emails) {
        // The first e-mail fills the field when empty; repeats that differ only in case are
        // dropped, the others go to the observation.
        if (p[cEmail].isEmpty())
            p[cEmail] = e;
        else if (e.compare(p[cEmail], Qt::CaseInsensitive) != 0)
            extra(QStringLiteral("E-mail"), e);
    }
    for (const Tel& t : phones) {
        QString extension;
        // The extension comes back apart, so it can be noted beside the number.
        const QString number = phoneText(t.numero, &extension);
        int slot = -1;
        if (t.campo == cTelefone1 || t.campo == cTelefone2) {
            const int second = t.campo == cTelefone1 ? cTelefone2 : cTelefone1;
            // The two telephone slots stand in for each other: two cTelefone1 columns fill
            // telephone1, then telephone2, and a third goes to the observation. Cellphone and fax
            // take only their own slot, and -1 always goes to the observation.
            slot = p[t.campo].isEmpty() ? t.campo : p[second].isEmpty() ? second : -1;
        } else if (t.campo >= 0 && p[t.campo].isEmpty()) {
            slot = t.campo;
        }
        if (slot >= 0)
            p[slot] = number;
        else
            extra(QStringLiteral("Tel"), number);
        if (!extension.isEmpty()) extra(QStringLiteral("Ramal de %1").arg(number), extension);
    }
    for (const QStringList& parts : enderecos)
        extra(QStringLiteral("End"), parts.join(QStringLiteral(", ")));
    // Only when no column gives the area code. The first number carrying one sets it, and numbers
    // with that same code drop it. With telephone1 under "11" and cellphone under "21", cDdd
    // becomes "11" and the cellphone keeps its code.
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
    // The observation column is replaced only when pieces exist, each piece joined with "; ".
    if (!obs.isEmpty() || !extras.isEmpty() || !labelled.isEmpty()) {
        p.observacoes = obs + extras + labelled;
        p[cObservacao] = p.observacoes.join(QStringLiteral("; "));
    }
}

}  // namespace

Pessoa mapCsv(const QStringList& cells, const Mapeamento& m) {
    Pessoa p;
    CsvPieces pieces;
    bool dddMapped = false;
    // The whole mapping is checked, even columns past this row's end, so every row takes the area
    // code the same way.
    for (qsizetype i = 0; i < m.alvo.size(); ++i)
        if (m.alvo[i] == cDdd) dddMapped = true;
    // Extra cells beyond the mapping are ignored; missing cells of a short row are skipped.
    for (qsizetype i = 0; i < m.alvo.size() && i < cells.size(); ++i) {
        const int a = m.alvo[i];
        // Label columns give nothing themselves; their text is read through m.par for the column
        // beside them.
        if (a == kIgnorar || a == kRotuloPar || a == kRepetida) continue;
        QString v = cells[i].trimmed();
        // The date is converted first so a date of nothing becomes empty and the cell is skipped;
        // the zero-date test also drops such a value in any other column.
        if (isDate(a)) v = dataDoArquivo(v, m.datasUS);
        if (v.isEmpty() || dataDeNada(v)) continue;
        if (a == kGrupos || a == kGruposLista) {
            const QStringList names =
                a == kGrupos ? splitGroups(v) : v.split(QLatin1String(" ::: "));
            for (const QString& g : names) {
                const QString name = g.trimmed();
                // Groups of the address book itself ("* myContacts") are no groups of ours.
                if (!name.isEmpty() && !name.startsWith(QLatin1String("* "))) p.grupos << name;
            }
            continue;
        }
        // Google gives several values of one kind in one cell, " ::: " between them.
        QStringList values;
        // Parts are trimmed and empty ones dropped: "a@x ::: ::: b@y" gives two values.
        for (const QString& part : v.split(QLatin1String(" ::: ")))
            if (!part.trimmed().isEmpty()) values << part.trimmed();
        if (values.isEmpty()) continue;
        // cells.value gives an empty label when the label column lies beyond this row.
        const QString label = m.par.value(i, -1) >= 0 ? cells.value(m.par[i]).trimmed() : QString();
        pieces.take(p, a, std::move(values), label, m, i);
    }
    pieces.finish(p, dddMapped);
    return p;
}

// ---- Reading a file ---------------------------------------------------------------------------

std::unique_ptr<QIODevice> Fonte::abre(QString& why) const {
    // An empty path means bytes in memory. Each call gives a new device read from the start, which
    // lets every pass read the source again.
    if (caminho.isEmpty()) {
        auto b = std::make_unique<QBuffer>();
        b->setData(bytes);
        b->open(QIODevice::ReadOnly);
        return b;
    }
    auto f = std::make_unique<QFile>(caminho);
    // On failure the reason goes into why and null is returned.
    if (!f->open(QIODevice::ReadOnly)) {
        why = QStringLiteral("Não foi possível ler o arquivo \"%1\": %2")
                  .arg(caminho, f->errorString());
        return nullptr;
    }
    return f;
}

namespace {

bool beginsCard(QStringView line) {
    return line.trimmed().startsWith(QLatin1String("BEGIN:VCARD"), Qt::CaseInsensitive);
}

// "VERSION:3.0" gives "3.0"; 8 is the length of "VERSION:".
QString versionOf(QStringView line) {
    const QStringView t = line.trimmed();
    if (!t.startsWith(QLatin1String("VERSION:"), Qt::CaseInsensitive)) return {};
    return t.mid(8).trimmed().toString();
}

Fonte inicia(Fonte f, const QStringList& labels, bool lembrar) {
    // abre writes its failure into f.erro, so an unopenable source returns carrying its reason.
    auto dev = f.abre(f.erro);
    if (!dev) return f;
    ContactsReader in(*dev);
    f.encoding = in.encoding();
    // The beginning of the file: enough to see its kind, delimiter, header and a few rows.
    constexpr qsizetype kAmostra = 256 * 1024;
    QString sample;
    bool vcard = false, more = false;
    Line l;
    int lines = 0;
    while (in.next(l)) {
        // A card beginning anywhere in the sample makes the whole file vCard, and versions are
        // collected only from there on.
        if (!vcard && beginsCard(l.text)) vcard = true;
        if (vcard) {
            const QString v = versionOf(l.text);
            if (!v.isEmpty() && !f.versoes.contains(v)) f.versoes << v;
        }
        sample += l.text;
        sample += l.end;
        // The sample stops past 256 KiB of characters or at 5000 lines; more records that lines
        // were left unread.
        if (sample.size() > kAmostra || ++lines >= 5000) {
            more = true;
            break;
        }
    }
    // A reader error makes the source unreadable; naoTexto tells bytes that are no text from other
    // failures.
    if (!in.error().isEmpty()) {
        f.erro = in.error();
        f.naoTexto = in.notText();
        return f;
    }
    if (vcard) {
        f.tipo = Fonte::Tipo::VCard;
        f.descricao = QStringLiteral("vCard %1")
                          .arg(f.versoes.isEmpty() ? QStringLiteral("?") : f.versoes.join(u'/'));
        return f;
    }
    f.tipo = Fonte::Tipo::Csv;
    f.delimitador = detectDelimiter(sample);
    QList<CsvRecord> records = parseCsv(sample, f.delimitador);
    if (more && !records.isEmpty()) records.removeLast();  // perhaps cut by the sample's end
    // A tab is named in words and any other delimiter shown quoted, as in "separador \";\"".
    const QString sep = f.delimitador == u'\t' ? QStringLiteral("tabulação")
                                               : QStringLiteral("\"%1\"").arg(f.delimitador);
    f.descricao = QStringLiteral("CSV, %1, separador %2").arg(encodingName(f.encoding), sep);
    if (records.isEmpty()) return f;
    const QStringList& first = records.first().cells;
    f.cabecalho = pareceCabecalho(first, labels);
    if (f.cabecalho) {
        f.colunas = first;
        // A remembered mapping is looked up only when lembrar; finding none falls back to the
        // header names.
        f.mapa = lembrar ? mapaLembrado(first) : QList<int>{};
        if (f.mapa.isEmpty()) f.mapa = mapaPorCabecalho(first, labels);
        f.datasUS = datasAmericanas(first);
        records.removeFirst();
    } else {
        // Without a header the first 50 rows choose the targets, and columns are named "Coluna 1"…
        // as many as the mapping holds.
        f.mapa = mapaSemCabecalho(records.mid(0, 50));
        for (qsizetype i = 0; i < f.mapa.size(); ++i)
            f.colunas << QStringLiteral("Coluna %1").arg(i + 1);
    }
    // At most 50 example rows, after the header was removed.
    for (qsizetype i = 0; i < records.size() && i < 50; ++i) f.amostra << records[i].cells;
    return f;
}

}  // namespace

Fonte abreFonte(const QString& path, const QStringList& labels, bool lembrar) {
    Fonte f;
    f.caminho = path;
    return inicia(std::move(f), labels, lembrar);
}

Fonte leFonte(const QByteArray& bytes, const QStringList& labels, bool lembrar) {
    Fonte f;
    f.bytes = bytes;
    return inicia(std::move(f), labels, lembrar);
}

Leitura percorre(const Fonte& f, const std::function<bool(Registro&&)>& take, qint64* bytes) {
    Leitura out;
    // An error found when opening is returned without reading again.
    if (!f.erro.isEmpty()) return {f.erro, f.naoTexto};
    auto dev = f.abre(out.erro);
    if (!dev) return out;
    ContactsReader in(*dev);
    // Empty when the reader reached the end without trouble.
    auto stopped = [&] { return Leitura{in.error(), in.notText()}; };
    if (f.tipo == Fonte::Tipo::VCard) {
        forEachVCard(in, [&](VCard&& c) {
            Registro r;
            r.pessoa = mapVCard(c);
            r.linha = c.line;
            if (bytes) *bytes = in.bytesRead();
            return take(std::move(r));
        });
        return stopped();
    }
    CsvParser parser(f.delimitador);
    // The mapping is built once per pass, with column names and the date order.
    const Mapeamento m = mapeamento(f.mapa, f.colunas, f.datasUS);
    bool first = true;
    auto give = [&](CsvRecord& rec) {
        if (first) {
            first = false;
            // The header row is skipped by being first, not by content.
            if (f.cabecalho) return true;
        }
        Registro r;
        r.pessoa = mapCsv(rec.cells, m);
        r.linha = rec.line;
        // The pointer is into rec, which the parser reuses; it is valid only during take.
        r.celulas = &rec.cells;
        if (rec.tooLong)
            r.pessoa.fora << QStringLiteral(
                "o resto da linha: passa de 1 MB (aspas que não se fecham?)");
        if (bytes) *bytes = in.bytesRead();
        return take(std::move(r));
    };
    Line l;
    CsvRecord rec;
    while (in.next(l))
        if (parser.line(l.text, l.end, l.number, rec) && !give(rec)) return {};
    if (!in.error().isEmpty()) return stopped();
    // A record still open when the input ends is handed over here.
    if (parser.finish(rec)) give(rec);
    return {};
}

qint64 Fonte::tamanho() const {
    return caminho.isEmpty() ? bytes.size() : QFileInfo(caminho).size();
}

QList<Registro> registros(const Fonte& f) {
    QList<Registro> out;
    percorre(f, [&](Registro&& r) {
        // Cleared because the pointer would dangle once percorre returns.
        r.celulas = nullptr;
        out << std::move(r);
        return true;
    });
    return out;
}

Exame examina(const Fonte& f) {
    Exame e;
    if (!f.erro.isEmpty()) {
        e.erro = f.erro;
        e.naoTexto = f.naoTexto;
        return e;
    }
    auto dev = f.abre(e.erro);
    if (!dev) return e;
    ContactsReader in(*dev);
    Line l;
    bool inQuotes = false;
    const bool vcard = f.tipo == Fonte::Tipo::VCard;
    while (in.next(l)) {
        if (vcard) {
            // Cards are counted by their BEGIN lines; up to 5 distinct versions are gathered.
            if (beginsCard(l.text)) {
                ++e.registros;
            } else if (e.versoes.size() < 5) {
                const QString v = versionOf(l.text);
                if (!v.isEmpty() && !e.versoes.contains(v)) e.versoes << v;
            }
            continue;
        }
        // A record starts on a line that is not inside quotes (an odd count of quotes opens or
        // closes them): close enough to count the records for progress.
        if (!inQuotes && !QStringView(l.text).trimmed().isEmpty()) ++e.registros;
        // A line with one quote, "\"Rua A,", opens quotes, and the next line's lone quote closes
        // them, so that two-line record counts once; blank lines outside quotes are not counted.
        if (l.text.count(u'"') % 2) inQuotes = !inQuotes;
    }
    e.erro = in.error();
    e.naoTexto = in.notText();
    e.bytes = in.bytesRead();
    // Only a CSV with a header has a row that is no record.
    if (!vcard && f.cabecalho && e.registros > 0) --e.registros;
    return e;
}

QString descricaoCom(const Fonte& f, qint64 registros) {
    if (f.tipo != Fonte::Tipo::VCard) return f.descricao;
    // Versions come from the opening sample: versions "2.1" and "3.0" with 120 cards give "vCard
    // 2.1/3.0, 120 cartões".
    return QStringLiteral("vCard %1, %2 cartões")
        .arg(f.versoes.isEmpty() ? QStringLiteral("?") : f.versoes.join(u'/'))
        .arg(registros);
}

}  // namespace permuto
