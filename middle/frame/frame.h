#pragma once
// The program's frame helpers: data folders, the database chosen at start, path pieces, the
// field catalogue and the output-file pair. No windows here.
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "db/engine.h"

namespace ui {
class Ui;
}

namespace frame {

inline const QString kProductName = QStringLiteral("Telmora");

struct Folders {
    QString programFolder;  // ends in "/"
    QString tempFolder;     // ends in "/"
    QString dataFolder;     // Pasta_Dados, ends in "/"
    bool penDrive = false;  // "use_current_folder.txt" beside the program
};

// Creates base/Zarn/Telmora/ and chooses Pasta_Dados (the program folder in pen-drive mode).
Folders setUpFolders(const QString& programFolder, const QString& baseDataFolder,
                     const QString& tempFolder);

// The folder of a path ("/a/b.dbk" gives "/a"; a file at the root gives "/").
QString Pasta_De(const QString& path);
// The file name up to its first "." ("/dados/agenda.2009.dbk" gives "agenda").
QString Nome_Base(const QString& path);
// The database to open at start: the first argument when given, else the line of "Db.txt"
// (created with Pasta_Dados & "Telmora.dbk" when missing). Empty when "Db.txt" cannot be read
// or written, or is empty.
QString Escolhe_Banco(const QStringList& arguments, const QString& dataFolder);
// Makes sure <folder of db>/imagens/<base name of db> exists; returns it with a trailing "/".
// A database on a server has no folder: its photos are kept in <dataFolder>/imagens/<server,
// port and database name> on this computer (dataFolder empty: the user's data folder as the
// programs choose it at start).
QString Pasta_Imagens(const QString& databasePath, const QString& dataFolder = QString());
// A field's text padded with spaces to its width (Integer 5, Long and Date 10, Text its size).
QString Texto_Largura(const db::Field& field, const QVariant& value);

// Column name and label of each entry of the field catalogue; 42 entries.
struct CatalogEntry {
    QString column;
    QString label;
};
inline constexpr int kCatalogCount = 42;
// freeFieldLabels receives the padded free-field labels read from PARAMETROS (12 texts, or
// untouched when no database is open or PARAMETROS has no row).
QList<CatalogEntry> Catalogo_Campos(db::Database* openDatabase,
                                    QStringList* freeFieldLabels = nullptr);

// Text written for people to read: Windows-1252, CR LF line ends.
QByteArray toWindows1252(const QString& text);

// Abre_Arquivo_Saida / Fecha_Arquivo_Saida: a text or HTML file written line by line, then
// opened with the desktop's default program.
class OutputFile {
  public:
    // An empty name becomes Pasta_Dados & "temp.txt". The file is created or emptied.
    bool Abre_Arquivo_Saida(QString& name, const QString& dataFolder);
    void writeLine(const QString& line);
    // Closes; with open, asks the desktop to open it (nobody waits).
    void Fecha_Arquivo_Saida(QString& name, const QString& dataFolder, bool open, ui::Ui& ui);
    QString errorString() const { return file_.errorString(); }

  private:
    QFile file_;
};

}  // namespace frame
