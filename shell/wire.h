#pragma once
// The shell composes the windows: one wire function per window folder, each in its own file
// (shell/wire_<folder>.cpp), registers the menu entries, toolbar keys and keys that open that
// folder's windows, and hands each window what it needs of the others through small
// interfaces. frmEntrada's constructor calls wireWindows once.
#include <QString>

namespace shell {

class frmEntrada;

void wireReference(frmEntrada& w);
void wireOccurrences(frmEntrada& w);
void wirePhotos(frmEntrada& w);
void wireSelection(frmEntrada& w);
void wireOutput(frmEntrada& w);
void wireBatch(frmEntrada& w);
void wireMail(frmEntrada& w);
void wireHelp(frmEntrada& w);
void wireFile(frmEntrada& w);
void wirePanel(frmEntrada& w);
void wireHistory(frmEntrada& w);
void wireLive(frmEntrada& w);
void wireDedupe(frmEntrada& w);

// The main window's choosers of groups, street types and occurrence types filled again from the
// database (the shown person's and occurrence's choices kept).
void refreshChoosers(frmEntrada& w);

// The current person shown again even when it is the number already on screen (a batch run, an
// undo or another window may have changed it); an emptied selection shows nobody.
void showCurrentAgain(frmEntrada& w);

// Makes the people of statement the selection, as the filter window's result does (filter sign
// shown, first person on screen); false after the engine's message when it refused.
bool Seleciona_Pessoas(frmEntrada& w, const QString& statement, const QString& waitText);

inline void wireWindows(frmEntrada& w) {
    wireReference(w);
    wireOccurrences(w);
    wirePhotos(w);
    wireSelection(w);
    wireOutput(w);
    wireBatch(w);
    wireMail(w);
    wireHelp(w);
    wireFile(w);
    wirePanel(w);
    wireHistory(w);
    wireLive(w);
    wireDedupe(w);
}

}  // namespace shell
