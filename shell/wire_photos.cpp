// The main window's photo panel, its keys, and the photo editor it opens.
#include <QPushButton>

#include "middle/frame/frame.h"
#include "middle/ui/ui.h"
#include "people/person_screen.h"
#include "people/photos_panel.h"
#include "photoedit/frm_edit_foto.h"
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

void wirePhotos(frmEntrada& w) {
    auto* panel = new people::PhotoPanel(&w, w.context().settings, w.context().ui,
                                         people::makeSystemCamera());
    panel->imagesFolder = [&w] {
        return w.connection().isOpen()
                   ? frame::Pasta_Imagens(w.connection().path(), w.context().folders.dataFolder)
                   : QString();
    };
    panel->isNewPerson = [&w] { return w.screen().isNew(); };
    panel->saveNewPerson = [&w] {
        w.screen().cmdGravar();
        return !w.screen().isNew();
    };
    panel->editPhoto = [&w, panel](qint64 person, int photo) {
        photoedit::frmEditFoto editor({panel->imagesFolder(), person, photo}, w.context().settings,
                                      w.context().ui, &w);
        editor.photoSaved = [panel](int k) { panel->showAgain(k); };
        w.context().ui.runModal(editor);
    };
    // Every person shown starts at photo 1 with the camera preview closed.
    w.screen().showPhoto1 = [panel] {
        panel->closePreview();
        panel->Mostra_Foto(1);
    };
    w.screen().photosDeleted = [panel] { panel->photosDeleted(); };

    // The keys of the photo panel; each is consumed even when its button is off.
    auto press = [&w](const char* name, bool mustBeVisible) {
        auto* b = w.findChild<QPushButton*>(QString::fromLatin1(name));
        if (b && b->isEnabled() && (!mustBeVisible || b->isVisibleTo(&w))) b->click();
        return true;
    };
    w.onKey(Qt::Key_F10, Qt::NoModifier, [press] { return press("cmdFotoTam", false); });
    const std::pair<Qt::Key, const char*> altKeys[] = {{Qt::Key_I, "cmdFotoPeq"},
                                                       {Qt::Key_E, "cmdEditarFoto"},
                                                       {Qt::Key_X, "cmdFotoExcluirPeq"},
                                                       {Qt::Key_W, "cmdFotoJanela"},
                                                       {Qt::Key_C, "cmdFotoCapturar"}};
    for (const auto& [key, name] : altKeys)
        w.onKey(key, Qt::AltModifier, [press, name = name] { return press(name, false); });
    w.onKey(Qt::Key_Down, Qt::ControlModifier, [press] { return press("cmdFotoProx", true); });
    w.onKey(Qt::Key_Up, Qt::ControlModifier, [press] { return press("cmdFotoAnt", true); });
}

}  // namespace shell
