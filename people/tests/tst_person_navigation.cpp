// Moving through the current record set with the buttons and keys, searching, find-next and
// the recount.
#include <QAccessible>

#include "shell/testkit/program_fixture.h"

using person_test::Row;
using person_test::Screen;
using ui::Answer;

namespace {
// Five people in name order shared by the navigation tests. Rows 1, 2 and 4 carry one more column
// in SQL literal form, so searches can hit the observation and registration columns. Row 1's
// observation holds a doubled quote and row 3's name an apostrophe, which the quoting rows below
// depend on.
const QList<Row> kFive = {
    {1, QStringLiteral("ANA LIMA"), QStringLiteral(",observacao='prima do O''BRIEN'")},
    {2, QStringLiteral("JOSÉ DA SILVA"), QStringLiteral(",matricula='A-770'")},
    {3, QStringLiteral("D'ÁVILA MARTINS")},
    {4, QStringLiteral("CAIO PRADO"), QStringLiteral(",observacao='SÓCIO'")},
    {5, QStringLiteral("JOSEFA SANTOS")},
};
}

// Each slot builds its own Screen from a row list, so no record set position, focus or setting
// carries over from one test to the next.
class TstPersonNavigation : public QObject {
    Q_OBJECT

    static QString spokenName(QWidget* w) {
        // With no accessible interface for the widget this yields an empty string, so the
        // comparisons below fail instead of dereferencing null.
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
        return i ? i->text(QAccessible::Name) : QString();
    }

  private slots:
    // Drives the four navigation buttons in turn, including one step past each end of the set, and
    // checks the counter, the unsaved edit and the focus after each move.
    void fourMoves() {
        Screen s(kFive);
        s.click("CmdNavegUlt");
        QCOMPARE(s.text("txtNome"), QStringLiteral("JOSEFA SANTOS"));
        // The raw label holds the padded form that counterText produces, whereas s.counter() is
        // compared against the short form on the following checks.
        QCOMPARE(s.c<QLabel>("pwbTotal")->text(), QStringLiteral("         5 / 5"));
        // Past the end: the same person, nothing reloaded.
        s.set("txtBairro", QStringLiteral("X"));
        // The changed input makes the move ask about saving. Answering No shows that a step past
        // the last row reloads nothing: the edit is still there and saving stays enabled.
        s.ui.expectMessage(QStringLiteral("Deseja salvar"), Answer::No);
        s.click("CmdNavegProx");
        QCOMPARE(s.text("txtBairro"), QStringLiteral("X"));
        QVERIFY(s.saveEnabled());
        // The edit is still pending, so the move back is asked about again. verifyDone at the end
        // proves that both questions were really asked.
        s.ui.expectMessage(QStringLiteral("Deseja salvar"), Answer::No);
        s.click("CmdNavegAnt");
        QCOMPARE(s.text("txtNome"), QStringLiteral("CAIO PRADO"));
        QCOMPARE(s.counter(), QStringLiteral("4 / 5"));
        s.click("CmdNavegPri");
        QCOMPARE(s.text("txtNome"), QStringLiteral("ANA LIMA"));
        s.click("CmdNavegAnt");  // past the start
        QCOMPARE(s.text("txtNome"), QStringLiteral("ANA LIMA"));
        QCOMPARE(s.counter(), QStringLiteral("1 / 5"));
        // A screen reader hears the numbers, not a fixed caption.
        QCOMPARE(spokenName(s.c("pwbTotal")), QStringLiteral("Pessoa 1 de 5"));
        s.click("CmdNavegProx");
        QCOMPARE(spokenName(s.c("pwbTotal")), QStringLiteral("Pessoa 2 de 5"));
        QCOMPARE(s.text("txtNome"), QStringLiteral("JOSÉ DA SILVA"));
        // verifyDone fails if a queued expectMessage was never consumed, so both save questions
        // must have been shown.
        s.ui.verifyDone();
        QVERIFY(s.ui.failures().isEmpty());
        // After each load the next button has the focus, so the arrow keys move from there.
        QCOMPARE(s.w->focusWidget(), s.c("CmdNavegProx"));
    }

