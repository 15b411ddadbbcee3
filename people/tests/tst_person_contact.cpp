// The contact buttons: e-mail, the dialler beside the program and the help page.
#include "shell/testkit/program_fixture.h"

using person_test::Row;
using person_test::Screen;
using ui::Answer;

class TstPersonContact : public QObject {
    Q_OBJECT

  private slots:
    // The mailto URL carries the typed text verbatim, spaces included, followed by ?Subject=. Any
    // text holding an @ is sent, even a lone @. Text without one opens nothing.
    void email_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");  // "" = nothing
        QTest::newRow("address") << "ana@exemplo.com.br"
                                 << "mailto:ana@exemplo.com.br?Subject=";
        QTest::newRow("spaces kept") << " ana@exemplo.com "
                                     << "mailto: ana@exemplo.com ?Subject=";
        QTest::newRow("just an at sign") << "@"
                                         << "mailto:@?Subject=";
        QTest::newRow("invalid but with @") << "ana@x"
                                            << "mailto:ana@x?Subject=";
        QTest::newRow("no at sign") << "ana.exemplo.com"
                                    << "";
    }
    void email() {
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        Screen s({{1, QStringLiteral("ANA")}});
        s.screen().CmdNavegPri();
        // The address is typed but not saved. Sending uses the typed text and asks no question
        // about saving.
        s.set("txtEmail", typed);  // edited, not saved: no question either
        // The button and F11 with focus on the name input each send. So a valid address yields two
        // identical URLs, and an invalid one yields none from either.
        s.click("cmdContatoEnvEmail");
        s.focus("txtNome");
        s.key(Qt::Key_F11);
        QVERIFY(s.ui.messages().isEmpty());
        const QList<QUrl> urls = s.ui.openedUrls();
        if (opened.isEmpty()) {
            QVERIFY(urls.isEmpty());
        } else {
            QCOMPARE(urls.size(), 2);
            QCOMPARE(urls[0].toString(), opened);
            QCOMPARE(urls[1], urls[0]);
        }
    }

    // Three characters start nothing and four do. Spaces and parentheses pass through untouched as
    // the single argument.
    void dial_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("starts");
        QTest::newRow("three characters") << "cmdDiscar1"
                                          << "txtTel"
                                          << "123" << false;
        QTest::newRow("four characters") << "cmdDiscar1"
                                         << "txtTel"
                                         << "1234" << true;
        QTest::newRow("with a space") << "cmdDiscar2"
                                      << "txttel2"
                                      << "555 1234" << true;
        QTest::newRow("mobile") << "cmdDiscar3"
                                << "txtCelular"
                                << "(81) 99999-0000" << true;
    }
    void dial() {
        QFETCH(QString, button);
        QFETCH(QString, input);
        QFETCH(QString, typed);
        QFETCH(bool, starts);
        // The row holds a ddd and a fax, yet the argument is only the typed number of the button's
        // own input.
        Screen s({{1, QStringLiteral("ANA"), QStringLiteral(",ddd='81',fax='32221111'")}});
        s.screen().CmdNavegPri();
        s.set(input.toLatin1().constData(), typed);  // edited, not saved
        s.click(button.toLatin1().constData());
        QVERIFY(s.ui.messages().isEmpty());
        const auto started = s.ui.startedPrograms();
        QCOMPARE(started.size(), starts ? 1 : 0);
        if (!starts) return;
        // The dialler is started from the program folder. The button keeps its tooltip.
        QCOMPARE(started[0].program, s.box.programFolder + QStringLiteral("/zoridova"));
        QCOMPARE(started[0].arguments, QStringList{typed});
        QCOMPARE(s.c(button.toLatin1().constData())->toolTip(), QStringLiteral("Vorode"));
    }

    void dialerMissingIsSaid() {
        Screen s({{1, QStringLiteral("ANA"), QStringLiteral(",telefone1='3222-1111'")}});
        s.screen().CmdNavegPri();
        // A failed start is reported through the expected message rather than as a test failure.
        s.ui.setStartProgramResult(false);
        s.ui.expectMessage(QStringLiteral("Não foi possível iniciar o discador"));
        s.click("cmdDiscar1");
        s.ui.verifyDone();
        QVERIFY(s.ui.failures().isEmpty());
    }

    void hiddenInputsDisableTheButtons() {
        Screen s({{1, QStringLiteral("ANA"), QStringLiteral(",email='ana@exemplo.com'")}});
        s.screen().CmdNavegPri();
        // A search that finds nobody hides the inputs. Then all four contact buttons go off, and
        // neither F11 nor the email button opens anything.
        s.set("txtProcurar", QStringLiteral("NINGUÉM"));
        s.click("cmdBuscar");
        QVERIFY(!s.inputsShown());
        for (const char* b : {"cmdContatoEnvEmail", "cmdDiscar1", "cmdDiscar2", "cmdDiscar3"})
            QVERIFY(!s.enabled(b));
        s.key(Qt::Key_F11);
        s.click("cmdContatoEnvEmail");
        QVERIFY(s.ui.openedUrls().isEmpty());
        // Help stays on even with the inputs hidden.
        QVERIFY(s.enabled("cmdAjuda"));
    }

    void help() {
        // Help needs no person shown. The button and Shift+F1 each open the page, so two URLs are
        // recorded.
        Screen s({});
        s.click("cmdAjuda");
        s.key(Qt::Key_F1, Qt::ShiftModifier);
        QCOMPARE(s.ui.openedUrls().size(), 2);
        const QUrl page = s.ui.openedUrls().first();
        QCOMPARE(page, QUrl(people::kHelpPage));
        // Both the path prefix and the query are checked besides equality with kHelpPage.
        QVERIFY(page.path().startsWith(QLatin1String("/zarn/sistemas/telmora/")));
        QCOMPARE(page.query(), QStringLiteral("haba=HELP"));
        QCOMPARE(s.c("cmdAjuda")->toolTip(), QStringLiteral("AJUDA desta tela"));
    }
};

QTEST_MAIN(TstPersonContact)
#include "tst_person_contact.moc"
