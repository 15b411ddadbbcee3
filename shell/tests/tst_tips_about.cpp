// The tips window (scrolling by whole steps, the box that turns it off) and the about window
// (its links, the version check and its counter).
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "ground/settings/settings.h"
#include "middle/testkit/sandbox.h"
#include "middle/testkit/scripted_ui.h"
#include "shell/frm_about.h"
#include "shell/frm_dicas.h"
#include "shell/testkit/program_fixture.h"

// Each slot is one Qt Test case, and each one that touches settings builds a Sandbox before
// loading or writing any of them.
class TstTipsAbout : public QObject {
    Q_OBJECT

    static void click(QWidget& w, const char* name) {
        // The named child must exist as a QPushButton. The about window's lblLink and lblEmail are
        // looked up and clicked through this same helper.
        w.findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }

  private slots:
    void tipsText() {
        const QString text = shell::frmDicas::tipsText();
        // Paragraphs are split on a double carriage return. The expected six pieces must each
        // begin with a five-space indent.
        const QStringList paragraphs = text.split(QStringLiteral("\r\r"));
        QCOMPARE(paragraphs.size(), 6);
        for (const QString& p : paragraphs) QVERIFY(p.startsWith(QStringLiteral("     ")));
        QCOMPARE(paragraphs.first(),
                 QStringLiteral("     Este programa é bastante intuitivo de se usar. Mas se tiver "
                                "alguma dúvida ou para tirar maior proveito consulte a Ajuda on "
                                "line."));
        QCOMPARE(paragraphs.last(), QStringLiteral("     Faça bom proveito."));
    }

    void tipsScrollByWholeSteps() {
        Sandbox box;
        settings::Settings s;
        s.load();
        shell::frmDicas tips(s);
        auto* bar = tips.findChild<QScrollBar*>(QStringLiteral("VScroll1"));
        // The scroll bar's value equals minus the panel's top.
        QCOMPARE(bar->maximum(), 800);
        QCOMPARE(tips.panelTop(), 0);
        click(tips, "cmdMais");  // at the top: nothing
        QCOMPARE(tips.panelTop(), 0);
        // Each press moves the view by 300: from 0 to -300, then to -600.
        click(tips, "cmdMenos");
        click(tips, "cmdMenos");
        QCOMPARE(tips.panelTop(), -600);
        QCOMPARE(bar->value(), 600);
        click(tips, "cmdMenos");  // 900 would pass the maximum of 800
        QCOMPARE(tips.panelTop(), -600);
        // Moving the bar directly is not held to whole steps, so it can reach exactly 800. A
        // button press, by contrast, is refused if it would pass the maximum.
        bar->setValue(800);  // the scroll bar alone reaches the end
        QCOMPARE(tips.panelTop(), -800);
        // The next step back starts from the bar's own position: 800 - 300 = 500.
        click(tips, "cmdMais");
        QCOMPARE(tips.panelTop(), -500);
        QCOMPARE(bar->value(), 500);
    }

    // In the unticked case dicas_iniciais stays true and no key is written. In the ticked case the
    // flag becomes false and the text "False" is stored.
    void tipsBoxTurnsThemOff_data() {
        QTest::addColumn<bool>("ticked");
        QTest::newRow("unticked writes nothing") << false;
        QTest::newRow("ticked stores False") << true;
    }
    void tipsBoxTurnsThemOff() {
        QFETCH(bool, ticked);
        Sandbox box;
        settings::Settings s;
        s.load();
        QVERIFY(s.dicas_iniciais);
        {
            shell::frmDicas tips(s);
            tips.findChild<QCheckBox*>(QStringLiteral("chkMostrar"))->setChecked(ticked);
            click(tips, "cmdVoltar");
            QCOMPARE(tips.result(), int(QDialog::Accepted));
        }
        QCOMPARE(s.dicas_iniciais, !ticked);
        QCOMPARE(settings::hasKey(QStringLiteral("dicas_iniciais")), ticked);
        if (ticked) {
            QCOMPARE(settings::readText(QStringLiteral("dicas_iniciais"), QString()),
                     QStringLiteral("False"));
        }
    }

