#include "batch/file_operations.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>

#include "db/collation.h"
#include "db/dialect.h"
#include "db/recordset.h"
#include "db/statement.h"
#include "ground/codec/line_reader.h"
#include "ground/codec/windows1252.h"
#include "ground/text_rules/text_rules.h"

namespace batch {

// ---- Reading --------------------------------------------------------------------------------

QString decodeText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d(bytes.mid(2));
    }
    // Valid UTF-8 is taken as UTF-8 (plain ASCII reads the same either way); anything else is
    // the Windows code page the older lists were written in.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return codec::decodeWindows1252(bytes);
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
            start = i + 1;
        }
    }
    if (start < n) lines << text.mid(start);
    return lines;
}

namespace {

// A temporary table of the connection, dropped when it goes.
class TempTable {
  public:
    TempTable(db::Database& db, const QString& name, const QString& columns)
        : db_(db), name_(name) {
        db_.execute(QStringLiteral("create temp table %1 (%2)").arg(name, columns));
    }
    ~TempTable() {
        try {
            db_.execute(QStringLiteral("drop table temp.%1").arg(name_));
        } catch (...) {
        }
    }
    TempTable(const TempTable&) = delete;
    TempTable& operator=(const TempTable&) = delete;
    QString name() const { return QStringLiteral("temp.") + name_; }

  private:
    db::Database& db_;
    QString name_;
};

int g_tables = 0;
QString tableName(const char* what) {
    return QStringLiteral("telmora_%1%2").arg(QLatin1String(what)).arg(++g_tables);
}

// Rows into a table, their values bound: values holds the rows one after the other, each with
// as many values as columns names. Many rows go in one statement (a server's round trip each),
// short enough to be kept prepared, so every full block runs the same prepared statement.
void insertRows(db::Database& db, const QString& table, const QStringList& columns,
                const QList<QVariant>& values) {
    const qsizetype width = columns.size();
    if (width == 0 || values.isEmpty()) return;
    // "(?123,?124)" is about six characters a value; a statement of up to ~4,000 characters.
    const qsizetype perStatement = std::clamp<qsizetype>(3900 / (width * 7 + 3), 1, 300);
    const qsizetype rows = values.size() / width;
    const QString head =
        QStringLiteral("insert into %1 (%2) values ").arg(table, columns.join(QLatin1Char(',')));
    auto statementFor = [&](qsizetype count) {
        QString sql = head;
        int n = 0;
        for (qsizetype r = 0; r < count; ++r) {
            sql += r ? QStringLiteral(",(") : QStringLiteral("(");
            for (qsizetype c = 0; c < width; ++c)
                sql += (c ? QStringLiteral(",?") : QStringLiteral("?")) + QString::number(++n);
            sql += QLatin1Char(')');
        }
        return sql;
    };
    const qsizetype fullCount = qMin(rows, perStatement);
    const QString full = statementFor(fullCount);
    for (qsizetype i = 0; i < rows; i += perStatement) {
        const qsizetype count = qMin(rows - i, perStatement);
        db::Statement insert(db, count == fullCount ? full : statementFor(count));
        int n = 0;
        for (qsizetype k = i * width; k < (i + count) * width; ++k) insert.bind(++n, values[k]);
        insert.execute();
    }
}

struct Entry {
    QString address;  // lower case, spaces kept
    QString name;
};

// A list file read a block at a time, line by line (the reader every program shares), so that a
// file of a gigabyte never is in memory whole; a line is cut at a megabyte, and the old
// end-of-file mark at the end of a line is no part of it.
class LineReader {
  public:
    static constexpr qsizetype kBlock = codec::LineReader::kBlock;
    static constexpr qsizetype kMaxLine = 1 << 20;

    explicit LineReader(QIODevice& in)
        : in_(in, kMaxLine, {QStringLiteral("O arquivo não é um arquivo de texto: "), QString()}) {}

    const QString& error() const { return in_.error(); }
    bool notText() const { return in_.notText(); }
    qint64 bytesRead() const { return in_.bytesRead(); }

    // The next line, without its line end; false at the end or at an error.
    bool next(QString& line) {
        if (!in_.next(line_)) return false;
        line = std::move(line_.text);
        if (line.endsWith(QChar(0x1A))) line.chop(1);
        return true;
    }

