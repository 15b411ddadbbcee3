// Starts the real program on a registry, gives its first person a photo, and saves pictures of
// the main window with the small and the large photo, and of the photo editor on that photo:
//     photos_shot DATABASE OUTDIR
// Run it with a HOME of its own, so the user's settings are neither read nor written.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "middle/frame/frame.h"
#include "middle/frame/photo_files.h"
#include "middle/ui/qt_ui.h"
#include "people/photos_panel.h"
#include "photoedit/frm_edit_foto.h"
#include "ground/settings/settings.h"
#include "shell/frm_entrada.h"
#include "shell/startup.h"

namespace {
// A portrait drawn by hand: sky, shoulders and a face, taller than wide.
QImage portrait() {
    QImage img(900, 1200, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 1200);
    sky.setColorAt(0, QColor(90, 140, 200));
    sky.setColorAt(1, QColor(220, 230, 240));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 70, 110));
    p.drawEllipse(QPoint(450, 1250), 420, 380);
    p.setBrush(QColor(224, 180, 150));
    p.drawRect(390, 700, 120, 160);
    p.drawEllipse(QPoint(450, 520), 210, 260);
    p.setBrush(QColor(70, 45, 30));
    QPainterPath hair;
    hair.moveTo(240, 520);
    hair.cubicTo(220, 200, 680, 200, 660, 520);
    hair.cubicTo(600, 330, 300, 330, 240, 520);
    p.drawPath(hair);
    p.setBrush(QColor(40, 30, 30));
    p.drawEllipse(QPoint(375, 500), 22, 14);
    p.drawEllipse(QPoint(525, 500), 22, 14);
    p.setPen(QPen(QColor(150, 60, 60), 8, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRect(380, 590, 140, 70), 200 * 16, 140 * 16);
    return img;
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        fprintf(stderr, "usage: photos_shot DATABASE OUTDIR\n");
        return 2;
    }
    const QString database = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
    ui::QtUi ui;
    settings::writeBool(QStringLiteral("dicas_iniciais"), false);  // no tips over the shot
    shell::Program program(ui, shell::systemStartOptions({database}));
    int result = 1;
    QObject::connect(&program, &shell::Program::started, &app, [&] {
        shell::frmEntrada* w = program.mainWindow();
        w->activateWindow();
        auto* panel = w->findChild<people::PhotoPanel*>(QStringLiteral("photoPanel"));
        const qint64 person = w->findChild<QLabel*>(QStringLiteral("lblNseq"))->text().toLongLong();
        const QString images = frame::Pasta_Imagens(database);
        frame::writePhoto(frame::Caminho_Foto(images, person, 1), portrait(), "JPEG");
        panel->Mostra_Foto(1);
        QTimer::singleShot(300, w, [&, w, panel, person, images] {
            bool ok = w->grab().save(out + QStringLiteral("photo_small.png"));
            panel->cmdFotoTam();
            QApplication::processEvents();
            ok = w->grab().save(out + QStringLiteral("photo_large.png")) && ok;
            photoedit::frmEditFoto editor({images, person, 1}, w->context().settings, ui, w);
            editor.show();
            editor.findChild<QLineEdit*>(QStringLiteral("txtX"))->setText(QStringLiteral("200"));
            editor.findChild<QLineEdit*>(QStringLiteral("txtY"))->setText(QStringLiteral("220"));
            editor.findChild<QLineEdit*>(QStringLiteral("txtLargura"))
                ->setText(QStringLiteral("300"));
            editor.findChild<QLineEdit*>(QStringLiteral("txtAltura"))
                ->setText(QStringLiteral("360"));
            editor.findChild<QWidget*>(QStringLiteral("shp1"))->show();
            QApplication::processEvents();
            ok = editor.grab().save(out + QStringLiteral("photo_editor.png")) && ok;
            editor.reject();
            result = ok ? 0 : 1;
            app.quit();
        });
    });
    if (!program.start()) return 1;
    app.exec();
    return result;
}
