// Deleting the shown person with its memberships, occurrences and photo files.
#include <QLabel>
#include <QLineEdit>

#include "middle/frame/photo_files.h"
#include "middle/ui/ui.h"
#include "people/person_screen.h"

namespace people {

QStringList PersonScreen::photoFiles(const QString& imagesFolder, qint64 number) {
    // The one rule for a person's photos: every photo number (00012P100.jpg too), never another
    // person's (00120P01.jpg).
    return frame::personPhotoFiles(imagesFolder, number);
}

void PersonScreen::cmdExcluir() {
    db::Recordset* rows = selection_.recordset();
    // A new person is not saved yet: the row under it belongs to someone else.
    if (!rows || !connection_.database() || Novo || !selection_.hasCurrentRow()) return;
    const QString nome = w_.txtNome->text();
    if (!ui_.ask(QStringLiteral("Tem certeza que quer excluir  ") + nome + QStringLiteral("  ?"),
                 QStringLiteral("    ") + ui::kProgramTitle, ui::Answer::No))
        return;
    const Deletion deletion = engine_.remove(*rows, host_.imagesFolder());
    if (!deletion.done) return;
    if (deletion.hadPhotos) {
        if (frame_.photos.imgFoto) frame_.photos.imgFoto->clear();
        if (photosDeleted) photosDeleted();
    }
    Mostra_Campos(false);
    Verif_tot_reg();
}

}  // namespace people