  private:
    codec::LineReader in_;
    codec::Line line_;
};

// The entries of a file a block at a time (about kBlockText characters of lines): each line
// split in address and name; blank addresses are no entry.
constexpr qsizetype kBlockText = 4 << 20;

bool nextEntries(LineReader& in, QList<Entry>& entries) {
    entries.clear();
    qsizetype size = 0;
    QString line;
    while (size < kBlockText && in.next(line)) {
        const text_rules::NomeEmail ne = text_rules::Separa_Nome_Email(line);
        Entry e{ne.email.toLower(), ne.nome};
        if (e.address.trimmed().isEmpty()) continue;
        size += line.size() + 1;
        entries << e;
    }
    return !entries.isEmpty();
}

// The texts of a block of a marks file, each once with how many lines hold it (a file of names
// repeats them): at most kBlockKeys different texts a block. The lines read.
constexpr qsizetype kBlockKeys = 250000;

qint64 nextKeys(LineReader& in, QHash<QString, qint64>& keys) {
    keys.clear();
    qint64 lines = 0;
    QString line;
    while (keys.size() < kBlockKeys && in.next(line)) {
        const QString address = text_rules::Separa_Nome_Email(line).email.toLower();
        if (address.trimmed().isEmpty()) continue;
        ++lines;
        ++keys[address];
    }
    return lines;
}

// Opens a list file; false with counts saying why not.
bool openList(const QString& path, QFile& file, FileCounts& counts) {
    if (!QFileInfo(path).isFile()) {
        counts.missing = true;
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        counts.error = file.errorString();
        return false;
    }
    return true;
}

// The whole file read through without keeping it: false, with the reason in counts, when its
// bytes are no text (or could not be read), before anything is changed.
bool checkList(const QString& path, FileCounts& counts, BatchObserver* observer) {
    QFile file;
    if (!openList(path, file, counts)) return false;
    LineReader in(file);
    QString line;
    qint64 nextReport = LineReader::kBlock * 16;
    while (in.next(line)) {
        if (observer && in.bytesRead() >= nextReport) {
            nextReport = in.bytesRead() + LineReader::kBlock * 16;
            observer->progress(in.bytesRead(), file.size());
        }
    }
    if (!in.error().isEmpty()) {
        counts.error = in.error();
        return false;
    }
    return true;
}

int columnSize(db::Database& db, const QString& column) {
    const db::TableDef t = db.tableDef(QStringLiteral("CLIENTES"));
    const int i = t.fieldIndex(column);
    return i < 0 ? 255 : t.fields[i].size;
}

// Which of keys (lower-cased texts) some person already has as e-mail or name, any case.
QSet<qint64> keysInUse(db::Database& db, const QList<Entry>& entries) {
    TempTable keys(db, tableName("chaves"), QStringLiteral("ordem integer primary key, a text"));
    QList<QVariant> rows;
    rows.reserve(entries.size() * 2);
    for (qsizetype i = 0; i < entries.size(); ++i) rows << qint64(i) << entries[i].address;
    insertRows(db, keys.name(), {QStringLiteral("ordem"), QStringLiteral("a")}, rows);
    // E-mails have no index of their own: one pass over them, each lower case looked up in an
    // index of the keys; names are found through their own index (the column compares without
    // case).
    db.execute(QStringLiteral("create index %1_a on %2 (a)").arg(keys.name(), keys.name().mid(5)));
    QSet<qint64> out;
    for (const QString& sql :
         {QStringLiteral("select k.ordem from CLIENTES c cross join %1 k on k.a = LCase(c.email)"),
          QStringLiteral("select k.ordem from %1 k where exists (select 1 from CLIENTES c where "
                         "c.nome = k.a)")}) {
        auto rs = db.openRecordset(sql.arg(keys.name()), db::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext()) out.insert(rs->value(0).toLongLong());
    }
    return out;
}

QString spaced(qint64 n) {
    return QLatin1Char(' ') + QString::number(n);
}

}  // namespace

// ---- Import -----------------------------------------------------------------------------------

