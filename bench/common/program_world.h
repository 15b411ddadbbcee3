#pragma once
// The whole program on a copy of the demo file named by TELMORA_BENCH_DB, started through the
// silent seam with its own settings store, for the benchmarks that time the windows.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "bench/common/silent_ui.h"
#include "db/recordset.h"
#include "ground/settings/settings.h"
#include "shell/frm_entrada.h"
#include "shell/startup.h"

namespace bench {

struct ProgramWorld {
    QTemporaryDir dir;
    QString file;
    SilentUi ui;
    std::unique_ptr<shell::Program> program;
    shell::frmEntrada* w = nullptr;

    // Copies the demo beside it as copyName and starts the program on it; moreSettings writes
    // what the benchmark needs in the store before the start.
    bool startOn(const QString& copyName, const std::function<void()>& moreSettings = {}) {
        const QString demo = QString::fromLocal8Bit(qgetenv("TELMORA_BENCH_DB"));
        if (demo.isEmpty() || !QFile::exists(demo)) return false;
        const QString copy = QDir(QFileInfo(demo).absolutePath()).filePath(copyName);
        QFile::remove(copy);
        if (!QFile::copy(demo, copy)) return false;
        copy_ = copy;
        return startProgram(copy, moreSettings);
    }

    // Starts the program on database itself (no copy), its settings in a store of its own.
    bool startProgram(const QString& database, const std::function<void()>& moreSettings = {}) {
        file = database;
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           dir.filePath(QStringLiteral("config")));
        settings::writeBool(QStringLiteral("usar_abertura"), false);
        settings::writeBool(QStringLiteral("dicas_iniciais"), false);
        if (moreSettings) moreSettings();
        program = std::make_unique<shell::Program>(
            ui, shell::StartOptions{dir.path(), dir.path(), dir.path(), {file}});
        program->start();
        QApplication::processEvents();
        w = program->mainWindow();
        if (!w || !w->connection().isOpen()) return false;
        w->resize(1024, 700);
        QApplication::processEvents();
        return true;
    }
    db::Recordset* rs() { return w->selection().recordset(); }
    db::Database& db() { return *w->connection().database(); }
    ~ProgramWorld() {
        program.reset();
        if (!copy_.isEmpty()) QFile::remove(copy_);  // only the copy made here
    }

  private:
    QString copy_;
};

}  // namespace bench
