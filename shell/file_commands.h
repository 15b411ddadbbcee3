#pragma once
// The File menu's work on the database file as a whole: open another, dated backup copies,
// repair and compact, reload, the import/export companion and the printer settings.
#include <QDate>
#include <QString>

#include "db/address.h"
#include "db/chunked.h"

namespace shell {

class frmEntrada;

// Telmora_05-03-2009.dbk for /dados/Telmora.dbk saved on 5 March 2009.
QString backupName(const QString& databasePath, const QDate& today);
// The chosen name when free, else the chosen name less its last four characters & "-002.dbk",
// "-003.dbk", … the first that does not exist.
QString freeBackupName(const QString& chosen);

// Repairs and compacts the (closed) database file: the compacted copy is built as
// dataFolder/bk_2.dbk and checked before anything else; dataFolder/bk.bak receives the file as it
// was; the database file is replaced by a rename at the very end, so that on any failure (or a
// kill) it is either the old file or the compacted one. Throws db::Error with the reason.
void repairAndCompact(const QString& databasePath, const QString& dataFolder);

// Copies the whole database at a server's address into a new ".dbk" file (built beside its name,
// put in place only when complete and every table's count matches). Throws db::Error.
void copyServerToFile(const db::Address& address, const QString& file,
                      db::WorkObserver* observer = nullptr);

void mnu_arquivo_Abrir(frmEntrada& w);
void mnu_arquivo_SalvarComo(frmEntrada& w);
void mnu_arquivo_reparar(frmEntrada& w);
void mnu_arquivo_Recarregar(frmEntrada& w);
void mnu_arquivo_ImpExp(frmEntrada& w);
void mnu_arquivo_impressora(frmEntrada& w);

// The import/export companion beside the program.
inline const QString kImportExportProgram = QStringLiteral("permuto");

}  // namespace shell