    void aboutShowsTheVersion() {
        Sandbox box;
        settings::Settings s;
        s.load();
        ui::ScriptedUi ui;
        shell::frmAbout about(ui, s);
        // lblVersao shows only major.minor, while the title's tooltip carries the full three-part
        // version.
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("lblVersao"))->text(),
                 QStringLiteral("3.1"));
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("lblTitulo"))->toolTip(),
                 QStringLiteral("Internal: V3.1.0"));
        QVERIFY(about.findChild<QLabel*>(QStringLiteral("imgLogo"))->isHidden());
        click(about, "lblLink");
        click(about, "lblEmail");
        // The two addresses are compared in the order they were clicked.
        QCOMPARE(ui.openedUrls(),
                 (QList<QUrl>{QUrl(QStringLiteral("https://www.zarn.com.br/zarn/sistemas/telmora")),
                              QUrl(QStringLiteral("mailto:contato@zarn.com.br?Subject=Vindrel"))}));
    }

    // The counter sent is the stored count plus one. Trace: no key gives 1, "4" gives 5,
    // non-numeric text gives 1, and 32767 also gives 1, since 32768 does not fit in a signed
    // 16-bit value.
    void versionCheckCounts_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("sent");
        QTest::newRow("first check") << QString() << 1;
        QTest::newRow("further check") << "4" << 5;
        QTest::newRow("not a number") << "x" << 1;
        QTest::newRow("past 16 bits") << "32767" << 1;
    }
    void versionCheckCounts() {
        QFETCH(QString, stored);
        QFETCH(int, sent);
        Sandbox box;
        // A null stored value means the key is left absent, which is the first-check case.
        if (!stored.isNull()) settings::writeText(QStringLiteral("qtd_checagem"), stored);
        settings::writeText(shell::kVersionCheckKey,
                            QStringLiteral("https://www.zarn.com.br/zarn/downl/versao.htm"));
        settings::Settings s;
        s.load();
        ui::ScriptedUi ui;
        shell::frmAbout about(ui, s);
        click(about, "cmdVerificVersao");
        QCOMPARE(ui.openedUrls().size(), 1);
        // The query appends the program code, the language and ma=3, mi=1, re=0 (matching version
        // 3.1.0), then the counter as chk.
        QCOMPARE(ui.openedUrls().first().toString(),
                 QStringLiteral("https://www.zarn.com.br/zarn/downl/"
                                "versao.htm?pgm=TELMOR&lng=PORT-BR&ma=3&mi=1&re=0&chk=") +
                     QString::number(sent));
        // The same counter sent in the address is written back to qtd_checagem.
        QCOMPARE(settings::readInt(QStringLiteral("qtd_checagem"), -1), sent);
    }

    void versionCheckWithoutAddressSaysSo() {
        Sandbox box;
        settings::Settings s;
        s.load();
        ui::ScriptedUi ui;
        // The expected message is queued before the window exists. The click must raise exactly
        // that message, answered with Ok.
        ui.expectMessage(ui::Answer::Ok);
        shell::frmAbout about(ui, s);
        click(about, "cmdVerificVersao");
        QVERIFY(ui.lastMessage().text.startsWith(
            QStringLiteral("Nenhum endereço para verificar a versão está configurado.")));
        QVERIFY(ui.openedUrls().isEmpty());
        // Without an address, nothing is opened and the counter is never written.
        QVERIFY(!settings::hasKey(QStringLiteral("qtd_checagem")));
    }

    // The tips come at start while dicas_iniciais is on; ticked off, they are not shown again.
    void tipsAtStart() {
        Sandbox box;
        // The data folder and its database file are created first, so the program has a registry
        // to open at start.
        QDir().mkpath(box.dataFolder);
        person_test::Quiet quiet;
        db::Cria_Banco(box.dataFolder + QStringLiteral("Telmora.dbk"), {}, quiet);
        settings::writeBool(QStringLiteral("usar_abertura"), false);
        // Run 0 scripts the tips dialog, ticking the box and closing it. Run 1 scripts no modal,
        // so verifyDone confirms the tips were not shown again.
        for (int run = 0; run < 2; ++run) {
            ui::ScriptedUi ui;
            ui.setScreenSize({1280, 800});
            if (run == 0)
                ui.expectModal(
                    [](QDialog& d) {
                        d.findChild<QCheckBox*>(QStringLiteral("chkMostrar"))->setChecked(true);
                        d.findChild<QPushButton*>(QStringLiteral("cmdVoltar"))->click();
                        return d.result();
                    },
                    QStringLiteral("frmDicas"));
            shell::Program program(ui, startOptions(box));
            QSignalSpy started(&program, &shell::Program::started);
            QVERIFY(program.start());
            // The started signal may already have fired inside start(). The test waits up to five
            // seconds only if it has not.
            if (started.isEmpty()) started.wait(5000);
            QVERIFY(program.mainWindow());
            ui.verifyDone();
        }
        QCOMPARE(settings::readText(QStringLiteral("dicas_iniciais"), QString()),
                 QStringLiteral("False"));
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstTipsAbout)
#include "tst_tips_about.moc"
