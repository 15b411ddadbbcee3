/*
 * Moves people between the CLIENTES table and contact files. exporta lists the person numbers
 * once, then reads them by number range in blocks, each block and its group links under one read
 * transaction. It writes each person as a CSV line, a webmail CSV line or a vCard, flushing UTF-8
 * bytes to the device about every megabyte. On import, decide runs each record through prepara and
 * an Indice of stored e-mails, folded names and registration numbers, then picks refuse, include,
 * update or skip. previa only counts those choices, while importa writes them chunk by chunk and
 * feeds the Indice, so repeats inside the file are caught too.
 */
#include "permuto/registro.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTimeZone>
#include <algorithm>
#include <optional>
#include <vector>

#include "db/connection.h"
#include "db/dialect.h"
#include "db/recordset.h"
#include "ground/text_rules/text_rules.h"
#include "permuto/vcard.h"

namespace permuto {

// Display names of the export formats; empty for a value outside the four cases.
QString formatoNome(Formato f) {
    switch (f) {
        case Formato::Csv:
            return QStringLiteral("CSV");
        case Formato::CsvWebmail:
            return QStringLiteral("CSV para webmail");
        case Formato::VCard30:
            return QStringLiteral("vCard 3.0");
        case Formato::VCard40:
            return QStringLiteral("vCard 4.0");
    }
    return {};
}

Formato formatoDoArquivo(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Only a .vcf or .vcard suffix, in any case, selects vCard, and version 3.0 at that; every
    // other path, including one with no suffix, is read as CSV.
    if (suffix == u"vcf" || suffix == u"vcard") return Formato::VCard30;
    return Formato::Csv;
}

QStringList rotulos(db::Database& db) {
    QStringList labels = db::loadParameters(db).labels;
    while (labels.size() < 12) labels << QString();
    return labels;
}

namespace {

QString dateText(const QVariant& v) {
    if (v.isNull()) return {};
    const QString t = text_rules::Texto_Campo(v, text_rules::FieldKind::Date);
    // The shared empty-date text is turned into an empty cell, so a blank date is not exported as
    // that text.
    return t == text_rules::kEmptyDate ? QString() : t;
}

// Maps every group number in GRUPOS to its name, whatever its situation; group links are
// translated through this map on export.
QHash<int, QString> groupNames(db::Database& db) {
    QHash<int, QString> out;
    auto rs = db.openRecordset(QStringLiteral("select numero, nome from GRUPOS"),
                               db::RecordsetType::Snapshot);
    while (!rs->eof()) {
        out.insert(rs->value(0).toInt(), rs->value(1).toString());
        rs->moveNext();
    }
    return out;
}

// A date as the file keeps it ("yyyy-mm-dd", perhaps with a time) as "dd/mm/yyyy".
QString storedDateText(QStringView stored) {
    // The fast path below moves characters rather than parsing, so "yyyy-mm-dd" or "yyyy-mm-dd
    // hh:mm" becomes "dd/mm/yyyy" without building a QDate.
    if (stored.isEmpty()) return {};
    // Only used after the size check has passed, so indices 0 to 9 always exist.
    auto digits = [&](int from, int n) {
        for (int i = from; i < from + n; ++i)
            if (stored[i] < u'0' || stored[i] > u'9') return false;
        return true;
    };
    // The usual form, rearranged without reading it as a date.
    if (stored.size() >= 10 && digits(0, 4) && stored[4] == u'-' && digits(5, 2) &&
        stored[7] == u'-' && digits(8, 2) && (stored.size() == 10 || stored[10] == u' ')) {
        QString out(10, Qt::Uninitialized);
        QChar* o = out.data();
        o[0] = stored[8], o[1] = stored[9], o[2] = u'/', o[3] = stored[5], o[4] = stored[6];
        o[5] = u'/', o[6] = stored[0], o[7] = stored[1], o[8] = stored[2], o[9] = stored[3];
        return out;
    }
    // Any other stored form goes through the database dialect's parser; text it cannot read
    // exports as an empty cell.
    const auto d = db::dialect::parseStoredDate(stored.toString());
    return d ? d->date().toString(text_rules::kQtDateFormat) : QString();
}

// One person read column by column (select has %1 and %2 for the range of numbers).
void readOne(db::Database& db, const QString& select, qint64 numero, Pessoa& p) {
    // The range [numero, numero + 1) selects just this number. If no row comes back, every field
    // is left empty rather than failing.
    auto rs = db.openRecordset(select.arg(numero).arg(numero + 1), db::RecordsetType::Snapshot);
    for (int c = 0; c < kCampoCount; ++c) {
        const QVariant v = rs->eof() ? QVariant() : rs->value(c);
        // Date columns pass through dateText, so a null or placeholder date becomes empty; other
        // null columns become empty strings.
        p[c] = isDate(c) ? dateText(v) : v.isNull() ? QString() : v.toString();
    }
}

// Builds one row for the webmail CSV format. Phones get the DDD as a "(ddd) " prefix, and a phone
// equal to "0" (the placeholder for new people) counts as empty. Each value column is preceded by
// a type label that appears only when the value is present. Groups are joined with " ::: " and the
// birth date is rewritten as yyyy-MM-dd.
QStringList webmailRow(const Pessoa& p) {
    const QString prefix = p[cDdd].isEmpty() ? QString() : u'(' + p[cDdd] + QStringLiteral(") ");
    auto phone = [&](int c) { return p[c].isEmpty() || p[c] == u"0" ? QString() : prefix + p[c]; };
    // The name is split at its last space, "A B C" giving "A B" and "C"; with no space (or only a
    // leading one, sp <= 0) the whole name is the first name and the last name is empty.
    const qsizetype sp = p[cNome].lastIndexOf(u' ');
    QString street = p[cLogradouro].isEmpty() ? p[cRua] : p[cLogradouro] + u' ' + p[cRua];
    if (!p[cNumeroCasa].isEmpty()) street += QStringLiteral(", ") + p[cNumeroCasa];
    const QDate birth = readDate(p[cDtNascimento], false);
    // A "-" postal code is exported as empty.
    const QString cep = p[cCep].trimmed() == u"-" ? QString() : p[cCep];
    QStringList groups;
    for (const QString& g : p.grupos) groups << g;
    return QStringList{
        p[cNome],
        sp > 0 ? p[cNome].left(sp) : p[cNome],
        sp > 0 ? p[cNome].mid(sp + 1) : QString(),
        birth.isValid() ? birth.toString(QStringLiteral("yyyy-MM-dd")) : QString(),
        p[cSexo] == u"M"   ? QStringLiteral("male")
        : p[cSexo] == u"F" ? QStringLiteral("female")
                           : QString(),
        p[cObservacao],
        groups.join(QStringLiteral(" ::: ")),
        p[cEmail].isEmpty() ? QString() : QStringLiteral("* Home"),
        p[cEmail],
        phone(cTelefone1).isEmpty() ? QString() : QStringLiteral("Home"),
        phone(cTelefone1),
        phone(cTelefone2).isEmpty() ? QString() : QStringLiteral("Other"),
        phone(cTelefone2),
        phone(cCelular).isEmpty() ? QString() : QStringLiteral("Mobile"),
        phone(cCelular),
        phone(cFax).isEmpty() ? QString() : QStringLiteral("Home Fax"),
        phone(cFax),
        street.trimmed().isEmpty() ? QString() : QStringLiteral("Home"),
        street.trimmed(),
        p[cComplemento],
        p[cCidade],
        p[cEstado],
        cep,
        p[cPais],
    };
}

}  // namespace

// Writes every person, or only those in opcoes.grupo when it is set, to out in the chosen format.
// It returns the number written and whether the observer cancelled. A short write throws db::Error
// with ErrorKind::Io, and by then part of the data may already be on the device.
ResultadoExportacao exporta(db::Database& db, const OpcoesExportacao& opcoes, QIODevice& out,
                            db::WorkObserver* observer) {
    ResultadoExportacao r;
    const QStringList labels = rotulos(db);
    const QHash<int, QString> names = groupNames(db);
    // The people are read a block of 10,000 numbers at a time, each block one statement read
    // in one pass (the "0 as k" column makes it a plain query rather than a cursor that would
    // read each row on its own), inside one read transaction: the file is locked once per
    // block, and Telmora may write between blocks.
    const QString inGroup = opcoes.grupo
                                ? QStringLiteral(
                                      " and numero in (select numero_cliente from CLIENTES_GRUPOS "
                                      "where numero_grupo=%1)")
                                      .arg(opcoes.grupo)
                                : QString();
    // The list only sets block boundaries and the progress total; people are then read by number
    // range, so one added later inside a range is read with its block.
    std::vector<qint64> numbers;
    {
        db::Transaction reading(db);
        auto rs = db.openRecordset(
            QStringLiteral("select numero, 0 as k from CLIENTES where numero is not null") +
                inGroup + QStringLiteral(" order by numero"),
            db::RecordsetType::Snapshot);
        // recordCount can be negative, so it is clamped to 0 before reserving.
        numbers.reserve(size_t(std::max(0, rs->recordCount())));
        for (; !rs->eof(); rs->moveNext()) numbers.push_back(rs->value(0).toLongLong());
    }
    // Each person comes as one text, the columns joined by the unit separator (U+001F), so
    // that a block is a few values rather than forty per person; a person whose text holds
    // that character itself is read again column by column.
    QStringList columns, joined;
    for (int c = 0; c < kCampoCount; ++c) {
        columns << columnName(c);
        // nz turns a null column into an empty string, so an ordinary person yields exactly
        // kCampoCount - 1 separators, which readBlock checks.
        joined << QStringLiteral("nz(%1,'')").arg(columnName(c));
    }
    const QString selectJoined =
        QStringLiteral("select numero, ") + joined.join(QStringLiteral(" & char(31) & ")) +
        QStringLiteral(" as linha from CLIENTES where numero >= %1 and numero < %2") + inGroup +
        QStringLiteral(" order by numero");
    // The column-by-column fallback used by readOne for a person whose joined text is unusable.
    const QString select =
        QStringLiteral("select ") + columns.join(u',') +
        QStringLiteral(", 0 as k from CLIENTES where numero >= %1 and numero < %2") + inGroup +
        QStringLiteral(" order by numero");
    // Links are ordered by person and then group; the equal_range lookup and the repeat-skipping
    // loop in readBlock rely on that order.
    const QString selectLinks = QStringLiteral(
        "select numero_cliente, numero_grupo, 0 as k from CLIENTES_GRUPOS where numero_cliente >= "
        "%1 and numero_cliente < %2 order by numero_cliente, numero_grupo");

    const qint64 total = qint64(numbers.size());
    const bool csv = opcoes.formato == Formato::Csv || opcoes.formato == Formato::CsvWebmail;
    QString text;
    QByteArray bytes;
    // Text is gathered as a QString, converted to UTF-8 and appended to bytes, so CSV text and
    // vCard bytes reach out in the order they were produced; a short write throws.
    auto flush = [&] {
        if (!text.isEmpty()) {
            bytes += text.toUtf8();
            text.clear();
        }
        if (!bytes.isEmpty()) {
            if (out.write(bytes) != bytes.size())
                throw db::Error(
                    QStringLiteral("Não foi possível gravar o arquivo: ") + out.errorString(),
                    db::ErrorKind::Io);
            bytes.clear();
        }
    };
    if (csv) {
        bytes += "\xEF\xBB\xBF";  // spreadsheets then read the file as UTF-8
        // The own CSV header is built from the field labels, so campo1 to campo12 carry the user's
        // names for them.
        appendCsvRecord(
            text, opcoes.formato == Formato::Csv ? cabecalhoProprio(labels) : cabecalhoWebmail());
    }
    if (observer) observer->progress(0, total);

    // One block of people with their groups, read inside one read transaction.
    struct Row {
        QString joined;  // the columns joined by U+001F (empty when read column by column)
        Pessoa whole;    // the groups always; the columns when read column by column
    };
    // end is the index in numbers where the next block starts.
    struct Block {
        std::vector<Row> people;
        size_t end = 0;
    };
    auto readBlock = [&](size_t first) {
        // With kBlock 10000 and numbers 1 to 25000, the blocks read [1, 10001), [10001, 20001) and
        // [20001, 25001).
        constexpr size_t kBlock = 10000;
        // A block ends before a number, never inside the rows of one number.
        size_t end = std::min(numbers.size(), first + kBlock);
        while (end < numbers.size() && numbers[end] == numbers[end - 1]) ++end;
        // to is the first number of the next block, or the last number + 1 for the final block, so
        // consecutive ranges neither overlap nor leave gaps.
        const qint64 from = numbers[first];
        const qint64 to = end < numbers.size() ? numbers[end] : numbers.back() + 1;
        Block block;
        block.end = end;
        std::vector<std::pair<qint64, int>> links;
        // Kept outside the transaction's scope: the people rows are walked after the transaction
        // ends, relying on the one-pass read described above.
        std::unique_ptr<db::Recordset> rs;
        {
            db::Transaction reading(db);
            rs = db.openRecordset(selectJoined.arg(from).arg(to), db::RecordsetType::Snapshot);
            auto ls = db.openRecordset(selectLinks.arg(from).arg(to), db::RecordsetType::Snapshot);
            for (; !ls->eof(); ls->moveNext())
                links.emplace_back(ls->value(0).toLongLong(), ls->value(1).toInt());
        }
        block.people.reserve(end - first);
        for (; !rs->eof(); rs->moveNext()) {
            Row& row = block.people.emplace_back();
            Pessoa& p = row.whole;
            const qint64 numero = rs->value(0).toLongLong();
            row.joined = rs->value(1).toString();
            // A person whose fields hold U+001F themselves gives the wrong separator count, so the
            // text is dropped and the person is read column by column instead.
            if (row.joined.count(QChar(0x1F)) != kCampoCount - 1) {
                row.joined.clear();
                readOne(db, select, numero, p);
            }
            // Only the person number is compared, so the pair's group part does not matter for the
            // lookup.
            auto [lo, hi] =
                std::equal_range(links.begin(), links.end(), std::pair<qint64, int>(numero, 0),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
            // Because links are sorted, repeated links to the same group are adjacent and last
            // skips them. A group number with no row in GRUPOS is left out.
            int last = -1;
            for (auto it = lo; it != hi; ++it) {
                if (it->second != last && names.contains(it->second))
                    p.grupos << names.value(it->second);
                last = it->second;
            }
        }
        return block;
    };

    QStringList cells;
    {
        // Each block is fully written and flushed before the next is read, so memory stays at
        // about one block.
        for (size_t done = 0; done < numbers.size();) {
            Block block = readBlock(done);
            for (Row& row : block.people) {
                Pessoa& p = row.whole;
                if (!row.joined.isEmpty()) {
                    const QStringView all(row.joined);
                    // The own CSV format writes straight from the joined text without building a
                    // Pessoa: dates pass through storedDateText, other cells are quoted as CSV,
                    // and groups go last, joined by ';'.
                    if (opcoes.formato == Formato::Csv) {
                        // Straight from the joined text into the line.
                        qsizetype at = 0;
                        for (int c = 0; c < kCampoCount; ++c) {
                            qsizetype next = all.indexOf(QChar(0x1F), at);
                            if (next < 0) next = all.size();
                            const QStringView v = all.mid(at, next - at);
                            if (c) text += u',';
                            if (isDate(c))
                                text += storedDateText(v);
                            else
                                appendCsvField(text, v);
                            // Moves past the separator; after the last field, next is the text
                            // size, so at is never read again.
                            at = next + 1;
                        }
                        text += u',';
                        appendCsvField(text, p.grupos.join(u';'));
                        text += QLatin1String("\r\n");
                        if (text.size() > (1 << 20)) flush();
                        ++r.pessoas;
                        // The count is taken here because continue skips the shared counting at
                        // the end of the loop.
                        continue;
                    }
                    // The separator count was checked in readBlock, so parts has exactly
                    // kCampoCount entries.
                    const QList<QStringView> parts = all.split(QChar(0x1F));
                    for (int c = 0; c < kCampoCount; ++c)
                        p[c] = isDate(c) ? storedDateText(parts[c]) : parts[c].toString();
                }
                switch (opcoes.formato) {
                    case Formato::Csv:
                        cells.clear();
                        for (int c = 0; c < kCampoCount; ++c) cells << p[c];
                        cells << p.grupos.join(u';');
                        appendCsvRecord(text, cells);
                        break;
                    case Formato::CsvWebmail:
                        appendCsvRecord(text, webmailRow(p));
                        break;
                    case Formato::VCard30:
                    case Formato::VCard40:
                        // vCards are appended as bytes, so any pending text is flushed first to
                        // keep the output in order.
                        if (!text.isEmpty()) flush();
                        // The photo callback gets the person number; with no callback the card
                        // carries no photo.
                        bytes += writeVCard(
                            p,
                            opcoes.formato == Formato::VCard40 ? VCardVersion::V40
                                                               : VCardVersion::V30,
                            opcoes.foto ? opcoes.foto(p[cNumero].toLongLong()) : QByteArray());
                        break;
                }
                // Buffers are written out once either holds more than 1 << 20 units.
                if (text.size() > (1 << 20) || bytes.size() > (1 << 20)) flush();
                ++r.pessoas;
            }
            // Progress is reported per block. Cancellation is checked only when more numbers
            // remain, so a cancel during the last block still yields a complete output.
            done = block.end;
            flush();
            if (observer) {
                observer->progress(qint64(done), total);
                if (done < numbers.size() && observer->cancelRequested()) {
                    r.cancelado = true;
                    break;
                }
            }
        }
    }
    flush();
    return r;
}

// QSaveFile writes to a temporary file that replaces path only on commit. A cancelled export is
// discarded, and when exporta throws, the uncommitted file is dropped along with the QSaveFile, so
// path is never left half-written.
ResultadoExportacao exportaArquivo(db::Database& db, const OpcoesExportacao& opcoes,
                                   const QString& path, db::WorkObserver* observer) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw db::Error(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2")
                            .arg(path, file.errorString()),
                        db::ErrorKind::Io);
    ResultadoExportacao r = exporta(db, opcoes, file, observer);
    if (r.cancelado) {
        file.cancelWriting();
        return r;
    }
    if (!file.commit())
        throw db::Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                            .arg(path, file.errorString()),
                        db::ErrorKind::Io);
    return r;
}

