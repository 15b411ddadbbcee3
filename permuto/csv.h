#pragma once
// CSV files: reading with the encoding, the delimiter and the header found by looking at the
// file, and writing by RFC 4180 (UTF-8, CR LF, fields quoted when they need it).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "permuto/reader.h"

namespace permuto {

// Text of bytes in memory: UTF-8 after a BOM or when the bytes are valid UTF-8, UTF-16 after its
// BOM, Windows-1252 otherwise.
QString decodeText(const QByteArray& bytes, Encoding* found = nullptr);

struct CsvRecord {
    QStringList cells;
    int line = 0;  // the line of the file where the record starts, from 1
    // Longer than CsvParser::kMaxRecord (a quote never closed): cut there, cells incomplete.
    bool tooLong = false;
};

// RFC 4180 fed a line at a time (with its line end), so that a file is read a block at a time:
// quoted fields may hold the delimiter, quotes doubled and line breaks (kept as the file has
// them); a quote inside an unquoted field is an ordinary character; blank lines are no record.
// A quoted field left open runs to the end of the text, or until the record is longer than
// kMaxRecord characters: then the record ends there, marked tooLong, and the next line starts a
// new one.
class CsvParser {
  public:
    static constexpr qsizetype kMaxRecord = 1 << 20;
    explicit CsvParser(QChar delimiter) : delimiter_(delimiter) {}
    // One line of the text, numbered from 1, and the line end that followed it (empty for the
    // last); true when a record ended with it, given in rec.
    bool line(QStringView text, QLatin1String end, int number, CsvRecord& rec);
    // At the end of the text: the record left open, if any.
    bool finish(CsvRecord& rec);

  private:
    void endCell();
    bool endRecord(CsvRecord& out);
    QChar delimiter_;
    CsvRecord rec_;
    QString cell_;
    qsizetype size_ = 0;
    bool inQuotes_ = false, quotedCell_ = false, any_ = false, started_ = false;
};

struct CsvTable {
    Encoding encoding = Encoding::Utf8;
    QChar delimiter = u',';
    QList<CsvRecord> records;  // every record, the header line included
};

// The delimiter among , ; tab | that splits the first records most evenly into more than one
// field (a comma when none does).
QChar detectDelimiter(QStringView text);
// Every record of a text in memory, by CsvParser.
QList<CsvRecord> parseCsv(QStringView text, QChar delimiter);
CsvTable readCsv(const QByteArray& bytes);

// One record as a line, fields quoted when they hold the delimiter, a quote, CR or LF, or begin
// or end with a space; ended by CR LF.
void appendCsvRecord(QString& out, const QStringList& cells, QChar delimiter = u',');
// One field, quoted as above (no delimiter before it, no line end after it).
void appendCsvField(QString& out, QStringView cell, QChar delimiter = u',');

}  // namespace permuto