FileCounts importAddresses(db::Database& db, const ImportOptions& options, BatchObserver* observer,
                           qint64 chunk) {
    FileCounts counts;
    // A file that is no list (a picture, a spreadsheet's binary file) adds nobody.
    if (!checkList(options.path, counts, observer)) return counts;
    QFile file;
    if (!openList(options.path, file, counts)) return counts;
    LineReader in(file);
    try {
        const int nameSize = columnSize(db, QStringLiteral("nome"));
        const int emailSize = columnSize(db, QStringLiteral("email"));
        const QString today = options.today.isValid()
                                  ? QLatin1Char('#') +
                                        options.today.toString(QStringLiteral("MM/dd/yyyy")) +
                                        QLatin1Char('#')
                                  : QStringLiteral("null");
        qint64 next = 1;
        {
            auto rs = db.openRecordset(QStringLiteral("select max(numero) from CLIENTES"),
                                       db::RecordsetType::Snapshot);
            if (!rs->eof() && !rs->value(0).isNull()) next = rs->value(0).toLongLong() + 1;
        }
        // A block of the file at a time: its lines decided in the file's order, as if each
        // included line were already in the database when the next is read (the lines of the
        // blocks before are), then added in chunks.
        QList<Entry> entries;
        bool first = true;
        while (nextEntries(in, entries)) {
            if (!first && observer && observer->cancelRequested()) {
                counts.cancelled = true;
                break;
            }
            first = false;
            const QSet<qint64> inUse =
                options.skipDuplicates ? keysInUse(db, entries) : QSet<qint64>();
            QSet<QString> taken;
            QList<qsizetype> acceptedLines;
            QList<bool> rejectedAt(entries.size(), false);
            QList<QVariant> rows;
            qint64 rejected = 0;
            for (qsizetype i = 0; i < entries.size(); ++i) {
                const Entry& e = entries[i];
                if (options.skipDuplicates && (inUse.contains(i) || taken.contains(e.address))) {
                    ++rejected;
                    rejectedAt[i] = true;
                    continue;
                }
                if (e.name.size() > nameSize || e.address.size() > emailSize) continue;
                const QString nome = options.emailAsName || e.name.isEmpty() ? e.address : e.name;
                if (options.skipDuplicates) {
                    taken.insert(e.address);
                    taken.insert(nome.toLower());
                }
                const qint64 numero = next + acceptedLines.size();
                acceptedLines << i;
                rows << qint64(acceptedLines.size()) << numero << nome
                     << text_rules::Remove_Acentos(nome) << e.address
                     << text_rules::Dominio_Email(e.address);
            }

            TempTable novos(db, tableName("novos"),
                            QStringLiteral("ordem integer primary key, numero integer, nome text, "
                                           "nome_sem_acento text, email text, dominio text"));
            const QStringList newColumns = {
                QStringLiteral("ordem"), QStringLiteral("numero"),
                QStringLiteral("nome"),  QStringLiteral("nome_sem_acento"),
                QStringLiteral("email"), QStringLiteral("dominio")};
            insertRows(db, novos.name(), newColumns, rows);
            const Numbers list{novos.name().mid(5), qint64(acceptedLines.size()), 1};
            const qint64 before = counts.included;
            const RunResult r =
                runCounted(db, list, chunk, observer, [&](qint64 from, qint64 end, const QString&) {
                    const QString range = list.rangeCondition(from, end);
                    const qint64 n = db.execute(
                        QStringLiteral("insert into CLIENTES (numero,dtcadastro,sel,email,dominio,"
                                       "nome,nome_sem_acento) select numero,%1,'N',email,dominio,"
                                       "nome,nome_sem_acento from %2 where %3 order by ordem")
                            .arg(today, novos.name(), range));
                    if (options.group != 0)
                        db.execute(QStringLiteral("INSERT into CLIENTES_GRUPOS (numero_cliente,"
                                                  "numero_grupo) select numero,%1 from %2 where %3")
                                       .arg(QString::number(options.group), novos.name(), range));
                    return n;
                });
            counts.included = before + r.counted;
            if (observer && r.counted) observer->counted(counts.included);
            next += r.counted;
            if (r.counted < acceptedLines.size()) {
                // Stopped early: the lines counted are those before the first one not included.
                const qsizetype cut = acceptedLines[qsizetype(r.counted)];
                counts.read += cut;
                for (qsizetype i = 0; i < cut; ++i)
                    if (rejectedAt[i]) ++counts.rejected;
                counts.cancelled = r.cancelled;
                counts.error = r.error;
                return counts;
            }
            counts.read += entries.size();
            counts.rejected += rejected;
            counts.cancelled = r.cancelled;
            counts.error = r.error;
            if (!r.ok() || r.cancelled) return counts;
        }
        if (!in.error().isEmpty()) counts.error = in.error();
    } catch (const db::Error& e) {
        counts.error = e.description();
    }
    return counts;
}