// ---- Import ---------------------------------------------------------------------------------

QString Recusa::texto() const {
    // The refusal as shown to the user, prefixed with the file line it came from.
    return QStringLiteral("linha %1: %2").arg(linha).arg(motivo);
}

QString ResultadoImportacao::mensagem() const {
    // pulados counts people already in the database that were left untouched; a cancelled import
    // gets a prefix so the partial counts are not taken as complete.
    QString m = QStringLiteral(
                    "%1 incluído(s), %2 atualizado(s), %3 já existente(s) não "
                    "importado(s), %4 recusado(s).")
                    .arg(incluidos)
                    .arg(atualizados)
                    .arg(pulados)
                    .arg(recusados);
    if (cancelado) m = QStringLiteral("Importação cancelada. ") + m;
    return m;
}

namespace {

// The people already in the database, by e-mail, folded name and registration number, and the
// groups by folded name. Rows added by the import join them, so a file's own repeats count too.
class Indice {
  public:
    // Person numbers are listed once, then the name, e-mail and registration number are read in
    // blocks of 50,000 numbers. Each block's range is cut as in exporta, so rows sharing a number
    // fall in one block.
    explicit Indice(db::Database& db) {
        // Read in blocks of 50,000 numbers, each one statement read in one pass under one lock,
        // the three columns joined by U+001F (see exporta).
        std::vector<qint64> numbers;
        {
            db::Transaction reading(db);
            auto rs = db.openRecordset(QStringLiteral("select numero, 0 as k from CLIENTES where "
                                                      "numero is not null order by numero"),
                                       db::RecordsetType::Snapshot);
            for (; !rs->eof(); rs->moveNext()) numbers.push_back(rs->value(0).toLongLong());
        }
        email_.reserve(qsizetype(numbers.size()));
        nome_.reserve(qsizetype(numbers.size()));
        const QString select = QStringLiteral(
            "select numero, nz(nome,'') & char(31) & nz(email,'') & char(31) & nz(matricula,'') "
            "as l from CLIENTES where numero >= %1 and numero < %2");
        for (size_t first = 0; first < numbers.size();) {
            size_t end = std::min(numbers.size(), first + 50000);
            while (end < numbers.size() && numbers[end] == numbers[end - 1]) ++end;
            const qint64 to = end < numbers.size() ? numbers[end] : numbers.back() + 1;
            std::unique_ptr<db::Recordset> rs;
            {
                db::Transaction reading(db);
                // The rows are walked after the transaction closes, as in exporta.
                rs = db.openRecordset(select.arg(numbers[first]).arg(to),
                                      db::RecordsetType::Snapshot);
            }
            for (; !rs->eof(); rs->moveNext()) {
                const QString l = rs->value(1).toString();
                // A name holding the separator itself keeps it: e-mail and number are the last two.
                const qsizetype b = l.lastIndexOf(QChar(0x1F));
                const qsizetype a = b > 0 ? l.lastIndexOf(QChar(0x1F), b - 1) : -1;
                // A row with fewer than two separators is skipped and never enters the index.
                if (a < 0) continue;
                add(rs->value(0).toLongLong(), l.left(a), l.mid(a + 1, b - a - 1), l.mid(b + 1));
            }
            first = end;
        }
        auto gs = db.openRecordset(QStringLiteral("select numero, nome, situacao from GRUPOS"),
                                   db::RecordsetType::Snapshot);
        while (!gs->eof()) {
            const int n = gs->value(0).toInt();
            const QString key = chaveNome(gs->value(1).toString());
            // A group in use wins over a disabled one of the same name.
            if (!grupos_.contains(key) || gs->value(2).toString() != u"d") grupos_.insert(key, n);
            // Disabled groups count too, so a group created by the import never reuses an existing
            // number.
            maxGrupo_ = std::max(maxGrupo_, n);
            numerosGrupo_.insert(n);
            gs->moveNext();
        }
        const db::DbParameters par = db::loadParameters(db);
        // The default group from the parameters is used only when that group exists.
        if (numerosGrupo_.contains(par.grupo)) grupoPadrao_ = par.grupo;
    }
    // Each key keeps the first person number seen and empty keys are ignored, so rows added during
    // an import never take a key from a stored person.
    void add(qint64 n, const QString& nome, const QString& email, const QString& matricula) {
        const QString e = chaveEmail(email);
        if (!e.isEmpty() && !email_.contains(e)) email_.insert(e, n);
        const QString k = chaveNome(nome);
        if (!k.isEmpty() && !nome_.contains(k)) nome_.insert(k, n);
        const QString m = matricula.trimmed();
        if (!m.isEmpty() && !matricula_.contains(m)) matricula_.insert(m, n);
    }
    // The person a record repeats: same e-mail first, then same folded name; 0 for none.
    qint64 find(const Pessoa& p) const {
        const QString e = chaveEmail(p[cEmail]);
        if (!e.isEmpty())
            if (auto it = email_.constFind(e); it != email_.cend()) return it.value();
        if (auto it = nome_.constFind(chaveNome(p[cNome])); it != nome_.cend()) return it.value();
        return 0;
    }
    // 0 means no person holds this registration number.
    qint64 matricula(const QString& m) const { return matricula_.value(m.trimmed(), 0); }
    int grupo(const QString& name) const { return grupos_.value(chaveNome(name), 0); }
    // Only reserves the number and maps the name; the caller must insert the GRUPOS row itself.
    int novoGrupo(const QString& name) {
        const int n = ++maxGrupo_;
        grupos_.insert(chaveNome(name), n);
        return n;
    }
    int grupoPadrao() const { return grupoPadrao_; }
    int maxGrupo() const { return maxGrupo_; }

