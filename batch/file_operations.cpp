#include "batch/file_operations.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include "db/dialect.h"
#include "db/recordset.h"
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

// Inserts rows of values (already SQL literals) in few statements.
void insertRows(db::Database& db, const QString& table, const QString& columns,
                const QList<QString>& rows) {
    constexpr qsizetype kPerStatement = 300;
    for (qsizetype i = 0; i < rows.size(); i += kPerStatement) {
        QString sql = QStringLiteral("insert into %1 (%2) values ").arg(table, columns);
        const qsizetype end = qMin(rows.size(), i + kPerStatement);
        for (qsizetype k = i; k < end; ++k) {
            if (k > i) sql += QLatin1Char(',');
            sql += QLatin1Char('(') + rows[k] + QLatin1Char(')');
        }
        db.execute(sql);
    }
}

struct Entry {
    QString address;  // lower case, spaces kept
    QString name;
};

// The entries of a file: each line split in address and name; blank addresses are no entry.
bool readEntries(const QString& path, QList<Entry>& entries, FileCounts& counts) {
    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        counts.missing = true;
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        counts.error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        counts.error = file.errorString();
        return false;
    }
    for (const QString& line : splitLines(decodeText(bytes))) {
        const text_rules::NomeEmail ne = text_rules::Separa_Nome_Email(line);
        Entry e{ne.email.toLower(), ne.nome};
        if (e.address.trimmed().isEmpty()) continue;
        entries << e;
    }
    counts.read = entries.size();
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
    QList<QString> rows;
    rows.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        rows << QString::number(i) + QLatin1Char(',') + db::sqlText(entries[i].address);
    insertRows(db, keys.name(), QStringLiteral("ordem,a"), rows);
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
    QList<Entry> entries;
    if (!readEntries(options.path, entries, counts)) return counts;
    try {
        const int nameSize = columnSize(db, QStringLiteral("nome"));
        const int emailSize = columnSize(db, QStringLiteral("email"));
        const QSet<qint64> inUse = options.skipDuplicates ? keysInUse(db, entries) : QSet<qint64>();

        // Decide line by line, in the file's order, as if each included line were already in the
        // database when the next is read: a repeated line is a duplicate too.
        QSet<QString> taken;
        qint64 next = 1;
        {
            auto rs = db.openRecordset(QStringLiteral("select max(numero) from CLIENTES"),
                                       db::RecordsetType::Snapshot);
            if (!rs->eof() && !rs->value(0).isNull()) next = rs->value(0).toLongLong() + 1;
        }
        QList<qsizetype> acceptedLines;
        QList<bool> rejectedAt(entries.size(), false);
        QList<QString> rows;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            if (options.skipDuplicates && (inUse.contains(i) || taken.contains(e.address))) {
                ++counts.rejected;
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
            rows << QString::number(acceptedLines.size()) + QLatin1Char(',') +
                        QString::number(numero) + QLatin1Char(',') + db::sqlText(nome) +
                        QLatin1Char(',') + db::sqlText(text_rules::Remove_Acentos(nome)) +
                        QLatin1Char(',') + db::sqlText(e.address) + QLatin1Char(',') +
                        db::sqlText(text_rules::Dominio_Email(e.address));
        }

        TempTable novos(db, tableName("novos"),
                        QStringLiteral("ordem integer primary key, numero integer, nome text, "
                                       "nome_sem_acento text, email text, dominio text"));
        insertRows(db, novos.name(),
                   QStringLiteral("ordem,numero,nome,nome_sem_acento,email,dominio"), rows);
        const QString today = options.today.isValid()
                                  ? QLatin1Char('#') +
                                        options.today.toString(QStringLiteral("MM/dd/yyyy")) +
                                        QLatin1Char('#')
                                  : QStringLiteral("null");
        const Numbers list{novos.name().mid(5), qint64(rows.size()), 1};
        const RunResult r =
            runCounted(db, list, chunk, observer, [&](qint64 first, qint64 end, const QString&) {
                const QString range = list.rangeCondition(first, end);
                const qint64 n = db.execute(
                    QStringLiteral("insert into CLIENTES (numero,dtcadastro,sel,email,dominio,"
                                   "nome,nome_sem_acento) select numero,%1,'N',email,dominio,nome,"
                                   "nome_sem_acento from %2 where %3 order by ordem")
                        .arg(today, novos.name(), range));
                if (options.group != 0)
                    db.execute(QStringLiteral("INSERT into CLIENTES_GRUPOS (numero_cliente,"
                                              "numero_grupo) select numero,%1 from %2 where %3")
                                   .arg(QString::number(options.group), novos.name(), range));
                return n;
            });
        counts.included = r.counted;
        counts.cancelled = r.cancelled;
        counts.error = r.error;
        if (r.counted < acceptedLines.size()) {
            // Stopped early: the lines counted are those before the first one not included.
            const qsizetype cut = acceptedLines[qsizetype(r.counted)];
            counts.read = cut;
            counts.rejected = 0;
            for (qsizetype i = 0; i < cut; ++i)
                if (rejectedAt[i]) ++counts.rejected;
        }
    } catch (const db::Error& e) {
        counts.error = e.description();
    }
    return counts;
}

// ---- Marks ------------------------------------------------------------------------------------

namespace {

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
    QList<Entry> entries;
    if (!readEntries(options.path, entries, counts)) return counts;
    const QString notUnmarked = QStringLiteral("sel is null or sel<'N' or sel>'N'");
    try {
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
                return counts;
            }
            db::Transaction tx(db);
            db.execute(QStringLiteral("update CLIENTES set sel='N' where ") + notUnmarked);
            tx.commit();
        }
        TempTable keys(db, tableName("chaves"), QStringLiteral("a text primary key"));
        {
            QSet<QString> seen;
            QList<QString> rows;
            for (const Entry& e : entries)
                if (!seen.contains(e.address)) {
                    seen.insert(e.address);
                    rows << db::sqlText(e.address);
                }
            insertRows(db, keys.name(), QStringLiteral("a"), rows);
        }
        // Who each text names: every person whose e-mail or name, in lower case, is the text.
        TempTable hits(db, tableName("achados"), QStringLiteral("a text, numero integer"));
        // One pass over the e-mails looking each up among the keys; the names through their index.
        // A person whose e-mail and name both match a text counts once for it.
        db.execute(QStringLiteral("insert into %1 (a,numero) select k.a,c.numero from CLIENTES c "
                                  "cross join %2 k on k.a = LCase(c.email) union select k.a,"
                                  "c.numero from %2 k inner join CLIENTES c on c.nome = k.a")
                       .arg(hits.name(), keys.name()));
        QHash<QString, qint64> found;
        {
            auto rs = db.openRecordset(
                QStringLiteral("select a,count(*) from %1 group by a").arg(hits.name()),
                db::RecordsetType::Snapshot);
            for (; !rs->eof(); rs->moveNext())
                found.insert(rs->value(0).toString(), rs->value(1).toLongLong());
        }
        for (const Entry& e : entries) {
            const qint64 n = found.value(e.address);
            if (n == 0) {
                ++counts.rejected;
            } else {
                ++counts.included;
                if (n >= 2) ++counts.repeated;
            }
        }
        TempNumbers people(db);
        people.appendSelect(
            QStringLiteral("select distinct numero from %1 order by numero").arg(hits.name()));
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
    return m;
}

}  // namespace batch
