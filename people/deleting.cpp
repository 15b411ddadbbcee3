// Deleting the shown person with its memberships, occurrences and photo files.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include "db/recordset.h"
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
    db::Recordset* rs = connection_.mainRecordset();
    db::Database* d = connection_.database();
    // A new person is not saved yet: the row under it belongs to someone else.
    if (!rs || !d || Novo || !hasCurrentRow()) return;
    const QString nome = w_.txtNome->text();
    if (!ui_.ask(QStringLiteral("Tem certeza que quer excluir  ") + nome + QStringLiteral("  ?"),
                 QStringLiteral("    ") + ui::kProgramTitle, ui::Answer::No))
        return;

    qint64 number = 0;
    bool hasNumber = false;
    try {
        const QVariant n = rs->value(QStringLiteral("numero"));
        hasNumber = !n.isNull();
        number = n.toLongLong();
        // All of it or nothing: a person is never left without part of what belongs to it.
        db::Transaction tx(*d);
        if (hasNumber) {
            d->execute(QStringLiteral("delete * from CLIENTES_GRUPOS where numero_cliente=") +
                       QString::number(number));
            d->execute(QStringLiteral("delete * from OCORRENCIAS where numero_cliente=") +
                       QString::number(number));
        }
        rs->remove();
        tx.commit();
    } catch (const db::Error& e) {
        ui_.inform(
            QStringLiteral("Não foi possível excluir esta pessoa.") + QChar(13) + e.description(),
            QString(), ui::Icon::Exclamation);
        return;
    }
    if (hasNumber) {
        const QStringList files = photoFiles(host_.imagesFolder(), number);
        if (!files.isEmpty()) {
            QStringList kept;
            for (const QString& f : files)
                if (!QFile::remove(f)) kept << QDir::toNativeSeparators(f);
            if (frame_.imgFoto) frame_.imgFoto->clear();
            if (photosDeleted) photosDeleted();
            // The person is gone; a photo left behind would show on the next person who gets
            // this number.
            if (!kept.isEmpty())
                ui_.inform(QStringLiteral("A pessoa foi excluída, mas não foi possível apagar "
                                          "estas fotos:") +
                               QChar(13) + kept.join(QChar(13)),
                           QString(), ui::Icon::Exclamation);
        }
    }
    Mostra_Campos(false);
    Verif_tot_reg();
}

}  // namespace people