  private:
    QHash<QString, qint64> email_, nome_, matricula_;
    QHash<QString, int> grupos_;
    // Used only to check that the default group exists.
    QSet<int> numerosGrupo_;
    int maxGrupo_ = 0;
    int grupoPadrao_ = 0;
};

enum class Acao { Recusar, Incluir, Atualizar, Pular };

struct Decisao {
    Acao acao = Acao::Recusar;
    qint64 alvo = 0;  // the person updated
    QString motivo;
    Preparada prep;
};

// Prepares the record, then looks for a repeat by e-mail and folded name. A repeat is skipped or
// updated according to o.duplicados; with any other setting the record is included anyway. A
// registration number already held by someone else refuses the record unless o.repetirMatricula is
// set, and holding it on the person being updated is allowed. A refused record keeps Acao::Recusar
// with the reason in motivo.
Decisao decide(const Registro& r, const Indice& indice, const OpcoesImportacao& o) {
    Decisao d;
    if (auto why = prepara(r.pessoa, o.hoje, d.prep)) {
        d.motivo = *why;
        return d;
    }
    const qint64 existing = indice.find(d.prep.p);
    if (existing && o.duplicados == Duplicados::Pular) {
        d.acao = Acao::Pular;
        d.alvo = existing;
        return d;
    }
    d.acao = existing && o.duplicados == Duplicados::Atualizar ? Acao::Atualizar : Acao::Incluir;
    d.alvo = d.acao == Acao::Atualizar ? existing : 0;
    if (d.acao == Acao::Atualizar) {
        // Only what the file gives is written over the stored person.
        prepara(r.pessoa, o.hoje, d.prep, false);
    }
    const QString m = d.prep.p[cMatricula];
    if (!o.repetirMatricula && !m.isEmpty()) {
        const qint64 owner = indice.matricula(m);
        if (owner && owner != d.alvo) {
            d.acao = Acao::Recusar;
            d.motivo = QStringLiteral("a matrícula \"%1\" já existe").arg(m);
        }
    }
    return d;
}

// Dates are stored as midnight UTC of that day.
QDateTime storedDay(const QDate& d) {
    return QDateTime(d, QTime(0, 0), Qt::UTC);
}

}  // namespace

