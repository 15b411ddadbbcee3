// Every window a user can open, checked as a screen reader, desktop automation and a low-vision
// user meet it (middle/testkit/accessibility_check.h): every control the keyboard reaches has a
// name that is not its value, and every text stands out from its background by 4.5:1.
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "middle/testkit/accessibility_check.h"
#include "middle/theme/focus_style.h"
#include "people/camera_formats.h"
#include "photoedit/frm_edit_foto.h"
#include "shell/frm_abrir_outro.h"
#include "shell/frm_dicas.h"
#include "shell/testkit/program_fixture.h"
#include "startup/frm_senha_servidor.h"

using person_test::Row;
using person_test::Screen;

namespace {

// What a screen reader and a low-vision user would miss in window (as far as it is shown).
QStringList unnamed(QWidget* window) {
    return a11y::problems(window);
}

}  // namespace

class TstAccessibility : public QObject {
    Q_OBJECT

    // Opens a window from the main window's menu entry and checks it (and, through more, the
    // windows it opens itself).
    static QStringList fromMenu(Screen& s, const char* entry,
                                const std::function<void(QDialog&, QStringList&)>& more = {}) {
        QStringList problems;
        s.ui.expectModal([&](QDialog& d) {
            problems << unnamed(&d);
            if (more) more(d, problems);
            return int(QDialog::Rejected);
        });
        s.w->findChild<QAction*>(QString::fromLatin1(entry))->trigger();
        s.ui.verifyDone();
        return problems;
    }

  private slots:
    // As the program draws its windows.
    void initTestCase() { theme::useFocusStyle(); }

    void mainWindow() {
        Screen s({Row(1, QStringLiteral("ANA"))},
                 {QStringLiteral("insert into OCORRENCIAS values (1,1,1,'visita',#3/1/2024#)")});
        QCOMPARE(unnamed(s.w).join(QLatin1Char('\n')), QString());
        // With both occurrence panels open, and in a new occurrence.
        s.click("cmdOcorrencias");
        s.click("cmdOcorrencias2");
        QVERIFY(s.c("fraOcorrencias")->isVisibleTo(s.w));
        QVERIFY(s.c("fraOcorrencias2")->isVisibleTo(s.w));
        QCOMPARE(unnamed(s.w).join(QLatin1Char('\n')), QString());
        s.click("cmdOcorrenciasNova");
        QCOMPARE(unnamed(s.w).join(QLatin1Char('\n')), QString());
    }

    // A first start without a database: the way on is named and readable.
    void mainWindowWithoutADatabase() {
        Sandbox box;
        ui::ScriptedUi ui;
        ui.setScreenSize({1280, 800});
        settings::writeBool(QStringLiteral("usar_abertura"), false);
        settings::writeBool(QStringLiteral("dicas_iniciais"), false);
        ui.expectMessage(QStringLiteral("Banco de dados não encontrado."));
        shell::Program program(ui, startOptions(box));
        QSignalSpy started(&program, &shell::Program::started);
        QVERIFY(program.start());
        if (started.isEmpty()) started.wait(5000);
        shell::frmEntrada* w = program.mainWindow();
        QVERIFY(w);
        QVERIFY(w->findChild<QWidget*>(QStringLiteral("fraSemBanco"))->isVisibleTo(w));
        QCOMPARE(unnamed(w).join(QLatin1Char('\n')), QString());
        ui.verifyDone();
    }

    // Read-only mode: the person's buttons red and disabled, their captions still read.
    void mainWindowReadOnly() {
        Screen s({Row(1, QStringLiteral("ANA"))}, {},
                 [] { settings::writeBool(QStringLiteral("readonly"), true); });
        QVERIFY(!s.c<QPushButton>("cmdNovo")->isEnabled());
        QCOMPARE(unnamed(s.w).join(QLatin1Char('\n')), QString());
    }

