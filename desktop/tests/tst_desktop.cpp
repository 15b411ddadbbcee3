// The programs as the desktop and a shell meet them: their options, and the files that put them
// in the menu, the software centre, the file manager and man.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Paths and the version come from compile-time definitions, so the tests read the source tree of
// this build.
const QString kSource = QStringLiteral(SOURCE_DIR);
const QString kDesktop = kSource + QStringLiteral("/desktop/");
const QString kVersion = QStringLiteral(PROJECT_VERSION_TEXT);

// What one run of a program left: its exit code, its output and errors, and whether it ended on
// its own.
struct Run {
    // -1 stands for a run that crashed or had to be killed.
    int code = -1;
    QString out, err;
    bool finished = false;
};

// Maps each program's short name to its built binary. Any other name is returned as given, for
// `QProcess` to find on the PATH.
QString binary(const QString& program) {
    static const QHash<QString, QString> paths = {
        {QStringLiteral("telmora"), QStringLiteral(TELMORA_BIN)},
        {QStringLiteral("zoridova"), QStringLiteral(ZORIDOVA_BIN)},
        {QStringLiteral("vintrop"), QStringLiteral(VINTROP_BIN)},
        {QStringLiteral("permuto"), QStringLiteral(PERMUTO_BIN)},
        {QStringLiteral("telmora-db"), QStringLiteral(TELMORA_DB_BIN)},
    };
    return paths.value(program, program);
}

// Runs a program in a home of its own. Without a display a program that makes a window (or
// even starts Qt's windowing) dies at once, so a clean exit shows that none was made.
Run run(const QString& program, const QStringList& args, const QString& home,
        bool display = false) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing every display setting makes any attempt to start Qt's windowing fail, so a program
    // that tried to open a window would not exit cleanly.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // With `display` set, the offscreen platform lets windows open. This shows that a bad option
    // is rejected before any window is made, rather than merely failing for lack of a screen.
    if (display) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Home, settings, data and runtime folders all point into the temporary home, so
    // `writtenUnder` can see anything the program created.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home);
    p.start(binary(program), args);
    Run r;
    // `finished` is false if the program failed to start or ran past 30 seconds. It is then killed
    // and waited for, so the process does not outlive the test.
    r.finished = p.waitForStarted() && p.waitForFinished(30000);
    if (!r.finished) {
        p.kill();
        p.waitForFinished();
    }
    r.code = p.exitCode();
    // A crash or a kill counts as code -1, whatever `exitCode` reports.
    if (p.exitStatus() != QProcess::NormalExit) r.code = -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// An unreadable or missing file reads as an empty string.
QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Everything a program wrote under the home it was given, as relative paths.
QStringList writtenUnder(const QString& home) {
    // Lists only the top level of config/ and data/. One entry is enough to fail the test, so
    // nothing deeper is walked.
    QStringList found;
    QDir dir(home);
    for (const QString& sub : {QStringLiteral("config"), QStringLiteral("data")}) {
        if (!dir.exists(sub)) continue;
        QDir d(dir.filePath(sub));
        const auto entries = d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        for (const QString& e : entries) found << sub + QLatin1Char('/') + e;
    }
    return found;
}

// The key of a desktop entry, read as the desktop reads it.
QString desktopKey(const QString& file, const QString& key) {
    // The key is escaped and matched at the start of a line, taking the rest of the first such
    // line: "Exec=telmora %f" gives "telmora %f". A missing key or file gives an empty string.
    const QString text = readText(kDesktop + file);
    const QRegularExpression re(QStringLiteral("^%1=(.*)$").arg(QRegularExpression::escape(key)),
                                QRegularExpression::MultilineOption);
    return re.match(text).captured(1);
}

// The first entry is Telmora's, which `dbkFilesAreOurs` relies on.
const QStringList kEntries = {QStringLiteral("br.com.zarn.Telmora.desktop"),
                              QStringLiteral("br.com.zarn.Vintrop.desktop"),
                              QStringLiteral("br.com.zarn.Zoridova.desktop")};
const QStringList kPrograms = {QStringLiteral("telmora"), QStringLiteral("zoridova"),
                               QStringLiteral("vintrop"), QStringLiteral("permuto"),
                               QStringLiteral("telmora-db")};

}  // namespace

class TstDesktop : public QObject {
    Q_OBJECT

