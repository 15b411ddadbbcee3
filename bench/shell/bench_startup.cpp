// From the start of the program to its main window shown on a large database
// (TELMORA_BENCH_DB, a demo file): the real start-up, offscreen, without the opening picture.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "shell/frm_entrada.h"
#include "middle/ui/qt_ui.h"
#include "ground/settings/settings.h"
#include "shell/startup.h"

namespace {

// Points the user settings at a temporary folder, so real settings are neither read nor written,
// and turns off the opening picture and the tips so only the start-up itself is timed.
void StartupToShownWindow(benchmark::State& state) {
    const QString file = QString::fromLocal8Bit(qgetenv("TELMORA_BENCH_DB"));
    QTemporaryDir dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath(QStringLiteral("config")));
    settings::writeBool(QStringLiteral("usar_abertura"), false);
    settings::writeBool(QStringLiteral("dicas_iniciais"), false);
    ui::QtUi ui;
    for (auto _ : state) {
        // A new Program on the same file each iteration; every folder it is given is the temporary
        // one.
        shell::Program program(ui, {dir.path(), dir.path(), dir.path(), {file}});
        program.start();
        // One pass of the event loop so the window can appear before it is checked.
        QApplication::processEvents();
        // An iteration is reported as an error unless the window exists, is visible and has its
        // database open.
        if (!program.mainWindow() || !program.mainWindow()->isVisible() || !program.mainWindow()->connection().isOpen())
            state.SkipWithError("the window did not open the database");
        // Hiding is left out of the time, but the Program's teardown at the end of the body is
        // measured.
        state.PauseTiming();
        program.mainWindow()->hide();
        state.ResumeTiming();
    }
}
BENCHMARK(StartupToShownWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
