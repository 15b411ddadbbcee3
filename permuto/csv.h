#pragma once
// CSV files: reading with the encoding, the delimiter and the header found by looking at the
// file, and writing by RFC 4180 (UTF-8, CR LF, fields quoted when they need it).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace permuto {

enum class Encoding { Utf8, Utf8Bom, Utf16, Windows1252 };
QString encodingName(Encoding e);

// Text of a file's bytes: UTF-8 after a BOM or when the bytes are valid UTF-8, UTF-16 after its
// BOM, Windows-1252 otherwise.
QString decodeText(const QByteArray& bytes, Encoding* found = nullptr);

struct CsvRecord {
    QStringList cells;
    int line = 0;  // the line of the file where the record starts, from 1
};

struct CsvTable {
    Encoding encoding = Encoding::Utf8;
    QChar delimiter = u',';
    QList<CsvRecord> records;  // every record, the header line included
};

// The delimiter among , ; tab | that splits the first records most evenly into more than one
// field (a comma when none does).
QChar detectDelimiter(QStringView text);
// Records of text split by RFC 4180: quoted fields may hold the delimiter, quotes doubled and
// line breaks; a quote inside an unquoted field is an ordinary character; blank lines are
// skipped. A quoted field left open runs to the end of the text.
QList<CsvRecord> parseCsv(QStringView text, QChar delimiter);
CsvTable readCsv(const QByteArray& bytes);

// One record as a line, fields quoted when they hold the delimiter, a quote, CR or LF, or begin
// or end with a space; ended by CR LF.
void appendCsvRecord(QString& out, const QStringList& cells, QChar delimiter = u',');
// One field, quoted as above (no delimiter before it, no line end after it).
void appendCsvField(QString& out, QStringView cell, QChar delimiter = u',');

}  // namespace permuto
