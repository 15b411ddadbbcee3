#pragma once
// Operations from a text file with one entry per line: e-mail addresses imported as new people,
// or the people named in the file marked. Files may be UTF-8 (with or without a byte-order mark),
// UTF-16 (with or without one), or Windows-1252 (each line read as UTF-8 when it is valid
// UTF-8), with CR LF, LF or CR line ends. A file is read a block at a time, never whole; one
// whose bytes are no text (a NUL, control characters) changes nothing and says so.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include "batch/batch_engine.h"

namespace batch {

// The text of a file's bytes: the encoding is decided from the content.
QString decodeText(const QByteArray& bytes);
// The lines of a text, whatever its line ends; a last empty line after a final line end is
// not a line.
QStringList splitLines(const QString& text);

struct FileCounts {
    qint64 read = 0;      // L: lines with an address
    qint64 included = 0;  // I: people included, or lines that marked someone
    qint64 rejected = 0;  // D: duplicates skipped, or lines that matched nobody
    qint64 repeated = 0;  // R: lines that matched more than one person (marking)
    bool cancelled = false;
    bool missing = false;  // no file at that path
    // Marking with unmarking first asked, but nobody of the file was found: the marks were kept.
    bool marksKept = false;
    QString error;  // why the file could not be read, or the engine's description
    bool ok() const { return error.isEmpty() && !missing; }
};

struct ImportOptions {
    QString path;
    int group = 0;             // 0: no group link
    bool emailAsName = false;  // the address is the name, always
    bool skipDuplicates = false;
    QDate today;  // dtcadastro of the new people
};
FileCounts importAddresses(db::Database& db, const ImportOptions& options, BatchObserver* observer,
                           qint64 chunk = kPeopleChunk);

// The whole file is read and checked, and the people it names found, before anybody's mark
// changes: a file that is no text, or a cancel while it is read, changes nothing; a file that
// names nobody of the registry does not unmark anybody either.
struct MarkOptions {
    QString path;
    bool unmarkFirst = false;
};
FileCounts markFromFile(db::Database& db, const MarkOptions& options, BatchObserver* observer,
                        qint64 chunk = db::kDefaultChunk);

// The closing messages: "Lidos= 12 incluidos= 10 desprezados= 2" and a carriage return; for
// marking, "marcados=" and, with repeated names, "Haviam Nomes/duplicados: 1"; when the marks
// were kept for nobody was found, a line that says so.
QString importMessage(const FileCounts& counts);
QString markMessage(const FileCounts& counts);

}  // namespace batch