// Runs decide over every record without writing anything, to show what an import would do.
// Included records enter the Indice under negative numbers, so a later repeat in the file counts
// as existing. Refusals are listed up to 1000, and the first o.primeiras records that are not
// refused are kept with their prepared form.
Previa previa(db::Database& db, const QList<Registro>& registros, const OpcoesImportacao& o) {
    Previa p;
    Indice indice(db);
    qint64 fake = -1;
    for (const Registro& r : registros) {
        const Decisao d = decide(r, indice, o);
        switch (d.acao) {
            case Acao::Recusar:
                ++p.recusados;
                if (p.recusas.size() < 1000) p.recusas << Recusa{r.linha, d.motivo};
                continue;
            case Acao::Pular:
            case Acao::Atualizar:
                ++p.existentes;
                break;
            case Acao::Incluir:
                // A match here is possible only when o.duplicados neither skips nor updates; such
                // a repeat is still included but counted as existing.
                if (indice.find(d.prep.p))
                    ++p.existentes;
                else
                    ++p.novos;
                // Negative numbers cannot clash with stored people, since add keeps the first
                // number per key.
                indice.add(fake--, d.prep.p[cNome], d.prep.p[cEmail], d.prep.p[cMatricula]);
                break;
        }
        if (p.primeiras.size() < o.primeiras) p.primeiras << std::pair{r.linha, d.prep};
    }
    return p;
}

