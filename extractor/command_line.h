#pragma once
// The operations from a command line, for scripts and for people with many files:
//   vintrop extrair    [--classificar nome|dominio] [--links] [--separador TEXTO]
//                      [--lista-negra ARQ] [--saida ARQ] ARQ...
//   vintrop somar      [--classificar nome|dominio] [--lista-negra ARQ] [--saida ARQ]
//                      [--repetidos ARQ] ARQ...
//   vintrop exclusivos [--classificar nome|dominio] [--lista-negra ARQ] [--saida ARQ]
//                      [--desprezados ARQ] ARQ1 ARQ...
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "extractor/folders.h"

namespace vintrop {

// Whether the arguments (without the program name) ask for a command-line run rather than
// the window.
bool isCommandLine(const QStringList& args);

// Runs one command. Returns the exit status: 0 done, 1 the operation failed or (extraction) a file
// could not be read, 2 wrong usage.
int runCommandLine(const QStringList& args, const Folders& folders, QTextStream& out,
                   QTextStream& err);

QString usageText();

}  // namespace vintrop