    void windowsOfTheMenus_data() {
        QTest::addColumn<QString>("entry");
        for (const char* e :
             {"mnu_opc_filtro", "mnu_opc_marcar_individual", "mnu_listagem", "mnu_opc_grupos",
              "mnu_opc_logradouros", "mnu_opc_tipos_ocorrencias", "mnu_help_about",
              "mnu_opc_EnvMails", "mnu_opc_EtiqMala", "mnu_opc_painel"})
            QTest::newRow(e) << QString::fromLatin1(e);
    }
    void windowsOfTheMenus() {
        QFETCH(QString, entry);
        Screen s({Row(1, QStringLiteral("ANA")), Row(2, QStringLiteral("BIA"))});
        QCOMPARE(fromMenu(s, qPrintable(entry)).join(QLatin1Char('\n')), QString());
    }

    // The batch window in each of its modes and the settings window on each of its pages.
    void windowsWithPages() {
        Screen s({Row(1, QStringLiteral("ANA")), Row(2, QStringLiteral("BIA"))});
        QStringList problems = fromMenu(s, "mnu_opc_mover", [](QDialog& d, QStringList& out) {
            for (const char* mode : {"optModo_1", "optModo_2", "optModo_3", "optModo_5"}) {
                d.findChild<QAbstractButton*>(QString::fromLatin1(mode))->click();
                if (auto* imp = d.findChild<QAbstractButton*>(QStringLiteral("optImpExc_0")))
                    if (imp->isVisibleTo(&d)) imp->click();
                out << unnamed(&d);
            }
        });
        problems << fromMenu(s, "mnu_arquivo_parametros", [](QDialog& d, QStringList& out) {
            for (int page = 0; page < 4; ++page) {
                auto* tab = d.findChild<QAbstractButton*>(QStringLiteral("cmdAba_%1").arg(page));
                QVERIFY2(tab, "no page button");
                tab->click();
                out << unnamed(&d);
            }
        });
        problems.removeDuplicates();
        QCOMPARE(problems.join(QLatin1Char('\n')), QString());
    }

    void namePicker() {
        Screen s({Row(1, QStringLiteral("ANA")), Row(2, QStringLiteral("BIA"))});
        QStringList problems;
        s.ui.expectModal([&](QDialog& d) {
            problems << unnamed(&d);
            return int(QDialog::Rejected);
        });
        s.key(Qt::Key_F12);
        s.ui.verifyDone();
        QCOMPARE(problems.join(QLatin1Char('\n')), QString());
    }

    // The mail window and the account window it opens.
    void mailAccount() {
        Screen s({Row(1, QStringLiteral("ANA"))});
        const QStringList problems =
            fromMenu(s, "mnu_opc_EnvMails", [&s](QDialog& d, QStringList& out) {
                s.ui.expectModal([&out](QDialog& account) {
                    out << unnamed(&account);
                    return int(QDialog::Rejected);
                });
                d.findChild<QAbstractButton*>(QStringLiteral("cmdConta"))->click();
            });
        QCOMPARE(problems.join(QLatin1Char('\n')), QString());
    }

    void tipsAndPhotoEditor() {
        Screen s({Row(1, QStringLiteral("ANA"))});
        shell::frmDicas tips(s.w->context().settings);
        QCOMPARE(unnamed(&tips).join(QLatin1Char('\n')), QString());
        photoedit::EditTarget target;
        target.imagesFolder = s.box.tempFolder;
        target.person = 1;
        photoedit::frmEditFoto editor(target, s.w->context().settings, s.ui);
        QCOMPARE(unnamed(&editor).join(QLatin1Char('\n')), QString());
    }

    void cameraSizes() {
        people::frmFormatoCamera d({QSize(640, 480)}, QSize(640, 480));
        QCOMPARE(unnamed(&d).join(QLatin1Char('\n')), QString());
    }

    // The two windows of a database on a server: "Abrir (Outro)" and the server's password.
    void serverWindows() {
        shell::frmAbrirOutro open(
            db::Address::of(QStringLiteral("postgresql://ana@servidor/clube")));
        QCOMPARE(unnamed(&open).join(QLatin1Char('\n')), QString());
        startup::frmSenhaServidor password(QStringLiteral("postgresql://ana@servidor/clube"),
                                           QStringLiteral("ana"),
                                           QStringLiteral("Senha recusada."));
        QCOMPARE(unnamed(&password).join(QLatin1Char('\n')), QString());
    }
};

QTEST_MAIN(TstAccessibility)
#include "tst_accessibility.moc"