  private slots:
    void helpAndVersionNeedNoWindow_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        for (const QString& p : kPrograms) {
            const QByteArray name = p.toUtf8();
            // Help rows need only a prefix. A version row ends in a newline, which makes it an
            // exact match: "telmora X\n" and nothing else.
            QTest::newRow(name + " --help") << p << QStringList{"--help"} << "Uso";
            QTest::newRow(name + " -h") << p << QStringList{"-h"} << "Uso";
            QTest::newRow(name + " --version")
                << p << QStringList{"--version"} << QStringLiteral("%1 %2\n").arg(p, kVersion);
        }
        // A window program reads every option before its arguments, as a shell user expects.
        QTest::newRow("telmora FILE --help")
            << "telmora" << QStringList{"Clube.dbk", "--help"} << "Uso: telmora";
        QTest::newRow("zoridova NUMBER --version")
            << "zoridova" << QStringList{"5551234", "--version"} << "zoridova ";
        QTest::newRow("permuto DB FILE --help")
            << "permuto" << QStringList{"Clube.dbk", "contatos.csv", "--help"} << "Uso:";
    }
    // Each row runs one program with no display and checks that it exits 0, writes only to
    // standard output, and creates nothing under its home.
    void helpAndVersionNeedNoWindow() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QTemporaryDir home;
        // No display is given, so a program that opened a window would fail or hang instead of
        // passing.
        const Run r = run(program, args, home.path());
        QVERIFY2(r.finished, "still running: a window was opened");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // A trailing newline in `expected` marks a whole-output comparison. Other rows check only
        // how the output begins.
        if (expected.endsWith(QLatin1Char('\n')))
            QCOMPARE(r.out, expected);
        else
            QVERIFY2(r.out.startsWith(expected), qPrintable(r.out));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        // vintrop's usage, older than the option, does not name it; it answers it all the same.
        if (args.contains(u"--help") && program != u"vintrop")
            QVERIFY2(r.out.contains(u"--version"), qPrintable(r.out));
        // Nothing was opened or set up: no settings, no data folder, no database.
        QCOMPARE(writtenUnder(home.path()), QStringList());
    }

    // Each row gives the exit code and part of the error message. telmora-db exits with 1 and the
    // rest with 2; vintrop reports a command rather than an option.
    void unknownOptionIsAMistake_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("telmora --bogus")
            << "telmora" << QStringList{"--bogus"} << 2 << "telmora: opção desconhecida: --bogus";
        QTest::newRow("telmora -x FILE")
            << "telmora" << QStringList{"-x", "Clube.dbk"} << 2 << "opção desconhecida: -x";
        QTest::newRow("zoridova --discar")
            << "zoridova" << QStringList{"--discar"} << 2 << "zoridova: opção desconhecida";
        QTest::newRow("zoridova -v")
            << "zoridova" << QStringList{"-v"} << 2 << "opção desconhecida: -v";
        QTest::newRow("permuto --bogus")
            << "permuto" << QStringList{"--bogus"} << 2 << "permuto: opção desconhecida";
        QTest::newRow("permuto DB --x")
            << "permuto" << QStringList{"Clube.dbk", "--x"} << 2 << "opção desconhecida: --x";
        QTest::newRow("telmora-db --bogus")
            << "telmora-db" << QStringList{"--bogus"} << 1 << "telmora-db: opção desconhecida";
        QTest::newRow("vintrop --bogus")
            << "vintrop" << QStringList{"--bogus"} << 2 << "comando desconhecido: --bogus";
    }
    void unknownOptionIsAMistake() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        QTemporaryDir home;
        // A display is offered: the mistake must be caught all the same, not shown in a window.
        const Run r = run(program, args, home.path(), true);
        // A program that took the option for a file or a number would go on running or open it
        // instead of stopping.
        QVERIFY2(r.finished, "still running: the option was taken for a database or a number");
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY2(r.err.contains(u"Uso"), qPrintable(r.err));
        // The usage goes to standard error, and nothing at all goes to standard output.
        QCOMPARE(r.out, QString());
        QCOMPARE(writtenUnder(home.path()), QStringList());
        // The last argument must not have been created as a file in the home, which is also the
        // working directory. For example, "Clube.dbk" must not appear there.
        QVERIFY(!QFile::exists(home.filePath(args.constLast())));
    }

    // The number the package, the software centre and the programs give is one number.
    void versionsAgree() {
        const QString changelog = readText(kSource + QStringLiteral("/debian/changelog"));
        // The changelog's first line, the metainfo's release tag and the heading of each man page
        // must all carry the build's version.
        QVERIFY(changelog.startsWith(QStringLiteral("telmora (%1) ").arg(kVersion)));
        const QString metainfo =
            readText(kDesktop + QStringLiteral("br.com.zarn.Telmora.metainfo.xml"));
        QVERIFY(metainfo.contains(QStringLiteral("<release version=\"%1\"").arg(kVersion)));
        for (const QString& page : QDir(kDesktop + QStringLiteral("man")).entryList({"*.1"}))
            QVERIFY2(readText(kDesktop + QStringLiteral("man/") + page)
                         .contains(QStringLiteral("\"Telmora %1\"").arg(kVersion)),
                     qPrintable(page));
    }

    // Each screenshot the software centre shows is a picture of bench/, published by the same
    // path, with the size the metainfo gives; the first is the default one.
    void screenshotsAreBenchPictures() {
        const QString metainfo =
            readText(kDesktop + QStringLiteral("br.com.zarn.Telmora.metainfo.xml"));
        // Captures width, height, and the file name after "/capturas/" in each source image's
        // address. That name is then loaded from bench/.
        static const QRegularExpression image(QStringLiteral(
            "<image type=\"source\" width=\"(\\d+)\" height=\"(\\d+)\">https://[^<]*/capturas/"
            "([^<]+)</image>"));
        int count = 0;
        for (auto it = image.globalMatch(metainfo); it.hasNext(); ++count) {
            const auto m = it.next();
            const QString path = kSource + QStringLiteral("/bench/") + m.captured(3);
            const QImage picture(path);
            QVERIFY2(!picture.isNull(), qPrintable(path));
            // The picture must exist and have exactly the size the metainfo declares for it.
            QCOMPARE(picture.size(), QSize(m.captured(1).toInt(), m.captured(2).toInt()));
        }
        // The number of "<screenshot" matches includes the "<screenshots>" container once, so
        // after subtracting it each screenshot must have exactly one matched source image.
        QCOMPARE(count, int(metainfo.count(u"<screenshot")) - 1);  // "<screenshots>" aside
        QVERIFY(count >= 1);
        QVERIFY(metainfo.contains(u"<screenshot type=\"default\">"));
    }

    void validatorsAcceptTheFiles_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        for (const QString& e : kEntries)
            QTest::newRow(e.toUtf8()) << "desktop-file-validate" << QStringList{kDesktop + e};
        QTest::newRow("metainfo") << "appstreamcli"
                                  << QStringList{"validate", "--no-net", "--pedantic",
                                                 kDesktop + "br.com.zarn.Telmora.metainfo.xml"};
        for (const QString& page : QDir(kDesktop + QStringLiteral("man")).entryList({"*.1"}))
            QTest::newRow(page.toUtf8())
                << "man"
                << QStringList{"--warnings", "-E", "UTF-8", "-l", kDesktop + "man/" + page};
    }
    void validatorsAcceptTheFiles() {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        // A missing validator fails the test instead of skipping it, so the check cannot pass
        // unnoticed.
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QFAIL(qPrintable(tool + QStringLiteral(" is missing: run scripts/deps.sh")));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A fixed width makes man format each page the same way whatever terminal runs the test.
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        p.setProcessEnvironment(env);
        p.start(tool, args);
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitCode() == 0, qPrintable(out + err));
        if (tool == u"man") {
            QVERIFY2(err.isEmpty(), qPrintable(err));  // groff's warnings
        } else if (tool == u"desktop-file-validate") {
            QVERIFY2(out.isEmpty() && err.isEmpty(), qPrintable(out + err));  // hints too
        } else {
            // Warnings and remarks fail too: only pedantic ones ("P:") may stay.
            static const QRegularExpression serious(QStringLiteral("^[EWI]: "),
                                                    QRegularExpression::MultilineOption);
            // Lines starting with "E: ", "W: " or "I: " fail the test. Only pedantic notes may
            // remain.
            QVERIFY2(!serious.match(out + err).hasMatch(), qPrintable(out + err));
        }
    }

    // Each page names its program, tells its options and the files it reads.
    void manualPages_data() {
        QTest::addColumn<QString>("program");
        for (const QString& p : kPrograms) QTest::newRow(p.toUtf8()) << p;
    }
    void manualPages() {
        QFETCH(QString, program);
        const QString page = readText(kDesktop + QStringLiteral("man/%1.1").arg(program));
        QVERIFY2(!page.isEmpty(), "no manual page");
        // A man page writes a hyphen as "\-": "telmora-db" becomes "telmora\-db".
        const QString escaped =
            QString(program).replace(QStringLiteral("-"), QStringLiteral("\\-"));
        // The NAME line must start with the program's name followed by " \- ".
        QVERIFY(page.contains(QStringLiteral(".SH NOME\n%1 \\- ").arg(escaped)));
        for (const char* section : {".SH SINOPSE", ".SH OPÇÕES", ".SH ARQUIVOS", ".SH VEJA TAMBÉM"})
            QVERIFY2(page.contains(QString::fromUtf8(section)), section);
        QVERIFY(page.contains(u"\\-\\-help"));
        QVERIFY(page.contains(u"\\-\\-version"));
    }

    // A ".dbk" made by the programs is our type, though DocBook claims the extension too, and
    // the entry that opens it is Telmora's.
    void dbkFilesAreOurs() {
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        const QString update =
            QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
        if (gio.isEmpty() || update.isEmpty()) QFAIL("gio or update-mime-database is missing");
        QTemporaryDir home;
        const QString share = home.filePath(QStringLiteral("share"));
        // A private MIME database holding the freedesktop base types plus telmora.xml. The .dbk
        // match is then decided by these two files alone.
        QVERIFY(QDir().mkpath(share + QStringLiteral("/mime/packages")));
        QVERIFY(QFile::copy(QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml"),
                            share + QStringLiteral("/mime/packages/freedesktop.org.xml")));
        QVERIFY(QFile::copy(kDesktop + QStringLiteral("telmora.xml"),
                            share + QStringLiteral("/mime/packages/telmora.xml")));
        QProcess p;
        // update-mime-database builds the lookup files that gio reads.
        p.start(update, {share + QStringLiteral("/mime")});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());

        const QString file = home.filePath(QStringLiteral("Clube.dbk"));
        // A real database made by telmora-db, so the type check sees the file's actual contents.
        QCOMPARE(
            run(QStringLiteral("telmora-db"), {QStringLiteral("nova"), file}, home.path()).code, 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_DIRS"), share);
        // gio sees only the private database: the system data folders are replaced, and the user
        // data folder points at a folder that does not exist.
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("nothing")));
        p.setProcessEnvironment(env);
        p.start(gio, {QStringLiteral("info"), QStringLiteral("-a"),
                      QStringLiteral("standard::content-type"), file});
        QVERIFY(p.waitForFinished(60000));
        const QString info = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(info.contains(u"standard::content-type: application/x-telmora-database"),
                 qPrintable(info + QString::fromUtf8(p.readAllStandardError())));

        const QString opens = desktopKey(kEntries[0], QStringLiteral("MimeType"));
        // Telmora's entry opens exactly this type, and `%f` in its Exec hands it the file's path.
        QCOMPARE(opens, QStringLiteral("application/x-telmora-database;"));
        QVERIFY(desktopKey(kEntries[0], QStringLiteral("Exec")).contains(u"%f"));
    }

    // Every entry starts an installed program and has its icon in every size.
    void entriesHaveProgramsAndIcons_data() {
        QTest::addColumn<QString>("entry");
        for (const QString& e : kEntries) QTest::newRow(e.toUtf8()) << e;
    }
    void entriesHaveProgramsAndIcons() {
        QFETCH(QString, entry);
        // The program is the first word of the entry's Exec line.
        const QString program = desktopKey(entry, QStringLiteral("Exec")).section(u' ', 0, 0);
        QVERIFY2(kPrograms.contains(program), qPrintable(program));
        const QString icon = desktopKey(entry, QStringLiteral("Icon"));
        QVERIFY(QFile::exists(kDesktop + QStringLiteral("icons/%1.svg").arg(icon)));
        // Every hicolor size must be a square PNG of that size with an alpha channel.
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            const QString path =
                kDesktop + QStringLiteral("icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(icon);
            const QImage image(path);
            QVERIFY2(!image.isNull(), qPrintable(path));
            QCOMPARE(image.size(), QSize(size, size));
            QVERIFY(image.hasAlphaChannel());
            // Drawn, not blank: the middle of the icon is opaque.
            QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
            // A transparent corner pixel shows the icon's corners are rounded off.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);  // the corners are round
        }
        // The window of the program is the entry's, for the desktop's dock on X11.
        const QString wmClass = desktopKey(entry, QStringLiteral("StartupWMClass"));
        // StartupWMClass, lowercased, must be the program's name.
        QCOMPARE(wmClass.toLower(), program);
    }
};

// No QGuiApplication is made, since the tests only start processes and read files.
QTEST_GUILESS_MAIN(TstDesktop)
#include "tst_desktop.moc"
