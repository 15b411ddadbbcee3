#pragma once
// The history windows in the main window: the Options menu's "Histórico da pessoa" (Ctrl+H),
// "Dados da Pessoa (LGPD)" and "Esquecer Pessoa (LGPD)", and the File menu's "Desfazer
// Operações".
namespace people {
class PhotoPanel;
}

namespace shell {

class frmEntrada;

// Every photo file the panel writes or deletes is journaled, the file as it was kept for an undo.
void wirePhotoJournal(frmEntrada& w, people::PhotoPanel& panel);

// The shown person's changes (nothing when no database is open, nobody is shown, the person is
// new or a change is not saved).
void openPersonHistory(frmEntrada& w);
// The last operations and their undo.
void openUndo(frmEntrada& w);
// Everything held about the shown person, written to an HTML file the user names.
void exportPersonData(frmEntrada& w);
// The shown person erased for good, after a question.
void forgetPerson(frmEntrada& w);

}  // namespace shell
