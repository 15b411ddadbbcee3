// The main window's photo panel, its keys, and the photo editor it opens.
#include <QPushButton>

#include "middle/frame/frame.h"
#include "middle/frame/photo_files.h"
#include "middle/ui/ui.h"
#include "people/person_screen.h"
#include "people/photos_panel.h"
#include "photoedit/frm_edit_foto.h"
#include "shell/frm_entrada.h"
#include "shell/wire.h"
#include "shell/wire_history.h"

namespace shell {

void wirePhotos(frmEntrada& w) {
    const people::PhotoWidgets& f = w.frameWidgets().photos;
    auto* panel = new people::PhotoPanel(&w, f, w.screen().widgets().lblNseq, w.context().settings,
                                         w.context().ui, people::makeSystemCamera());
    // An empty folder comes back when no database connection is open; otherwise the folder is
    // derived from the connection's path and the data folder.
    panel->imagesFolder = [&w] {
        return w.connection().isOpen()
                   ? frame::Pasta_Imagens(w.connection().path(), w.context().folders.dataFolder)
                   : QString();
    };
    panel->isNewPerson = [&w] { return w.screen().isNew(); };
    // Success is judged by the screen leaving its new state: if cmdGravar did not save the person,
    // isNew stays true and false is returned.
    panel->saveNewPerson = [&w] {
        w.screen().cmdGravar();
        return !w.screen().isNew();
    };
    wirePhotoJournal(w, *panel);
    panel->editPhoto = [&w, panel](qint64 person, int photo) {
        photoedit::frmEditFoto editor({panel->imagesFolder(), person, photo}, w.context().settings,
                                      w.context().ui, &w);
        // Photo numbers of zero or less name photo 1, e.g. photo 0 gives Caminho_Foto(folder,
        // person, 1); the same path goes to photoChanging before the editor runs and to
        // photoChanged after each save.
        const QString path =
            frame::Caminho_Foto(panel->imagesFolder(), person, photo > 0 ? photo : 1);
        if (panel->photoChanging) panel->photoChanging(person, path);
        // Each save in the editor reports the photo number k, which the panel then shows again.
        editor.photoSaved = [panel, person, path](int k) {
            if (panel->photoChanged) panel->photoChanged(person, path);
            panel->showAgain(k);
        };
        w.context().ui.runModal(editor);
    };
    // Every person shown starts at photo 1 with the camera preview closed.
    w.screen().showPhoto1 = [panel] {
        panel->closePreview();
        panel->Mostra_Foto(1);
    };
    w.screen().photosDeleted = [panel] { panel->photosDeleted(); };

    // The keys of the photo panel; each is consumed even when its button is off.
    auto press = [&w](QPushButton* b, bool mustBeVisible) {
        // Buttons that may be hidden are clicked only when visible to the window, so their keys do
        // nothing while their button is hidden.
        if (b->isEnabled() && (!mustBeVisible || b->isVisibleTo(&w))) b->click();
        return true;
    };
    w.onKey(Qt::Key_F10, Qt::NoModifier, [press, b = f.cmdFotoTam] { return press(b, false); });
    const std::pair<Qt::Key, QPushButton*> altKeys[] = {{Qt::Key_I, f.cmdFotoPeq},
                                                        {Qt::Key_E, f.cmdEditarFoto},
                                                        {Qt::Key_X, f.cmdFotoExcluirPeq},
                                                        {Qt::Key_W, f.cmdFotoJanela},
                                                        {Qt::Key_C, f.cmdFotoCapturar}};
    for (const auto& [key, button] : altKeys)
        w.onKey(key, Qt::AltModifier, [press, b = button] { return press(b, false); });
    // Only the photo-stepping keys ask for visibility; the Alt keys and F10 click their button
    // whenever it is enabled.
    w.onKey(Qt::Key_Down, Qt::ControlModifier,
            [press, b = f.cmdFotoProx] { return press(b, true); });
    w.onKey(Qt::Key_Up, Qt::ControlModifier, [press, b = f.cmdFotoAnt] { return press(b, true); });
}

}  // namespace shell
