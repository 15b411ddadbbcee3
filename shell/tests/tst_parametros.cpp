// The settings window: what cmdVoltar saves, what takes effect at once, and the values it refuses
// before anything is written.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "middle/frame/frame.h"
#include "people/photos_panel.h"
#include "people/tests/fixed_camera.h"
#include "shell/frm_parametros.h"
#include "shell/testkit/program_fixture.h"
#include "startup/password.h"

using person_test::Row;
using person_test::Screen;

// Drives the settings window through the File menu under a scripted user interface and checks what
// it leaves behind. Each test builds a Screen with one person, and openSettings registers the
// expected "frmParametros" modal with a callback that works the dialog, then triggers the menu
// action. After the window closes, the tests read the settings keys, the PARAMETROS table and the
// main window's controls. cmdVoltar is the path that saves; reject and refused values leave the
// stored settings as they were.
class TstParametros : public QObject {
    Q_OBJECT

    // Opens the settings window from the File menu; fill works it and returns its result.
    static void openSettings(Screen& s, std::function<void(QDialog&)> fill) {
        // The expectation is registered before the action is triggered, since the window opens
        // while trigger runs; the callback reports d.result() after fill has worked the dialog.
        s.ui.expectModal(
            [fill](QDialog& d) {
                fill(d);
                return d.result();
            },
            QStringLiteral("frmParametros"));
        s.w->findChild<QAction*>(QStringLiteral("mnu_arquivo_parametros"))->trigger();
        // Checked only after trigger returns, so messages and nested modals that fill announced
        // are verified as well.
        s.ui.verifyDone();
    }
    template <typename T>
    static T* in(QDialog& d, const QString& name) {
        T* found = d.findChild<T*>(name);
        // A missing control stops the whole run rather than one test, because every caller uses
        // the pointer at once.
        if (!found) qFatal("no control %s", qPrintable(name));
        return found;
    }
    // cmdVoltar is the button the tests treat as save and close.
    static void voltar(QDialog& d) { in<QPushButton>(d, QStringLiteral("cmdVoltar"))->click(); }

  private slots:
    void untouchedSaveWritesEverything() {
        Screen s({Row(1, QStringLiteral("ANA"))});
        // The fixture starts without this key, so finding it afterwards proves that the save
        // without edits wrote it.
        QVERIFY(!settings::hasKey(QStringLiteral("imagem_prop")));
        openSettings(s, [](QDialog& d) { voltar(d); });
        for (const char* key : {"imagem_prop", "readonly", "tecla_esc", "cor_fundo", "proteger",
                                "mostra_ocorrencias2", "foto_peq_grande", "web_cam_janela"})
            QVERIFY2(settings::hasKey(QString::fromLatin1(key)), key);
        // Saving writes exactly one row of PARAMETROS.
        QCOMPARE(s.count(QStringLiteral("select count(*) from PARAMETROS")), 1);
        QVERIFY(s.inputsShown());  // the person is back
    }

    // Leaving the settings window gives the person's buttons back their own look: enabled, and
    // with the face of every other button (not a grey that reads as disabled); read-only mode
    // shows them red and disabled, and leaving it gives them back.
    void buttonsKeepTheirLookAfterTheSettings() {
        Screen s({Row(1, QStringLiteral("ANA"))});
        // The reference face comes from cmdOcorrencias, which is not among the buttons checked
        // below.
        const QColor face = s.c<QPushButton>("cmdOcorrencias")->palette().color(QPalette::Button);
        const char* const buttons[] = {"cmdNovo",        "cmdExcluir",        "cmdFotoPeq",
                                       "cmdFotoJanela",  "cmdFotoExcluirPeq", "cmdEditarFoto",
                                       "cmdGrupoEntrar", "cmdGrupoSair"};
        // Returns an empty string when every button matches, otherwise the first mismatching
        // button and its state or colour, so the QCOMPARE against an empty string names the
        // culprit.
        auto look = [&](bool enabled, const QColor& colour) {
            for (const char* b : buttons) {
                auto* button = s.c<QPushButton>(b);
                if (button->isEnabled() != enabled) return QString::fromLatin1(b) + " enabled?";
                if (button->palette().color(QPalette::Button) != colour)
                    return QString::fromLatin1(b) + " " +
                           button->palette().color(QPalette::Button).name();
            }
            return QString();
        };
        QCOMPARE(look(true, face), QString());
        openSettings(s, [](QDialog& d) { voltar(d); });
        QCOMPARE(look(true, face), QString());
        openSettings(s, [](QDialog& d) {
            in<QCheckBox>(d, QStringLiteral("chkSomenteLeitura"))->setChecked(true);
            voltar(d);
        });
        // In read-only mode every listed button is disabled and pure red.
        QCOMPARE(look(false, QColor(255, 0, 0)), QString());
        openSettings(s, [](QDialog& d) {
            in<QCheckBox>(d, QStringLiteral("chkSomenteLeitura"))->setChecked(false);
            voltar(d);
        });
        QCOMPARE(look(true, face), QString());
    }

