#pragma once
// Permuto without a window, for scripts:
//   permuto exportar BANCO.dbk SAIDA [--formato=csv|webmail|vcard3|vcard4] [--grupo=NOME]
//   permuto importar BANCO.dbk ENTRADA [--duplicados=pular|atualizar|incluir] [--previa]
//                    [--bloco=N]   (people per transaction, 10000 unless given) [--sem-fotos]
// The format of an export follows the file's extension unless --formato says otherwise.
#include <QDate>
#include <QStringList>
#include <QTextStream>

namespace permuto {

inline const QString kProgramTitle = QStringLiteral("PERMUTO");

bool isCommandLine(const QStringList& args);
// The exit codes.
enum Saida : int {
    kSaidaOk = 0,     // done: everything the file gives was stored (or would be, --previa)
    kSaidaFalha = 1,  // the database or the file could not be opened or read, or the engine failed
    kSaidaUso = 2,    // wrong usage
    kSaidaComSobra = 3,         // every person stored, some with something left out
    kSaidaAlgunsRecusados = 4,  // some rows refused (they have no name), the others stored
    kSaidaNadaGravado = 5,      // nothing stored: every row refused, or no person in the file
    kSaidaNaoContatos = 6,      // the file is not contacts (binary bytes): nothing written
};
// The exit code of an import (or its preview) by what it read: rows, refused rows and rows
// stored with something left out.
int saidaDaImportacao(qint64 lidos, qint64 recusados, qint64 comSobra);

// Runs one command; returns its exit code (Saida). today is the registration date of imported
// people whose file gives none.
int runCommandLine(const QStringList& args, const QDate& today, QTextStream& out, QTextStream& err);
// How the program is called, window and command line.
QString usageText();

}  // namespace permuto
