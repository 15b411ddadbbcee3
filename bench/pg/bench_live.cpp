// Desks that see each other's changes, on a registry of a PostgreSQL server (TELMORA_BENCH_PG:
// its address; at least 100,000 people numbered from 1, e.g. `telmora-db demo` then `copiar`).
//
//   CommitToScreen   another desk changes the e-mail of the person this desk's window shows (one
//                    statement, committed) until the window shows the new e-mail, without any
//                    action at this desk: 100 times; median and worst in the counters (ms)
//   AdditionToCounter  another desk adds a person until this desk's counter counts it (the
//                    selection read again): 20 times; median and worst (ms)
//   Batch100000/1    one statement changing 100,000 people (journal included), as the database
//                    announces it; /0 the same with the database's notice triggers taken away;
//                    the counter "notices" is how many notices another desk received per run
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

#include "db/engine.h"
#include "db/live.h"
#include "ground/settings/settings.h"
#include "middle/ui/qt_ui.h"
#include "shell/frm_entrada.h"
#include "shell/startup.h"

namespace {

QString address() {
    return QString::fromLocal8Bit(qgetenv("TELMORA_BENCH_PG"));
}

// Waits, running the event loop, until done() or five seconds.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 5000) return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// The program started on the registry, offscreen, in a folder of its own.
struct Desk {
    QTemporaryDir dir;
    ui::QtUi ui;
    std::unique_ptr<shell::Program> program;
    Desk() {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           dir.filePath(QStringLiteral("config")));
        settings::writeBool(QStringLiteral("usar_abertura"), false);
        settings::writeBool(QStringLiteral("dicas_iniciais"), false);
        program = std::make_unique<shell::Program>(
            ui, shell::StartOptions{dir.path(), dir.path(), dir.path(), {address()}});
        program->start();
        QApplication::processEvents();
    }
    // The main window with the registry open; null when it did not open.
    shell::frmEntrada* window() const {
        shell::frmEntrada* w = program->mainWindow();
        return w && w->connection().isOpen() ? w : nullptr;
    }
};

void CommitToScreen(benchmark::State& state) {
    Desk desk;
    shell::frmEntrada* w = desk.window();
    if (!w) {
        state.SkipWithError("the window did not open the database");
        return;
    }
    auto* email = w->findChild<QLineEdit*>(QStringLiteral("txtEmail"));
    const QString shown = w->findChild<QLabel*>(QStringLiteral("lblNseq"))->text();
    auto other = db::Database::open(address());
    std::vector<double> delays;
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            const QString value = QStringLiteral("vivo%1_%2@x.com.br").arg(round).arg(i);
            QElapsedTimer t;
            t.start();
            other->execute(
                QStringLiteral("update CLIENTES set email='%1' where numero=%2").arg(value, shown));
            if (!waitFor([&] { return email->text() == value; })) {
                state.SkipWithError("the window did not show the other desk's change");
                return;
            }
            delays.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        ++round;
    }
    std::sort(delays.begin(), delays.end());
    state.counters["median_ms"] = delays[delays.size() / 2];
    state.counters["worst_ms"] = delays.back();
}
BENCHMARK(CommitToScreen)->Unit(benchmark::kMillisecond)->Iterations(1);

void AdditionToCounter(benchmark::State& state) {
    Desk desk;
    shell::frmEntrada* w = desk.window();
    if (!w) {
        state.SkipWithError("the window did not open the database");
        return;
    }
    auto* counter = w->findChild<QLabel*>(QStringLiteral("pwbTotal"));
    auto other = db::Database::open(address());
    std::vector<double> delays;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            const QString before = counter->text().trimmed();
            const int total = before.section(QLatin1Char('/'), 1).trimmed().toInt();
            const QString wanted = QStringLiteral("/ %1").arg(total + 1);
            QElapsedTimer t;
            t.start();
            other->execute(QStringLiteral("insert into CLIENTES (numero,nome,nome_sem_acento,sel,"
                                          "status) values (%1,'NOVA','NOVA','N','')")
                               .arg(9000000 + total));
            if (!waitFor([&] { return counter->text().trimmed().endsWith(wanted); })) {
                state.SkipWithError("the counter did not follow the other desk's addition");
                return;
            }
            delays.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    other->execute(QStringLiteral("delete from CLIENTES where numero >= 9000000"));
    std::sort(delays.begin(), delays.end());
    state.counters["median_ms"] = delays[delays.size() / 2];
    state.counters["worst_ms"] = delays.back();
}
BENCHMARK(AdditionToCounter)->Unit(benchmark::kMillisecond)->Iterations(1);

// The notice triggers of the people's table taken away (as before desks heard each other).
void dropNoticeTriggers() {
    PGconn* c = PQconnectdb(address().toUtf8().constData());
    for (const char* t : {"telmora_vivo_i", "telmora_vivo_u", "telmora_vivo_d"})
        PQclear(PQexec(c, QStringLiteral("DROP TRIGGER IF EXISTS %1 ON clientes")
                              .arg(QLatin1String(t))
                              .toUtf8()
                              .constData()));
    PQfinish(c);
}

void Batch100000(benchmark::State& state) {
    const bool announced = state.range(0) != 0;
    auto d = db::Database::open(address());  // opening makes the triggers again
    auto listening = db::Database::open(address());
    if (!announced) dropNoticeTriggers();
    auto live = db::LiveChanges::listen(*listening);
    int notices = 0;
    bool last = false;
    QObject::connect(live.get(), &db::LiveChanges::changed, [&](const QList<db::LiveChange>& c) {
        for (const db::LiveChange& change : c) {
            if (change.table == QLatin1String("CLIENTES")) ++notices;
            if (change.table == QLatin1String("GRUPOS")) last = true;
        }
    });
    int round = 0;
    for (auto _ : state) {
        const qint64 n =
            d->execute(QStringLiteral("update CLIENTES set cidade='LOTE%1' where numero <= 100000")
                           .arg(++round));
        state.PauseTiming();
        if (n != 100000) state.SkipWithError("the registry has fewer than 100,000 people");
        // Notices come in commit order: once a later change's has come, the run's have too.
        last = false;
        d->execute(QStringLiteral("update GRUPOS set nome=nome"));
        if (!waitFor([&] { return last; })) state.SkipWithError("no notice came");
        state.ResumeTiming();
    }
    state.counters["notices"] = double(notices) / double(std::max(1, round));
}
BENCHMARK(Batch100000)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (address().isEmpty()) {
        fprintf(stderr, "TELMORA_BENCH_PG: the address of a registry on a server\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