    void freeFieldNameTakesEffectAtOnce() {
        Screen s({Row(1, QStringLiteral("ANA"))});
        openSettings(s, [](QDialog& d) {
            // Setting txtNomeCampo1_0 renames lblCampo1, which then shows the text with a trailing
            // colon.
            in<QLineEdit>(d, QStringLiteral("txtNomeCampo1_0"))
                ->setText(QStringLiteral("Profissão"));
            // Index 0 is the empty entry, stored as group 0.
            in<QComboBox>(d, QStringLiteral("cmbGrupos"))->setCurrentIndex(0);
            voltar(d);
        });
        QCOMPARE(s.text("lblCampo1"), QStringLiteral("Profissão:"));
        auto r = s.db()->openRecordset(QStringLiteral("select campo1, grupo from PARAMETROS"),
                                       db::RecordsetType::Snapshot);
        QCOMPARE(r->value(0).toString(), QStringLiteral("Profissão"));
        QCOMPARE(r->value(1).toInt(), 0);  // the empty entry: no default group
    }

    void tooLongValueSavesNothing() {
        Screen s({Row(1, QStringLiteral("ANA"))});
        openSettings(s, [&s](QDialog& d) {
            // "Longo demais aqui" has 17 characters, more than the 10 the message names, so the
            // refusal also drops the read-only box ticked in the same pass.
            in<QLineEdit>(d, QStringLiteral("txtNomeCampo1_2"))
                ->setText(QStringLiteral("Longo demais aqui"));
            in<QCheckBox>(d, QStringLiteral("chkSomenteLeitura"))->setChecked(true);
            s.ui.expectMessage(QStringLiteral("o máximo é 10"));
            voltar(d);
            // A refused value either keeps the dialog open or closes it without Accepted.
            QVERIFY(d.isVisible() || d.result() != QDialog::Accepted);
        });
        QVERIFY(!settings::hasKey(QStringLiteral("readonly")));
        QVERIFY(!s.c<QLabel>("lblReadOnly")->isVisibleTo(s.w));
    }

