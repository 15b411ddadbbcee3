#pragma once
// Permuto without a window, for scripts:
//   permuto exportar BANCO.dbk SAIDA [--formato=csv|webmail|vcard3|vcard4] [--grupo=NOME]
//   permuto importar BANCO.dbk ENTRADA [--duplicados=pular|atualizar|incluir] [--previa]
//                    [--bloco=N]   (people per transaction, 10000 unless given)
// The format of an export follows the file's extension unless --formato says otherwise.
#include <QDate>
#include <QStringList>
#include <QTextStream>

namespace permuto {

inline const QString kProgramTitle = QStringLiteral("PERMUTO");

bool isCommandLine(const QStringList& args);
// Exit code 0 on success, 1 on a refused command or a failure, 2 on wrong usage.
// today is the registration date of imported people whose file gives none.
int runCommandLine(const QStringList& args, const QDate& today, QTextStream& out, QTextStream& err);
// How the program is called, window and command line.
QString usageText();

}  // namespace permuto