// ---- Marks ------------------------------------------------------------------------------------

namespace {

// A text's key among the e-mails: a 64-bit hash of its UTF-8 bytes.
quint64 emailHash(const QByteArray& utf8) {
    return qHash(QByteArrayView(utf8), size_t(0x9E3779B97F4A7C15ULL));
}

// The registry's e-mails in lower case (as LCase gives them), as hashes beside their people,
// sorted: read once, the e-mails of a file are then found without a pass over the registry for
// each block of the file. 16 bytes a person with an e-mail. Two different texts share a hash
// about once in 10^19 pairs.
std::vector<std::pair<quint64, qint64>> emailIndex(db::Database& db) {
    std::vector<std::pair<quint64, qint64>> out;
    auto rs = db.openRecordset(
        QStringLiteral("select numero, email from CLIENTES where email is not null"),
        db::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) {
        const QByteArray email = rs->value(1).toString().toUtf8();
        if (email.isEmpty()) continue;
        const std::string lower = db::text::lower(std::string_view(email.data(), email.size()));
        out.emplace_back(emailHash(QByteArray::fromRawData(lower.data(), qsizetype(lower.size()))),
                         rs->value(0).toLongLong());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Hears a run's progress and answers its cancel for the window, but keeps the window's counter
// for the people marked: unmarking first is not marking.
class UncountedPhase : public BatchObserver {
  public:
    explicit UncountedPhase(BatchObserver* outer) : outer_(outer) {}
    void progress(qint64 done, qint64 total) override {
        if (outer_) outer_->progress(done, total);
    }
    bool cancelRequested() override { return outer_ && outer_->cancelRequested(); }

  private:
    BatchObserver* outer_;
};

}  // namespace

FileCounts markFromFile(db::Database& db, const MarkOptions& options, BatchObserver* observer,
                        qint64 chunk) {
    FileCounts counts;
    QFile file;
    if (!openList(options.path, file, counts)) return counts;
    const QString notUnmarked = QStringLiteral("sel is null or sel<'N' or sel>'N'");
    try {
        // The whole file is read and looked up first, a block at a time, and nobody's mark
        // changes until it was: the people found are kept as their numbers (as many at most as
        // the registry holds, whatever the file's size).
        const std::vector<std::pair<quint64, qint64>> emails = emailIndex(db);
        std::vector<qint64> found;
        {
            LineReader in(file);
            QHash<QString, qint64> keys;
            bool first = true;
            while (const qint64 lines = nextKeys(in, keys)) {
                if (!first && observer) {
                    observer->progress(in.bytesRead(), file.size());
                    if (observer->cancelRequested()) {
                        counts.cancelled = true;
                        counts.read = counts.included = counts.rejected = counts.repeated = 0;
                        return counts;
                    }
                }
                first = false;
                // Who each text names: every person whose e-mail or name, in lower case, is the
                // text; the e-mails in the index read before, the names through their own
                // index. A person whose e-mail and name both match a text counts once for it.
                QHash<QString, std::vector<qint64>> byName;
                {
                    QList<QVariant> rows;
                    rows.reserve(keys.size());
                    for (auto it = keys.cbegin(); it != keys.cend(); ++it) rows << it.key();
                    TempTable table(db, tableName("chaves"), QStringLiteral("a text primary key"));
                    insertRows(db, table.name(), {QStringLiteral("a")}, rows);
                    rows.clear();
                    auto rs = db.openRecordset(
                        QStringLiteral("select k.a, c.numero from %1 k inner join CLIENTES c on "
                                       "c.nome = k.a")
                            .arg(table.name()),
                        db::RecordsetType::Snapshot);
                    for (; !rs->eof(); rs->moveNext())
                        byName[rs->value(0).toString()].push_back(rs->value(1).toLongLong());
                }
                std::vector<qint64> here;
                for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
                    std::vector<qint64> numbers = byName.take(it.key());
                    const quint64 h = emailHash(it.key().toUtf8());
                    auto at = std::lower_bound(emails.begin(), emails.end(),
                                               std::pair<quint64, qint64>(h, 0));
                    for (; at != emails.end() && at->first == h; ++at)
                        numbers.push_back(at->second);
                    std::sort(numbers.begin(), numbers.end());
                    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
                    // Every line of the text counts, as the text names nobody, one or several.
                    if (numbers.empty()) {
                        counts.rejected += it.value();
                        continue;
                    }
                    counts.included += it.value();
                    if (numbers.size() >= 2) counts.repeated += it.value();
                    here.insert(here.end(), numbers.begin(), numbers.end());
                }
                std::sort(here.begin(), here.end());
                here.erase(std::unique(here.begin(), here.end()), here.end());
                std::vector<qint64> merged;
                merged.reserve(found.size() + here.size());
                std::set_union(found.begin(), found.end(), here.begin(), here.end(),
                               std::back_inserter(merged));
                found.swap(merged);
                counts.read += lines;
            }
            if (!in.error().isEmpty()) {
                // A file that is no list, or that could not be read to its end: nobody's mark
                // changed.
                counts.error = in.error();
                counts.read = counts.included = counts.rejected = counts.repeated = 0;
                return counts;
            }
        }
        if (counts.included == 0) {
            // Nobody of the file is in the registry: unmarking everybody first would leave
            // nobody marked. The marks stay as they were.
            counts.marksKept = options.unmarkFirst && counts.read > 0;
            if (observer) observer->counted(0);
            return counts;
        }
        if (options.unmarkFirst) {
            // The marked people (found through the marks' index), unmarked a chunk at a time
            // with progress and cancel; then one sweep for a marked row without a number.
            TempNumbers marked(db);
            marked.appendSelect(
                QStringLiteral("select numero from CLIENTES where %1 order by numero")
                    .arg(notUnmarked));
            UncountedPhase phase(observer);
            const RunResult r = runCounted(
                db, Numbers::of(marked), chunk, &phase, [&](qint64, qint64, const QString& filter) {
                    return db.execute(QStringLiteral("update CLIENTES set sel='N' where (%1) and "
                                                     "numero in ")
                                          .arg(notUnmarked) +
                                      filter);
                });
            if (!r.ok() || r.cancelled) {
                counts.error = r.error;
                counts.cancelled = r.cancelled;
                counts.included = 0;
                return counts;
            }
            db::Transaction tx(db);
            db.execute(QStringLiteral("update CLIENTES set sel='N' where ") + notUnmarked);
            tx.commit();
        }
        TempNumbers people(db);
        people.append(QList<qint64>(found.begin(), found.end()));
        found = {};
        const RunResult r = runCounted(
            db, Numbers::of(people), chunk, observer, [&](qint64, qint64, const QString& filter) {
                return db.execute(QStringLiteral("update CLIENTES set sel = 'S' where numero in ") +
                                  filter);
            });
        counts.error = r.error;
        counts.cancelled = r.cancelled;
        if (!r.ok() || r.cancelled) {
            // Stopped early: say how many people were marked, not how many lines would have.
            counts.included = r.counted;
        } else if (observer) {
            observer->counted(counts.included);
        }
    } catch (const db::Error& e) {
        counts.error = e.description();
    }
    return counts;
}

QString importMessage(const FileCounts& c) {
    return QStringLiteral("Lidos=") + spaced(c.read) + QStringLiteral(" incluidos=") +
           spaced(c.included) + QStringLiteral(" desprezados=") + spaced(c.rejected) +
           QLatin1Char('\r');
}

QString markMessage(const FileCounts& c) {
    QString m = QStringLiteral("Lidos=") + spaced(c.read) + QStringLiteral(" marcados=") +
                spaced(c.included) + QStringLiteral(" desprezados=") + spaced(c.rejected) +
                QLatin1Char('\r');
    if (c.repeated > 0) m += QStringLiteral("Haviam Nomes/duplicados:") + spaced(c.repeated);
    if (c.marksKept)
        m += QStringLiteral("Ninguém do arquivo foi encontrado: as marcas ficaram como estavam.");
    return m;
}

}  // namespace batch
