// A 12-megapixel photo in the photo panel: the first read (decode) and every paint after it
// (scale for the area, hand to the label, paint the window).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include "bench/common/silent_ui.h"
#include "ground/settings/settings.h"
#include "middle/frame/photo_files.h"
#include "middle/ui/ui.h"
#include "people/photos.h"
#include "people/panel_widgets.h"
#include "people/photos_panel.h"

namespace {

// A camera-like picture: gradients and shapes, so the JPEG is of realistic size.
QImage picture12mp() {
    QImage img(4000, 3000, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 4000, 3000);
    g.setColorAt(0, QColor(30, 60, 120));
    g.setColorAt(1, QColor(230, 200, 150));
    p.fillRect(img.rect(), g);
    for (int i = 0; i < 400; ++i) {
        p.setBrush(QColor::fromHsv((i * 37) % 360, 160, 200));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint((i * 997) % 4000, (i * 613) % 3000), 40 + i % 90, 30 + i % 70);
    }
    return img;
}

struct Fixture {
    QTemporaryDir dir;
    QString images;
    QImage decoded;
    Fixture() {
        images = dir.filePath(QStringLiteral("imagens/"));
        QDir().mkpath(images);
        frame::writePhoto(frame::Caminho_Foto(images, 12, 1), picture12mp(), "JPEG");
        decoded = frame::readPhoto(frame::Caminho_Foto(images, 12, 1)).image;
    }
};
Fixture& fixture() {
    static Fixture f;
    return f;
}

// The main window's photo widgets, by their names, in a bare window.
struct PanelWindow {
    QWidget window;
    people::PhotoWidgets widgets;
    QLabel* nseq = nullptr;
    PanelWindow() {
        window.resize(800, 560);
        auto* fotos = new QWidget(&window);
        fotos->setObjectName(QStringLiteral("fraFotos"));
        fotos->setGeometry(488, 40, 164, 92);
        widgets.fraFotos = fotos;
        auto button = [&](const char* name) {
            auto* b = new QPushButton(fotos);
            b->setObjectName(QString::fromLatin1(name));
            return b;
        };
        widgets.cmdFotoAnt = button("cmdFotoAnt");
        widgets.cmdFotoProx = button("cmdFotoProx");
        widgets.cmdFotoTam = button("cmdFotoTam");
        widgets.cmdFotoPeq = button("cmdFotoPeq");
        widgets.cmdFotoExcluirPeq = button("cmdFotoExcluirPeq");
        widgets.cmdFotoJanela = button("cmdFotoJanela");
        widgets.cmdFotoCapturar = button("cmdFotoCapturar");
        widgets.cmdFotoFonte = button("cmdFotoFonte");
        widgets.cmdFotoFormat = button("cmdFotoFormat");
        widgets.cmdEditarFoto = button("cmdEditarFoto");
        widgets.lblFotoNum = new QLabel(fotos);
        nseq = new QLabel(QStringLiteral("12"), &window);
        nseq->setObjectName(QStringLiteral("lblNseq"));
        widgets.picFoto = new QFrame(&window);
        widgets.picFoto->move(500, 136);
        widgets.imgFoto = new QLabel(widgets.picFoto);
        widgets.picFotoGrande = new QFrame(&window);
        widgets.picFotoGrande->move(96, 98);
        widgets.imgFotoGrande = new QLabel(widgets.picFotoGrande);
    }
};

void DecodeFirstRead(benchmark::State& state) {
    const QString path = frame::Caminho_Foto(fixture().images, 12, 1);
    for (auto _ : state) benchmark::DoNotOptimize(frame::readPhoto(path).image.width());
}
BENCHMARK(DecodeFirstRead)->Unit(benchmark::kMillisecond);

// Scaling the decoded picture for an area: arg 0 small, 1 large; second arg keep proportions.
void FitDecoded(benchmark::State& state) {
    const QSize area = state.range(0) ? QSize(374, 436) : QSize(133, 157);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            people::Ajusta_Foto(fixture().decoded, area, state.range(1) != 0).width());
}
BENCHMARK(FitDecoded)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);

// The panel: the size toggle draws the photo anew for the other area from the decoded picture,
// then the window is painted.
void PaintAfterFirstRead(benchmark::State& state) {
    PanelWindow w;
    settings::Settings s;
    bench::SilentUi ui;
    people::PhotoPanel panel(&w.window, w.widgets, w.nseq, s, ui, nullptr);
    panel.imagesFolder = [] { return fixture().images; };
    panel.Mostra_Foto(1);  // the first read
    for (auto _ : state) {
        panel.cmdFotoTam();
        w.window.repaint();
    }
}
BENCHMARK(PaintAfterFirstRead)->Unit(benchmark::kMillisecond);

// Showing the same person's photo again (moving back to them): no decode, no scale.
void ShowAgainSamePhoto(benchmark::State& state) {
    PanelWindow w;
    settings::Settings s;
    bench::SilentUi ui;
    people::PhotoPanel panel(&w.window, w.widgets, w.nseq, s, ui, nullptr);
    panel.imagesFolder = [] { return fixture().images; };
    panel.Mostra_Foto(1);
    for (auto _ : state) {
        panel.Mostra_Foto(1);
        w.window.repaint();
    }
}
BENCHMARK(ShowAgainSamePhoto)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