    void password_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "segredo" << true;
        QTest::newRow("accents") << "São João" << true;
        // Leading or trailing blanks, an empty text and one character over kPasswordMaxLength all
        // draw the same "A senha deve ter" message.
        QTest::newRow("blank at the end") << "segredo " << false;
        QTest::newRow("blank at the start") << " segredo" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("too long") << QString(theme::kPasswordMaxLength + 1, u'x') << false;
    }
    void password() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        Screen s({Row(1, QStringLiteral("ANA"))});
        openSettings(s, [&](QDialog& d) {
            in<QCheckBox>(d, QStringLiteral("chkSenha"))->click();
            in<QLineEdit>(d, QStringLiteral("txtSenha"))->setText(typed);
            if (!accepted) s.ui.expectMessage(QStringLiteral("A senha deve ter"));
            voltar(d);
        });
        // The key exists only when the password was accepted.
        QCOMPARE(settings::hasKey(QStringLiteral("zylkdniq7")), accepted);
        if (accepted) {
            // Codifica_Senha with 2, applied to the stored text, must give back exactly what was
            // typed.
            QCOMPARE(theme::Codifica_Senha(settings::readText(QStringLiteral("zylkdniq7"), {}), 2),
                     typed);
            // Switched off again, the stored password goes.
            openSettings(s, [](QDialog& d) {
                in<QCheckBox>(d, QStringLiteral("chkSenha"))->click();
                voltar(d);
            });
            QVERIFY(!settings::hasKey(QStringLiteral("zylkdniq7")));
            // Switching the password off stores proteger as the text "False".
            QCOMPARE(settings::readText(QStringLiteral("proteger"), {}), QStringLiteral("False"));
        }
    }

    // The camera's size shows as the program read it at start; its list of sizes sets a new one,
    // shown without blanks.
    void cameraFormat() {
        Screen s({Row(1, QStringLiteral("ANA"))});
        // The camera passes to the panel through unique_ptr; the raw pointer is kept only to read
        // nativeSize at the end.
        auto* camera = new FixedCamera(QImage(640, 480, QImage::Format_RGB32));
        camera->sizes = {QSize(640, 480), QSize(320, 240)};
        auto* photos = s.w->findChild<people::PhotoPanel*>();
        QVERIFY(photos);
        photos->setCamera(std::unique_ptr<people::Camera>(camera));
        openSettings(s, [&s](QDialog& d) {
            auto* formato = in<QLineEdit>(d, QStringLiteral("txtFormato"));
            // The size read at start shows as "640 x 480" with spaces, while a size picked from
            // the list shows without them ("320x240").
            QCOMPARE(formato->text(), QStringLiteral("640 x 480"));
            QVERIFY(formato->isReadOnly());
            s.ui.expectModal(
                [](QDialog& list) {
                    // Row 1 of the two sizes is 320 x 240.
                    in<QListWidget>(list, QStringLiteral("lstFormatos"))->setCurrentRow(1);
                    return int(QDialog::Accepted);
                },
                QStringLiteral("frmFormatoCamera"));
            in<QPushButton>(d, QStringLiteral("cmdFotoFormat"))->click();
            QCOMPARE(formato->text(), QStringLiteral("320x240"));
            voltar(d);
        });
        QCOMPARE(camera->nativeSize(), QSize(320, 240));
    }

    // "Abrir a pasta" of a default database on a server opens the one folder that database has
    // on this computer (its photos), not a folder named after its address.
    void folderOfAServerDatabase() {
        Screen s({Row(1, QStringLiteral("ANA"))});
        // Host servidor, port 5433 and database clube are joined with underscores under imagens in
        // the expected folder.
        const QString address = QStringLiteral("postgresql://ana@servidor:5433/clube");
        openSettings(s, [&](QDialog& d) {
            in<QLineEdit>(d, QStringLiteral("txtBancoPadrao"))->setText(address);
            in<QPushButton>(d, QStringLiteral("cmdAbrirPasta"))->click();
            // Rejecting saves nothing; the folder was already opened by the click.
            d.reject();
        });
        QUrl opened;
        // If several URLs were opened, the last one is compared.
        for (const auto& call : s.ui.calls())
            if (call.kind == ui::ScriptedUi::Kind::OpenUrl) opened = call.url;
        const QString photos = frame::Pasta_Imagens(address, s.w->context().folders.dataFolder);
        QCOMPARE(opened.toLocalFile(), photos);
        QVERIFY(photos.contains(QLatin1String("imagens/servidor_5433_clube")));
    }

    void closedOtherwiseSavesNothing() {
        Screen s({Row(1, QStringLiteral("ANA"))});
        openSettings(s, [](QDialog& d) {
            // Ticked but then rejected, so tecla_esc must stay unwritten.
            in<QCheckBox>(d, QStringLiteral("chkEsc"))->setChecked(true);
            d.reject();
        });
        QVERIFY(!settings::hasKey(QStringLiteral("tecla_esc")));
    }
};

QTEST_MAIN(TstParametros)
#include "tst_parametros.moc"
