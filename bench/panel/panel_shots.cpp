// Pictures of the panel as a user sees it on the screen of the X server it runs on (run under
// xvfb-run at the screen size wanted): panel_shots FILE OUTFOLDER. The program is started on
// FILE, the panel opened over it, and the whole screen saved for a few of its charts.
#include <QApplication>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>

#include "bench/common/program_world.h"
#include "panel/frm_painel.h"
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace {

void settle() {
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

// The real screen's size, which the panel fits itself into.
struct ShotUi : bench::SilentUi {
    QSize size;
    QSize screenSize() override { return size; }
    // The demo's occurrences end early in 2024.
    QDateTime now() override { return QDateTime(QDate(2024, 1, 31), QTime(10, 0)); }
};

class Host : public panel::PanelHost {
  public:
    explicit Host(shell::frmEntrada& w) : w_(w) {}
    const db::Recordset* currentSelection() override { return w_.selection().recordset(); }
    bool makeSelection(const QString& statement) override {
        return shell::Seleciona_Pessoas(w_, statement, QString());
    }

  private:
    shell::frmEntrada& w_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    const QString out = QString::fromLocal8Bit(argv[2]);
    bench::ProgramWorld world;
    if (!world.startProgram(QString::fromLocal8Bit(argv[1]))) return 1;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen->size();
    world.w->showMaximized();
    settle();
    Host host(*world.w);
    ShotUi ui;
    ui.size = size;
    panel::frmPainel panel(world.db(), ui, host, theme::Cores{}, world.w);
    panel.show();
    panel.move(screen->geometry().center() - panel.rect().center());
    const QString suffix = QStringLiteral("_%1x%2.png").arg(size.width()).arg(size.height());
    for (const char* key : {"idades", "cidades", "ocorrencias", "grupos", "aniversarios_do_mes"}) {
        auto* tabs = panel.findChild<QTabWidget*>(QStringLiteral("tabGraficos"));
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->objectName() == QStringLiteral("pag_") + QLatin1String(key))
                panel.showChart(i);
        if (auto* table =
                panel.findChild<QTableWidget*>(QStringLiteral("tbl_") + QLatin1String(key)))
            table->setCurrentCell(0, 0);
        settle();
        screen->grabWindow(0).save(out + QStringLiteral("/painel_") + QLatin1String(key) + suffix);
    }
    return 0;
}
