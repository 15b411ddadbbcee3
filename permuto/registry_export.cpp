#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTimeZone>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "db/address.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "db/recordset.h"
#include "ground/text_rules/text_rules.h"
#include "middle/frame/frame.h"
#include "middle/frame/photo_files.h"
#include "permuto/registry.h"
#include "permuto/vcard.h"

namespace permuto {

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
    return t == text_rules::kEmptyDate ? QString() : t;
}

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
    if (stored.isEmpty()) return {};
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
    const auto d = db::dialect::parseStoredDate(stored.toString());
    return d ? d->date().toString(text_rules::kQtDateFormat) : QString();
}

QStringList webmailRow(const Pessoa& p) {
    const QString prefix = p[cDdd].isEmpty() ? QString() : u'(' + p[cDdd] + QStringLiteral(") ");
    auto phone = [&](int c) { return p[c].isEmpty() || p[c] == u"0" ? QString() : prefix + p[c]; };
    const qsizetype sp = p[cNome].lastIndexOf(u' ');
    QString street = p[cLogradouro].isEmpty() ? p[cRua] : p[cLogradouro] + u' ' + p[cRua];
    if (!p[cNumeroCasa].isEmpty()) street += QStringLiteral(", ") + p[cNumeroCasa];
    const QDate birth = readDate(p[cDtNascimento], false);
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

// The numbers of the people to export, in order, read as one text ("1,2,5,…") rather than a
// row each: a million rows would be a million small allocations in the engine layer.
std::vector<qint64> exportNumbers(db::Database& db, const QString& inGroup) {
    std::vector<qint64> numbers;
    db::Transaction reading(db);
    auto rs = db.openRecordset(
        QStringLiteral("select group_concat(numero) as l from (select numero from CLIENTES where "
                       "numero is not null") +
            inGroup + QStringLiteral(" order by numero)"),
        db::RecordsetType::Snapshot);
    if (rs->eof()) return numbers;
    const QString all = rs->value(0).toString();
    numbers.reserve(size_t(all.size() / 6 + 1));
    qint64 n = 0;
    bool any = false, negative = false;
    for (const QChar ch : all) {
        if (ch == u',') {
            if (any) numbers.push_back(negative ? -n : n);
            n = 0, any = false, negative = false;
        } else if (ch == u'-') {
            negative = true;
        } else {
            n = n * 10 + (ch.unicode() - u'0');
            any = true;
        }
    }
    if (any) numbers.push_back(negative ? -n : n);
    if (!std::is_sorted(numbers.begin(), numbers.end())) std::sort(numbers.begin(), numbers.end());
    return numbers;
}

namespace {

// The (person, group) links of a range of numbers, sorted, read as one text "p.g,p.g,…".
std::vector<std::pair<qint64, int>> exportLinks(db::Database& db, qint64 from, qint64 to) {
    std::vector<std::pair<qint64, int>> links;
    auto rs = db.openRecordset(
        QStringLiteral("select group_concat(numero_cliente & '.' & numero_grupo) as l from "
                       "CLIENTES_GRUPOS where numero_cliente >= %1 and numero_cliente < %2")
            .arg(from)
            .arg(to),
        db::RecordsetType::Snapshot);
    if (rs->eof()) return links;
    const QString all = rs->value(0).toString();
    qint64 person = 0, n = 0;
    bool neg = false;
    auto end = [&] { return neg ? -n : n; };
    bool inGroup = false, any = false;
    for (const QChar ch : all) {
        if (ch == u'.') {
            person = end();
            n = 0, neg = false, inGroup = true;
        } else if (ch == u',') {
            if (inGroup && any) links.emplace_back(person, int(end()));
            n = 0, neg = false, inGroup = false, any = false;
        } else if (ch == u'-') {
            neg = true;
        } else {
            n = n * 10 + (ch.unicode() - u'0');
            any = true;
        }
    }
    if (inGroup && any) links.emplace_back(person, int(end()));
    std::sort(links.begin(), links.end());
    return links;
}

// A stored date ("yyyy-mm-dd…") appended as "dd/mm/yyyy" (empty stays empty).
void appendStoredDate(QString& out, QStringView stored) {
    if (stored.isEmpty()) return;
    if (stored.size() >= 10 && stored[4] == u'-' && stored[7] == u'-' &&
        (stored.size() == 10 || stored[10] == u' ')) {
        bool digits = true;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
            if (stored[i] < u'0' || stored[i] > u'9') digits = false;
        if (digits) {
            const QChar d[10] = {stored[8], stored[9], u'/',      stored[5], stored[6],
                                 u'/',      stored[0], stored[1], stored[2], stored[3]};
            out.append(d, 10);
            return;
        }
    }
    out += storedDateText(stored);
}

// One person's columns, joined by U+001F, appended as a line of our CSV (the groups last); false,
// with out as it was, when the text does not hold exactly one value per column.
bool appendJoinedCsv(QString& out, QStringView all, QStringView grupos) {
    const qsizetype mark = out.size();
    const char16_t* p = all.utf16();
    const char16_t* const e = p + all.size();
    for (int c = 0; c < kCampoCount; ++c) {
        const char16_t* b = p;
        bool special = false;
        while (p < e && *p != 0x1F) {
            const char16_t ch = *p++;
            special |= ch == u',' || ch == u'"' || ch == u'\r' || ch == u'\n';
        }
        if ((p == e) != (c == kCampoCount - 1)) {
            out.truncate(mark);
            return false;
        }
        const QStringView v(b, p - b);
        if (c) out += u',';
        if (isDate(c))
            appendStoredDate(out, v);
        else if (special || (!v.isEmpty() && (v.front() == u' ' || v.back() == u' ')))
            appendCsvField(out, v);
        else
            out += v;
        ++p;  // past the separator
    }
    out += u',';
    appendCsvField(out, grupos);
    out += QLatin1String("\r\n");
    return true;
}

}  // namespace

namespace {  // "a & char(31) & b & …" as a balanced tree of concatenations: the engine copies the
             // text
// built so far at each "&", so a chain of seventy would copy each person's text about thirty-five
// times, a tree about six.
QString balancedJoin(const QStringList& parts, qsizetype from, qsizetype to) {
    if (to - from == 1) return parts[from];
    const qsizetype mid = from + (to - from) / 2;
    return u'(' + balancedJoin(parts, from, mid) + QStringLiteral(" & char(31) & ") +
           balancedJoin(parts, mid, to) + u')';
}

}  // namespace

namespace {

// A block read, for the writing: its text and rows (number, columns) when it split exactly,
// else its people read whole.
struct Bloco {
    QString texto;
    std::vector<std::pair<qint64, QStringView>> rows;  // views into texto
    std::vector<std::pair<qint64, Pessoa>> inteiras;
    std::vector<std::pair<qint64, int>> links;
};

// The statements that read a block of people. A block comes from the engine as one text: each
// person's columns joined by the unit separator (U+001F), the people by the record separator
// (U+001E), in the order of their numbers. One value per block rather than forty per person:
// the engine layer would otherwise allocate, convert and free each value on its own, which was
// most of the time of an export. A block whose text does not split into its people and their
// columns exactly (a value holding one of the separators itself) is read again a person at a
// time, column by column.
class BlockStatements {
  public:
    explicit BlockStatements(const QString& inGroup) {
        QStringList columns, joined;
        for (int c = 0; c < kCampoCount; ++c) {
            columns << columnName(c);
            joined << QStringLiteral("nz(%1,'')").arg(columnName(c));
        }
        const QString where = QStringLiteral(" from CLIENTES where numero >= %1 and numero < %2") +
                              inGroup + QStringLiteral(" order by numero");
        selectBlock_ = QStringLiteral("select group_concat(l, char(30)) as b from (select ") +
                       balancedJoin(joined, 0, joined.size()) + QStringLiteral(" as l") + where +
                       QStringLiteral(")");
        selectNumbers_ = QStringLiteral("select numero, 0 as k") + where;
        select_ = QStringLiteral("select ") + columns.join(u',') + QStringLiteral(", 0 as k") +
                  QStringLiteral(" from CLIENTES where numero >= %1 and numero < %2") + inGroup +
                  QStringLiteral(" order by numero");
    }

    // The people numbered from `from` to before `to`, count of them, with their group links.
    Bloco read(db::Database& db, qint64 from, qint64 to, size_t count) const {
        Bloco bloco;
        {
            db::Transaction reading(db);
            auto rs = db.openRecordset(selectBlock_.arg(from).arg(to), db::RecordsetType::Snapshot);
            if (!rs->eof()) bloco.texto = rs->value(0).toString();
            bloco.links = exportLinks(db, from, to);
        }
        // The people of the block, each with its number and its columns: checked whole.
        bloco.rows.reserve(count);
        bool exact = true;
        {
            const QStringView all(bloco.texto);
            qint64 previous = std::numeric_limits<qint64>::min();
            qsizetype at = 0;
            while (exact && at < all.size()) {
                qsizetype next = all.indexOf(QChar(0x1E), at);
                if (next < 0) next = all.size();
                const QStringView one = all.mid(at, next - at);
                const qsizetype sep = one.indexOf(QChar(0x1F));
                bool ok = false;
                const qint64 numero = sep > 0 ? one.left(sep).toLongLong(&ok) : 0;
                if (!ok || numero < previous || one.count(QChar(0x1F)) != kCampoCount - 1)
                    exact = false;
                bloco.rows.emplace_back(numero, one);
                previous = numero;
                at = next + 1;
            }
            if (bloco.rows.size() != count) exact = false;
        }
        if (!exact) {
            bloco.rows.clear();
            bloco.texto.clear();
            std::vector<qint64> these;
            {
                db::Transaction reading(db);
                auto ns =
                    db.openRecordset(selectNumbers_.arg(from).arg(to), db::RecordsetType::Snapshot);
                for (; !ns->eof(); ns->moveNext()) these.push_back(ns->value(0).toLongLong());
            }
            qint64 last = std::numeric_limits<qint64>::min();
            for (const qint64 numero : these) {
                if (numero == last) continue;  // every row of the number is read at once
                last = numero;
                auto rs = db.openRecordset(select_.arg(numero).arg(numero + 1),
                                           db::RecordsetType::Snapshot);
                for (; !rs->eof(); rs->moveNext()) {
                    Pessoa& whole = bloco.inteiras.emplace_back(numero, Pessoa{}).second;
                    for (int c = 0; c < kCampoCount; ++c) {
                        const QVariant v = rs->value(c);
                        whole[c] = isDate(c) ? dateText(v) : v.isNull() ? QString() : v.toString();
                    }
                }
            }
        }
        return bloco;
    }

  private:
    QString selectBlock_, selectNumbers_, select_;
};

// Hands the blocks read to the writing: in a thread of its own, a block or two behind the
// reading, or at once in the caller's thread. A failure of the writing stops it; the reading
// asks failed() and rethrow() gives the failure to the caller.
class BlockWriter {
  public:
    BlockWriter(std::function<void(Bloco&)> write, bool threaded) : write_(std::move(write)) {
        if (threaded) thread_ = std::thread([this] { run(); });
    }
    ~BlockWriter() { stop(); }

    void deliver(Bloco&& b) {
        if (!thread_.joinable()) {
            write_(b);
            return;
        }
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return queue_.size() < 2 || failure_; });
        if (failure_) return;
        queue_.push_back(std::move(b));
        lock.unlock();
        cv_.notify_all();
    }
    bool failed() {
        std::lock_guard lock(m_);
        return bool(failure_);
    }
    // Waits for the blocks handed over to be written.
    void stop() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(m_);
            finished_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    void rethrow() {
        if (failure_) std::rethrow_exception(failure_);
    }

  private:
    void run() {
        try {
            for (;;) {
                Bloco b;
                {
                    std::unique_lock lock(m_);
                    cv_.wait(lock, [&] { return !queue_.empty() || finished_; });
                    if (queue_.empty()) return;
                    b = std::move(queue_.front());
                    queue_.pop_front();
                }
                cv_.notify_all();
                write_(b);
            }
        } catch (...) {
            std::lock_guard lock(m_);
            failure_ = std::current_exception();
            queue_.clear();
            cv_.notify_all();
        }
    }

    std::function<void(Bloco&)> write_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Bloco> queue_;
    bool finished_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace

ResultadoExportacao exporta(db::Database& db, const OpcoesExportacao& opcoes, QIODevice& out,
                            db::WorkObserver* observer) {
    ResultadoExportacao r;
    const QStringList labels = rotulos(db);
    const QHash<int, QString> names = groupNames(db);
    // The people are read a block of 10,000 numbers at a time inside one read transaction: the
    // file is locked once per block, and Telmora may write between blocks.
    const QString inGroup = opcoes.grupo
                                ? QStringLiteral(
                                      " and numero in (select numero_cliente from CLIENTES_GRUPOS "
                                      "where numero_grupo=%1)")
                                      .arg(opcoes.grupo)
                                : QString();
    const std::vector<qint64> numbers = exportNumbers(db, inGroup);
    const BlockStatements statements(inGroup);

    const qint64 total = qint64(numbers.size());
    const bool csv = opcoes.formato == Formato::Csv || opcoes.formato == Formato::CsvWebmail;
    QString text;
    text.reserve(4 << 20);
    QByteArray bytes;
    auto write = [&](const QByteArray& b) {
        if (out.write(b) != b.size())
            throw db::Error(
                QStringLiteral("Não foi possível gravar o arquivo: ") + out.errorString(),
                db::ErrorKind::Io);
    };
    auto flush = [&] {
        if (!bytes.isEmpty()) {
            write(bytes);
            bytes.truncate(0);
        }
        if (!text.isEmpty()) {
            write(text.toUtf8());
            text.truncate(0);
        }
    };
    if (csv) {
        bytes += "\xEF\xBB\xBF";  // spreadsheets then read the file as UTF-8
        appendCsvRecord(
            text, opcoes.formato == Formato::Csv ? cabecalhoProprio(labels) : cabecalhoWebmail());
    }
    if (observer) observer->progress(0, total);

    Pessoa p;
    QString grupos;
    QStringList cells;
    std::vector<std::pair<qint64, int>> links;
    // One person: the groups by name (in the order of their numbers; rows sharing a number each
    // get the number's groups), then the line or card. whole is null for a person whose
    // columns come joined in `all`.
    auto person = [&](qint64 numero, QStringView all, const Pessoa* whole) {
        p.grupos.clear();
        grupos.truncate(0);
        auto link =
            std::lower_bound(links.cbegin(), links.cend(), std::pair<qint64, int>(numero, 0));
        int last = -1;
        for (; link != links.cend() && link->first == numero; ++link) {
            if (link->second == last) continue;
            last = link->second;
            const auto it = names.constFind(last);
            if (it == names.cend()) continue;
            appendGroup(grupos, it.value());
            if (whole || opcoes.formato != Formato::Csv) p.grupos << it.value();
        }
        if (!whole && opcoes.formato == Formato::Csv) {
            appendJoinedCsv(text, all, grupos);
            return;
        }
        if (whole) {
            const QStringList g = p.grupos;
            p = *whole;
            p.grupos = g;
        } else {
            const QList<QStringView> parts = all.split(QChar(0x1F));
            for (int c = 0; c < kCampoCount; ++c)
                p[c] = isDate(c) ? storedDateText(parts.value(c)) : parts.value(c).toString();
        }
        switch (opcoes.formato) {
            case Formato::Csv:
                cells.clear();
                for (int c = 0; c < kCampoCount; ++c) cells << p[c];
                cells << grupos;
                appendCsvRecord(text, cells);
                break;
            case Formato::CsvWebmail:
                appendCsvRecord(text, webmailRow(p));
                break;
            case Formato::VCard30:
            case Formato::VCard40:
                if (!text.isEmpty()) flush();
                bytes += writeVCard(
                    p, opcoes.formato == Formato::VCard40 ? VCardVersion::V40 : VCardVersion::V30,
                    opcoes.foto ? opcoes.foto(numero) : QByteArray());
                if (bytes.size() > (1 << 20)) flush();
                break;
        }
    };

    auto writeBlock = [&](Bloco& b) {
        links = std::move(b.links);
        for (const auto& [numero, one] : b.rows) person(numero, one, nullptr);
        for (const auto& [numero, whole] : b.inteiras) person(numero, {}, &whole);
        flush();
    };
    // The writing runs in a thread of its own beside the reading (the engine's work is most of
    // the time; the two share the two cores), unless the export calls back into the caller for
    // photos: then in the caller's thread.
    BlockWriter writer(writeBlock, !opcoes.foto);
    try {
        for (size_t done = 0; done < numbers.size();) {
            constexpr size_t kBlock = 10000;
            // A block ends before a number, never inside the rows of one number.
            size_t end = std::min(numbers.size(), done + kBlock);
            while (end < numbers.size() && numbers[end] == numbers[end - 1]) ++end;
            const qint64 from = numbers[done];
            const qint64 to = end < numbers.size() ? numbers[end] : numbers.back() + 1;
            Bloco bloco = statements.read(db, from, to, end - done);
            r.pessoas += qint64(bloco.rows.size() + bloco.inteiras.size());
            writer.deliver(std::move(bloco));
            done = end;
            if (writer.failed()) break;
            if (observer) {
                observer->progress(qint64(done), total);
                if (done < numbers.size() && observer->cancelRequested()) {
                    r.cancelado = true;
                    break;
                }
            }
        }
    } catch (...) {
        writer.stop();
        throw;
    }
    writer.stop();
    writer.rethrow();
    flush();
    return r;
}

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

QByteArray primeiraFotoJpeg(const QString& imagesFolder, qint64 numero) {
    const QStringList files = frame::personPhotoFiles(imagesFolder, numero);
    if (files.isEmpty()) return {};
    QFile f(files.first());
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    if (frame::detectImageFormat(bytes.left(16)) == "JPEG") return bytes;
    const frame::PhotoRead read = frame::readPhoto(files.first());
    if (read.image.isNull()) return {};
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    read.image.save(&buf, "JPEG", 85);
    return jpeg;
}

}  // namespace permuto