// Writes the decisions chunk by chunk through db::runInChunks with chunks of o.bloco records.
// sofar receives the totals of the committed chunks even when an exception escapes, so the caller
// can report what was written before the failure.
ResultadoImportacao importa(db::Database& db, const QList<Registro>& registros,
                            const OpcoesImportacao& o, db::WorkObserver* observer,
                            ResultadoImportacao* sofar) {
    ResultadoImportacao total, pending;
    Indice indice(db);
    // The condition matches no row and gives an empty updatable recordset, used only to add rows.
    auto people = db.openRecordset(QStringLiteral("select * from CLIENTES where numero=-1"),
                                   db::RecordsetType::Dynaset);
    auto links =
        db.openRecordset(QStringLiteral("select * from CLIENTES_GRUPOS where numero_cliente=-1"),
                         db::RecordsetType::Dynaset);
    int fieldOf[kCampoCount];
    // A column the table lacks gives a negative index, and that field is skipped when including.
    for (int c = 0; c < kCampoCount; ++c) fieldOf[c] = people->fieldIndex(columnName(c));
    const int fSem = people->fieldIndex(QStringLiteral("nome_sem_acento"));
    const int fDominio = people->fieldIndex(QStringLiteral("dominio"));
    const int lCliente = links->fieldIndex(QStringLiteral("numero_cliente"));
    const int lGrupo = links->fieldIndex(QStringLiteral("numero_grupo"));

    // A chunk's counts move into total only when the next chunk starts or the run ends, so a chunk
    // that fails and is rolled back never reaches total.
    auto fold = [&] {
        total.incluidos += pending.incluidos;
        total.atualizados += pending.atualizados;
        total.pulados += pending.pulados;
        total.recusados += pending.recusados;
        total.recusas += pending.recusas;
        pending = ResultadoImportacao{};
    };
    // Returns the group's number, inserting a new GRUPOS row in use for an unknown name; the
    // Indice maps the name at once, so later records reuse it.
    auto groupNumber = [&](const QString& name) {
        int g = indice.grupo(name);
        if (g) return g;
        g = indice.novoGrupo(name);
        db.execute(
            QStringLiteral("insert into GRUPOS (nome, numero, situacao) values (%1, %2, ' ')")
                .arg(db::sqlText(name))
                .arg(g));
        return g;
    };
    // Each link is added as its own row; the caller is responsible for not linking a person to a
    // group twice.
    auto addLink = [&](qint64 numero, int grupo) {
        links->addNew();
        links->setValue(lCliente, QVariant(numero).toInt());
        links->setValue(lGrupo, grupo);
        links->update();
    };

    auto work = [&](qint64 first, qint64 end) {
        fold();  // the previous chunk is committed
        // Recomputed at each chunk from the highest stored number: with a maximum of 41 the first
        // person included gets 42, and an empty table starts at 1.
        qint64 next = 1;
        {
            auto mx = db.openRecordset(QStringLiteral("select max(numero) from CLIENTES"),
                                       db::RecordsetType::Snapshot);
            if (!mx->eof() && !mx->value(0).isNull()) next = mx->value(0).toLongLong() + 1;
        }
        for (qint64 i = first; i < end; ++i) {
            const Registro& r = registros[i];
            const Decisao d = decide(r, indice, o);
            const Pessoa& p = d.prep.p;
            switch (d.acao) {
                case Acao::Recusar:
                    ++pending.recusados;
                    // The 1000 limit covers refusals from committed and pending chunks together.
                    if (total.recusas.size() + pending.recusas.size() < 1000)
                        pending.recusas << Recusa{r.linha, d.motivo};
                    break;
                case Acao::Pular:
                    ++pending.pulados;
                    break;
                case Acao::Incluir: {
                    const qint64 numero = next++;
                    people->addNew();
                    for (int c = 0; c < kCampoCount; ++c) {
                        if (fieldOf[c] < 0) continue;
                        if (c == cNumero) {
                            people->setValue(fieldOf[c], QVariant(int(numero)));
                        } else if (isDate(c)) {
                            // Dates come from the parsed values in prep, not from the text, and a
                            // missing date leaves the column unset.
                            const auto& day = c == cDtNascimento ? d.prep.nascimento
                                              : c == cDtAdesao   ? d.prep.adesao
                                                                 : d.prep.cadastro;
                            if (day) people->setValue(fieldOf[c], storedDay(*day));
                        } else {
                            people->setValue(fieldOf[c], p[c]);
                        }
                    }
                    people->setValue(fSem, d.prep.nomeSemAcento);
                    people->setValue(fDominio, d.prep.dominio);
                    people->update();
                    QList<int> groups;
                    for (const QString& g : p.grupos) groups << groupNumber(g);
                    // The default group applies only when the record names no group.
                    if (groups.isEmpty() && indice.grupoPadrao()) groups << indice.grupoPadrao();
                    // Two spellings that fold to one key, such as "São" and "Sao", give the same
                    // number; sorting and unique link it only once.
                    std::sort(groups.begin(), groups.end());
                    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
                    for (int g : groups) addLink(numero, g);
                    // Indexed at once, so a later record in the file repeating this person is
                    // treated as a duplicate.
                    indice.add(numero, p[cNome], p[cEmail], p[cMatricula]);
                    ++pending.incluidos;
                    break;
                }
                case Acao::Atualizar: {
                    QStringList sets;
                    for (int c = 0; c < kCampoCount; ++c) {
                        // Only fields the file gives are written; the number and the registration
                        // date of a stored person never change.
                        if (c == cNumero || c == cDtCadastro || p[c].isEmpty()) continue;
                        if (isDate(c)) {
                            const auto& day =
                                c == cDtNascimento ? d.prep.nascimento : d.prep.adesao;
                            if (day)
                                sets << columnName(c) + QStringLiteral("=#") +
                                            day->toString(QStringLiteral("MM/dd/yyyy")) + u'#';
                        } else {
                            sets << columnName(c) + u'=' + db::sqlText(p[c]);
                        }
                    }
                    // The name is always given (prepara refuses a blank one), so the accent-free
                    // name is always rewritten; the domain only when the file gives an e-mail.
                    sets << QStringLiteral("nome_sem_acento=") + db::sqlText(d.prep.nomeSemAcento);
                    if (!p[cEmail].isEmpty())
                        sets << QStringLiteral("dominio=") + db::sqlText(d.prep.dominio);
                    db.execute(QStringLiteral("update CLIENTES set ") + sets.join(u',') +
                               QStringLiteral(" where numero=") + QString::number(d.alvo));
                    // Existing group links are kept; only groups the person is not yet in are
                    // added.
                    for (const QString& g : p.grupos) {
                        const int n = groupNumber(g);
                        auto has = db.openRecordset(
                            QStringLiteral("select numero_grupo from CLIENTES_GRUPOS where "
                                           "numero_cliente=%1 and numero_grupo=%2")
                                .arg(d.alvo)
                                .arg(n),
                            db::RecordsetType::Snapshot);
                        if (has->eof()) addLink(d.alvo, n);
                    }
                    ++pending.atualizados;
                    break;
                }
            }
        }
    };
    try {
        const db::ChunkedResult cr = db::runInChunks(db, registros.size(), o.bloco, work, observer);
        fold();
        // cr.done is the number of records the chunk runner reports as processed.
        total.lidos = cr.done;
        total.cancelado = cr.cancelled;
    } catch (...) {
        // The chunk that failed was rolled back; what came before stays.
        total.lidos = total.incluidos + total.atualizados + total.pulados + total.recusados;
        if (sofar) *sofar = total;
        throw;
    }
    if (sofar) *sofar = total;
    return total;
}

}  // namespace permuto
