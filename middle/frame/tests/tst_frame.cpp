// Frame helpers: path pieces, the database chosen at start, padded field texts, output files.
#include <QFileInfo>
#include <QTest>

#include "middle/frame/frame.h"
#include "middle/testkit/sandbox.h"
#include "middle/testkit/scripted_ui.h"

class TstFrame : public QObject {
    Q_OBJECT

  private slots:
    // A file's photos beside it; a server database's in the data folder, named after the server,
    // its port and the database (never a folder named after the address in the current folder).
    void pastaImagens_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("under");  // relative to the sandbox
        QTest::newRow("file") << QStringLiteral("{raiz}dados/agenda.2009.dbk")
                              << QStringLiteral("dados/imagens/agenda/");
        QTest::newRow("server with port") << QStringLiteral("postgresql://ana@servidor:5433/clube")
                                          << QStringLiteral("base/imagens/servidor_5433_clube/");
        QTest::newRow("server, default port, password and options")
            << QStringLiteral("postgres://ana:segredo@10.0.0.2/clube?sslmode=require")
            << QStringLiteral("base/imagens/10.0.0.2_5432_clube/");
    }
    void pastaImagens() {
        QFETCH(QString, location);
        QFETCH(QString, under);
        Sandbox box;
        const QString root = box.dir.path() + QLatin1Char('/');
        location.replace(QStringLiteral("{raiz}"), root);
        const QString folder = frame::Pasta_Imagens(location, root + QStringLiteral("base/"));
        QCOMPARE(folder, root + under);
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(!QFileInfo::exists(QStringLiteral("postgresql:")));
        QVERIFY(!QFileInfo::exists(QStringLiteral("postgres:")));
    }

    void pastaDe_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("file in folder") << "/a/b.dbk"
                                        << "/a";
        QTest::newRow("deeper") << "/home/ana/dados/clube.dbk"
                                << "/home/ana/dados";
        QTest::newRow("file at the root") << "/x.dbk"
                                          << "/";
        QTest::newRow("no folder") << "x.dbk"
                                   << "x.dbk";
    }
    void pastaDe() {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QCOMPARE(frame::Pasta_De(path), folder);
    }

    void nomeBase_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::newRow("several dots") << "/dados/agenda.2009.dbk"
                                      << "agenda";
        QTest::newRow("plain") << "/dados/Telmora.dbk"
                               << "Telmora";
        QTest::newRow("no dot") << "/dados/agenda"
                                << "agenda";
        QTest::newRow("dot in folder") << "/da.dos/agenda"
                                       << "agenda";
    }
    void nomeBase() {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QCOMPARE(frame::Nome_Base(path), base);
    }

    void textoLargura_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("text padded")
            << int(db::Text) << 10 << QVariant(QStringLiteral("Cargo")) << "Cargo     ";
        QTest::newRow("null text") << int(db::Text) << 10 << QVariant() << "          ";
        QTest::newRow("longer stays")
            << int(db::Text) << 3 << QVariant(QStringLiteral("Profissão")) << "Profissão";
        QTest::newRow("integer") << int(db::Integer) << 2 << QVariant(7) << "7    ";
        QTest::newRow("long") << int(db::Long) << 4 << QVariant(123) << "123       ";
        QTest::newRow("single") << int(db::Single) << 4 << QVariant(1.5) << "1.5";
    }
    void textoLargura() {
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(frame::Texto_Largura({QStringLiteral("x"), type, size}, value), text);
    }

    void escolheBanco() {
        Sandbox box;
        QDir().mkpath(box.dataFolder);
        // No "Db.txt": it is written with the default path, which is the answer.
        QCOMPARE(frame::Escolhe_Banco({}, box.dataFolder), box.dataFolder + "Telmora.dbk");
        QCOMPARE(Sandbox::readFile(box.dataFolder + "Db.txt"),
                 (box.dataFolder + "Telmora.dbk\r\n").toUtf8());
        // An argument wins, spaces and all.
        QCOMPARE(frame::Escolhe_Banco({QStringLiteral("/meus dados/x y.dbk")}, box.dataFolder),
                 QStringLiteral("/meus dados/x y.dbk"));
        Sandbox::writeFile(box.dataFolder + "Db.txt", "/outro/banco.dbk\r\n");
        QCOMPARE(frame::Escolhe_Banco({}, box.dataFolder), QStringLiteral("/outro/banco.dbk"));
        Sandbox::writeFile(box.dataFolder + "Db.txt", "");
        QCOMPARE(frame::Escolhe_Banco({}, box.dataFolder), QString());
    }

    void folders() {
        Sandbox box;
        frame::Folders f = frame::setUpFolders(box.programFolder, box.baseFolder, box.tempFolder);
        QCOMPARE(f.dataFolder, box.dataFolder);
        QVERIFY(!f.penDrive);
        QVERIFY(f.programFolder.endsWith(QLatin1Char('/')));
        Sandbox::writeFile(box.programFolder + "/use_current_folder.txt", "");
        f = frame::setUpFolders(box.programFolder, box.baseFolder, box.tempFolder);
        QCOMPARE(f.dataFolder, box.programFolder + "/");
        QVERIFY(f.penDrive);
    }

    void outputFileIsWindows1252WithCrLf() {
        Sandbox box;
        ui::ScriptedUi ui;
        frame::OutputFile out;
        QString name;
        QVERIFY(out.Abre_Arquivo_Saida(
            name, box.dataFolder.isEmpty() ? QString() : box.tempFolder + "/"));
        QCOMPARE(name, box.tempFolder + "/temp.txt");
        out.writeLine(QStringLiteral("São João – 5€"));
        out.writeLine(QStringLiteral("中"));
        out.Fecha_Arquivo_Saida(name, box.tempFolder + "/", true, ui);
        QCOMPARE(Sandbox::readFile(name), QByteArray("S\xe3o Jo\xe3o \x96 5\x80\r\n?\r\n"));
        QCOMPARE(ui.openedUrls(), QList<QUrl>{QUrl::fromLocalFile(name)});
        // Written again, the file is replaced.
        QVERIFY(out.Abre_Arquivo_Saida(name, QString()));
        out.writeLine(QStringLiteral("x"));
        out.Fecha_Arquivo_Saida(name, QString(), false, ui);
        QCOMPARE(Sandbox::readFile(name), QByteArray("x\r\n"));
        QCOMPARE(ui.openedUrls().size(), 1);
    }
};

QTEST_MAIN(TstFrame)
#include "tst_frame.moc"