    // Each row gives the control with focus, the starting row and the key. Down and Up move three
    // rows, clamped at the ends (3 goes to 4, not past it), and the page keys move one row. Home
    // and End go to the first or last row, except in the name input. Keys that the observation,
    // group list and drop-down use themselves leave the row unchanged.
    void keys_data() {
        QTest::addColumn<QString>("focus");  // control with the focus before the key
        QTest::addColumn<int>("start");      // 0-based row shown first
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("shown");  // 0-based row shown after; -1 = the same as before
        QTest::newRow("page down") << "CmdNavegProx" << 0 << int(Qt::Key_PageDown) << 1;
        QTest::newRow("page up") << "CmdNavegProx" << 2 << int(Qt::Key_PageUp) << 1;
        QTest::newRow("down, three") << "CmdNavegProx" << 0 << int(Qt::Key_Down) << 3;
        QTest::newRow("down near the end") << "CmdNavegProx" << 3 << int(Qt::Key_Down) << 4;
        QTest::newRow("up, three") << "CmdNavegProx" << 4 << int(Qt::Key_Up) << 1;
        QTest::newRow("down in the name") << "txtNome" << 0 << int(Qt::Key_Down) << 3;
        QTest::newRow("page down in the name") << "txtNome" << 0 << int(Qt::Key_PageDown) << 1;
        QTest::newRow("down in the observation") << "txtDesc" << 0 << int(Qt::Key_Down) << -1;
        QTest::newRow("page down in the groups") << "lstGrupos" << 0 << int(Qt::Key_PageDown) << -1;
        QTest::newRow("down in a drop-down") << "cmbSexo" << 0 << int(Qt::Key_Down) << -1;
        QTest::newRow("home in a date") << "txtNascimento" << 3 << int(Qt::Key_Home) << 0;
        QTest::newRow("end on a button") << "CmdNavegProx" << 1 << int(Qt::Key_End) << 4;
        QTest::newRow("home in the name") << "txtNome" << 3 << int(Qt::Key_Home) << -1;
        QTest::newRow("end in the name") << "txtNome" << 1 << int(Qt::Key_End) << -1;
    }
    void keys() {
        QFETCH(QString, focus);
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, shown);
        Screen s(kFive);
        // Puts the record set on the starting row and shows it directly, without the buttons, so
        // no move and no save question come before the key under test.
        s.rs()->setAbsolutePosition(start);
        s.screen().Carrega_Pessoa();
        const QByteArray name = focus.toLatin1();
        s.focus(name.constData());
        // Confirms the focus really landed, so a row with no move cannot pass only because the key
        // went to some other control.
        QCOMPARE(s.w->focusWidget(), s.c(name.constData()));
        s.key(Qt::Key(key));
        QVERIFY(s.ui.failures().isEmpty());
        // -1 in the data means "no move", so the expected row is the starting one.
        const int expected = shown < 0 ? start : shown;
        QCOMPARE(s.text("txtNome"), kFive[expected].nome);
        QCOMPARE(s.rs()->absolutePosition(), expected);
        // When a name-input row expects no move, the caret proves the edit took the key: Home on
        // "CAIO PRADO" puts it at 0, and End on "JOSÉ DA SILVA" puts it at 13, the name's length.
        if (shown < 0 && focus == QLatin1String("txtNome")) {
            // The key went to the name input: the caret moved.
            QCOMPARE(s.edit("txtNome")->cursorPosition(),
                     key == Qt::Key_Home ? 0 : int(kFive[start].nome.size()));
        }
    }

    // Movement keys must do nothing while the search picture is disabled, even though a record set
    // with five rows is open.
    void noMovingWithoutADatabaseCommand() {
        Screen s(kFive);
        s.screen().CmdNavegPri();
        // Disabling this one control is enough to block the PageDown below; the name stays on row
        // 0.
        s.c("picProcurar")->setEnabled(false);  // as while no database is open
        s.focus("txtNome");
        s.key(Qt::Key_PageDown);
        QCOMPARE(s.text("txtNome"), QStringLiteral("ANA LIMA"));
    }

    // Checks the pure criterion builder. Column 0 is the accent-free name, 1 the observation, 2
    // the number and 3 the registration. Mode 0 builds a left$ prefix test on the trimmed text,
    // and mode 1 builds a like with wildcards that keeps a trailing space. In the name the
    // apostrophe becomes ´; in text columns it is doubled.
    void criteria_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("criterion");
        QTest::newRow("name from the start")
            << "José " << 0 << 0 << "left$(nome_sem_acento,4)='Jose'";
        QTest::newRow("name anywhere") << "José " << 0 << 1 << "nome_sem_acento like '*Jose *'";
        // With no column chosen (-1) the prefix form is used, but the accent is not folded.
        QTest::newRow("no column chosen") << "José" << -1 << 0 << "left$(nome_sem_acento,4)='José'";
        QTest::newRow("apostrophe folded")
            << "d'ávila" << 0 << 0 << "left$(nome_sem_acento,7)='d´avila'";
        QTest::newRow("apostrophe in the observation")
            << "o'brien" << 1 << 1 << "observacao like '*o''brien*'";
        QTest::newRow("number") << "12" << 2 << 0 << "numero=12";
        // For the number column, leading spaces and trailing letters are dropped and a comma
        // becomes a decimal point. Text with no leading number becomes 0.
        QTest::newRow("number with text after") << " 12abc" << 2 << 1 << "numero=12";
        QTest::newRow("number with a fraction") << "12,5" << 2 << 0 << "numero=12.5";
        QTest::newRow("not a number") << "abc" << 2 << 0 << "numero=0";
        QTest::newRow("registration") << "7'7" << 3 << 1 << "matricula like '*7''7*'";
    }
    void criteria() {
        QFETCH(QString, typed);
        QFETCH(int, column);
        QFETCH(int, mode);
        QFETCH(QString, criterion);
        QCOMPARE(people::PersonScreen::searchCriterion(typed, column, mode), criterion);
    }

    // Runs the whole search through the radio buttons and the two search buttons. The expected
    // name is the person shown afterwards.
    void search_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("obsButton");  // cmdProcurar instead of cmdBuscar
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("found");  // "" = nobody
        QTest::newRow("jose finds JOSÉ") << "jose" << 0 << false << 0 << "JOSÉ DA SILVA";
        QTest::newRow("accents typed") << "JOSÉ DA" << 0 << false << 0 << "JOSÉ DA SILVA";
        QTest::newRow("name with an apostrophe")
            << "d'avila" << 0 << false << 0 << "D'ÁVILA MARTINS";
        QTest::newRow("anywhere in the name") << "prado" << 0 << false << 1 << "CAIO PRADO";
        QTest::newRow("not from the start") << "prado" << 0 << false << 0 << "";
        QTest::newRow("observation with a quote") << "o'brien" << 1 << false << 1 << "ANA LIMA";
        // The observation button finds "SÓCIO" from "sóc" even with the name column chosen.
        QTest::newRow("observation button") << "sóc" << 0 << true << 0 << "CAIO PRADO";
        QTest::newRow("number") << "3" << 2 << false << 0 << "D'ÁVILA MARTINS";
        QTest::newRow("number of nobody") << "abc" << 2 << false << 0 << "";
        QTest::newRow("registration") << "770" << 3 << false << 1 << "JOSÉ DA SILVA";
        QTest::newRow("nobody") << "XYZ" << 0 << false << 1 << "";
    }
    void search() {
        QFETCH(QString, typed);
        QFETCH(int, column);
        QFETCH(bool, obsButton);
        QFETCH(int, mode);
        QFETCH(QString, found);
        Screen s(kFive);
        // Starting on the last row shows that the search reaches rows before the current one.
        s.screen().CmdNavegUlt();
        // The radio buttons are looked up by their index suffix, so the data's column and mode map
        // straight to optProcurarCampo_N and optProcurar_N.
        s.c<QRadioButton>(QStringLiteral("optProcurarCampo_%1").arg(column).toLatin1())->click();
        s.c<QRadioButton>(QStringLiteral("optProcurar_%1").arg(mode).toLatin1())->click();
        s.set("txtProcurar", typed);
        s.click(obsButton ? "cmdProcurar" : "cmdBuscar");
        QVERIFY(s.ui.failures().isEmpty());
        // The not-found state hides the inputs, shows one strip with the typed text and a fixed
        // suffix, returns the focus to the search box and disables the e-mail button.
        if (found.isEmpty()) {
            QVERIFY(!s.inputsShown());
            QCOMPARE(s.strips(), 1);
            QCOMPARE(s.c<QLabel>("picMens")->text(), typed + QStringLiteral(" não encontrado !"));
            QCOMPARE(s.w->focusWidget(), s.c("txtProcurar"));
            QVERIFY(!s.enabled("cmdContatoEnvEmail"));
        } else {
            QVERIFY(s.inputsShown());
            QCOMPARE(s.text("txtNome"), found);
            QCOMPARE(s.strips(), 0);
        }
        // A move leaves the not-found state.
        s.click("CmdNavegPri");
        QVERIFY(s.inputsShown());
        QCOMPARE(s.text("txtNome"), QStringLiteral("ANA LIMA"));
    }

    // Covers find-next before any search, F3, Enter in the search box, Ctrl+G, and the end of the
    // matches.
    void enterInTheSearchBoxAndFindNext() {
        Screen s(kFive);
        // Before any search, find-next finds nothing.
        s.screen().CmdNavegPri();
        // With no stored criterion, find-next stays on ANA LIMA instead of failing or moving.
        s.click("cmdProcurarProximo");
        QCOMPARE(s.text("txtNome"), QStringLiteral("ANA LIMA"));
        s.key(Qt::Key_F3);
        QCOMPARE(s.w->focusWidget(), s.c("txtProcurar"));
        s.type("txtProcurar", QStringLiteral("jos"));
        // Enter in the search box runs the search. "jos" matches JOSÉ DA SILVA first and JOSEFA
        // SANTOS next.
        QTest::keyClick(s.edit("txtProcurar"), Qt::Key_Return);
        QCOMPARE(s.text("txtNome"), QStringLiteral("JOSÉ DA SILVA"));
        s.key(Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(s.text("txtNome"), QStringLiteral("JOSEFA SANTOS"));
        // After the last match: the same person, no message.
        s.click("cmdProcurarProximo");
        // Past the last match the person stays, no strip appears and no message box is shown.
        QCOMPARE(s.text("txtNome"), QStringLiteral("JOSEFA SANTOS"));
        QCOMPARE(s.strips(), 0);
        QVERIFY(s.ui.messages().isEmpty());
        // The criterion outlives a replaced selection.
        s.w->selection().replace(s.db()->openRecordset(
            QStringLiteral("select * from CLIENTES order by nome"), db::RecordsetType::Dynaset));
        // After a selection is replaced, the recount and then the load are both needed before the
        // screen shows a person from the new set.
        s.screen().Verif_tot_reg();
        s.screen().Carrega_Pessoa();
        QCOMPARE(s.text("txtNome"), QStringLiteral("ANA LIMA"));
        s.click("cmdProcurarProximo");
        QVERIFY(s.text("txtNome").startsWith(QLatin1String("JOS")));
        // The shown name must equal the record set's current row, so the find moved the cursor and
        // not only the inputs.
        QCOMPARE(s.rs()->value(QStringLiteral("nome")).toString(), s.text("txtNome"));
    }

    // The observation and registration columns force the "anywhere" mode and disable "from the
    // start". Name and number enable it again but leave the mode where it was.
    void columnChoiceSetsTheMode() {
        Screen s(kFive);
        auto* start = s.c<QRadioButton>("optProcurar_0");
        auto* anywhere = s.c<QRadioButton>("optProcurar_1");
        QVERIFY(start->isChecked());
        s.c<QRadioButton>("optProcurarCampo_1")->click();
        QVERIFY(anywhere->isChecked());
        QVERIFY(!start->isEnabled());
        s.c<QRadioButton>("optProcurarCampo_0")->click();
        QVERIFY(start->isEnabled());
        QVERIFY(anywhere->isChecked());  // the mode stays as it was
        s.c<QRadioButton>("optProcurarCampo_3")->click();
        QVERIFY(!start->isEnabled());
        s.c<QRadioButton>("optProcurarCampo_2")->click();
        QVERIFY(start->isEnabled());
        // The column options stay one choice among four.
        QVERIFY(s.c<QRadioButton>("optProcurarCampo_2")->isChecked());
        QVERIFY(!s.c<QRadioButton>("optProcurarCampo_0")->isChecked());
    }

    void focusOnTheSearchInputSelectsItsText() {
        Screen s(kFive);
        s.screen().CmdNavegPri();
        s.set("txtProcurar", QStringLiteral("antigo"));
        s.focus("txtProcurar");
        // One event-loop pass lets any deferred focus handling run before the selection is read.
        QTest::qWait(0);
        QCOMPARE(s.edit("txtProcurar")->selectedText(), QStringLiteral("antigo"));
    }

    void escapeLeavesOnlyWhenAsked_data() {
        QTest::addColumn<bool>("teclaEsc");
        QTest::newRow("tecla_esc on") << true;
        QTest::newRow("tecla_esc off") << false;
    }
    // The setting is written in the hook given to the fixture, so the screen sees it when built.
    // With tecla_esc on, Escape hides the window even from the name input.
    void escapeLeavesOnlyWhenAsked() {
        QFETCH(bool, teclaEsc);
        Screen s(kFive, {}, [&] { settings::writeBool(QStringLiteral("tecla_esc"), teclaEsc); });
        s.screen().CmdNavegPri();
        s.focus("txtNome");
        s.key(Qt::Key_Escape);
        QCOMPARE(s.w->isVisible(), !teclaEsc);
    }

    // The recount keeps the counter on the row that was shown (4 / 5) but leaves the record set at
    // row 0. total() reports the count.
    void recount() {
        Screen s(kFive);
        s.rs()->setAbsolutePosition(3);
        s.screen().Verif_tot_reg();
        QCOMPARE(s.counter(), QStringLiteral("4 / 5"));
        QCOMPARE(s.rs()->absolutePosition(), 0);
        QCOMPARE(s.screen().total(), 5);
        s.w->selection().replace(
            s.db()->openRecordset(QStringLiteral("select * from CLIENTES where nome='NINGUÉM'"),
                                  db::RecordsetType::Dynaset));
        // The inputs are hidden before recounting the empty set, whose counter reads 0 / 0 and
        // whose total is 0.
        s.screen().Mostra_Campos(false);
        s.screen().Verif_tot_reg();
        QCOMPARE(s.c<QLabel>("pwbTotal")->text(), QStringLiteral("         0 / 0"));
        QCOMPARE(s.screen().total(), 0);
    }

    // The banner shows the widest counter whole, in the face it is drawn with.
    void counterFitsTheBanner_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("total");
        QTest::newRow("200,000") << 200000 << 200000;
        QTest::newRow("new person past 200,000") << 200001 << 200001;
        QTest::newRow("a million") << 1000000 << 1000000;
        QTest::newRow("widest") << 9999999 << 9999999;
    }
    // Measures the counter with the banner's own font against the contents width less both
    // margins. QVERIFY2 reports both pixel widths on failure.
    void counterFitsTheBanner() {
        QFETCH(int, position);
        QFETCH(int, total);
        Screen s(kFive);
        auto* banner = s.c<QLabel>("pwbTotal");
        banner->setText(people::PersonScreen::counterText(position, total));
        const QFontMetrics metrics(banner->font());
        const int room = banner->contentsRect().width() - 2 * banner->margin();
        QVERIFY2(metrics.horizontalAdvance(banner->text()) <= room,
                 qPrintable(QStringLiteral("%1 px in %2 px")
                                .arg(metrics.horizontalAdvance(banner->text()))
                                .arg(room)));
        // Still a face one reads at a glance.
        QVERIFY(QFontInfo(banner->font()).pixelSize() >= 9);
    }

    // Home and End go to the first and last person as soon as a person is shown: at start, and
    // after a load that happened while the window was not active (as behind a question box).
    void homeAndEndMoveAtStart() {
        // Right after opening, the next button has the focus, so End and Home reach rows 4 and 0
        // with no earlier click.
        Screen s(kFive);
        QCOMPARE(s.w->focusWidget(), s.c("CmdNavegProx"));
        s.key(Qt::Key_End);
        QCOMPARE(s.text("txtNome"), kFive[4].nome);
        s.key(Qt::Key_Home);
        QCOMPARE(s.text("txtNome"), kFive[0].nome);
    }
    void homeAndEndMoveAfterTheQuestion_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << int(Answer::No);
        QTest::newRow("yes") << int(Answer::Yes);
    }
    // A typed name enables saving. A separate active window stands in for the question box while
    // the move is made, so the load happens while the person window is not active.
    void homeAndEndMoveAfterTheQuestion() {
        QFETCH(int, answer);
        Screen s(kFive);
        s.focus("txtNome");
        s.type("txtNome", QStringLiteral("X"));
        QVERIFY(s.saveEnabled());
        // The question box takes the activation from the window while it is up.
        QWidget box;
        box.show();
        box.activateWindow();
        QApplication::setActiveWindow(&box);
        QVERIFY(QTest::qWaitForWindowActive(&box));
        s.ui.expectMessage(QStringLiteral("Deseja salvar"), Answer(answer));
        // CmdNavegProx returns true here because the move happened with either answer.
        QVERIFY(s.screen().CmdNavegProx());
        box.close();
        s.w->activateWindow();
        QApplication::setActiveWindow(s.w);
        QVERIFY(QTest::qWaitForWindowActive(s.w));
        QCOMPARE(s.text("txtNome"), kFive[1].nome);
        // Once the window is active again, the focus must be on the next button so that End and
        // Home work at once.
        QCOMPARE(s.w->focusWidget(), s.c("CmdNavegProx"));
        s.key(Qt::Key_End);
        QCOMPARE(s.text("txtNome"), kFive[4].nome);
        s.key(Qt::Key_Home);
        // The sequence label confirms the person as well as the name: Home reached number 1 at
        // position 0.
        QCOMPARE(s.text("lblNseq"), QStringLiteral("1"));
        QCOMPARE(s.rs()->absolutePosition(), 0);
        s.ui.verifyDone();
        QVERIFY(s.ui.failures().isEmpty());
    }

    // The position is padded in short values, e.g. 1 of 2 gives nine spaces before "1 / 2". The
    // million row has no padding, and the empty set reads 0 / 0.
    void counterText_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("small") << 1 << 2 << "         1 / 2";
        QTest::newRow("empty set") << 0 << 0 << "         0 / 0";
        QTest::newRow("million") << 1000000 << 1000000 << "1000000 / 1000000";
    }
    void counterText() {
        QFETCH(int, position);
        QFETCH(int, total);
        QFETCH(QString, text);
        QCOMPARE(people::PersonScreen::counterText(position, total), text);
    }
};

QTEST_MAIN(TstPersonNavigation)
#include "tst_person_navigation.moc"
