// The occurrence panels of the person screen in the real program: showing, paging, new, edit,
// save with its checks, the list of every occurrence, the panel modes and the keys.
#include "people/occurrences_engine.h"
#include "people/occurrences_panel.h"
#include "shell/testkit/program_fixture.h"

using person_test::Row;
using person_test::Screen;
using ui::Answer;

namespace {
// Types 1 Visita, 2 Pagamento, 3 Antigo (disabled); ANA (1) has three occurrences, BRUNO (2)
// none, CARLA (3) one of the disabled type.
const QStringList kSetup = {
    QStringLiteral("insert into TIPO_OCORRENCIA values (1,'Visita',' ')"),
    QStringLiteral("insert into TIPO_OCORRENCIA values (2,'Pagamento',' ')"),
    QStringLiteral("insert into TIPO_OCORRENCIA values (3,'Antigo','d')"),
    QStringLiteral("insert into OCORRENCIAS values (1,1,1,'primeira',#3/1/2024 8:15#)"),
    QStringLiteral("insert into OCORRENCIAS values (1,2,2,'segunda',#3/2/2024 9:00#)"),
    QStringLiteral("insert into OCORRENCIAS values (1,3,1,'terceira',#3/3/2024#)"),
    QStringLiteral("insert into OCORRENCIAS values (3,1,3,'de tipo antigo',#1/5/2023 14:00#)"),
};
// Numbers 1 to 3 sit at positions 1 to 3, which show() relies on.
const QList<Row> kPeople = {
    {1, QStringLiteral("ANA")}, {2, QStringLiteral("BRUNO")}, {3, QStringLiteral("CARLA")}};

// "numero_ocorrencia|tipo|obs|dd/mm/yyyy hh:mm" of every occurrence of a person, oldest first.
QStringList stored(Screen& s, int person) {
    QStringList out;
    // A snapshot ordered by number, so the lists compare oldest first and an edited row stays in
    // its place.
    auto r = s.db()->openRecordset(
        QStringLiteral("select * from OCORRENCIAS where numero_cliente=%1 order by "
                       "numero_ocorrencia")
            .arg(person),
        db::RecordsetType::Snapshot);
    for (; !r->eof(); r->moveNext())
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(r->value(QStringLiteral("numero_ocorrencia")).toInt())
                   .arg(r->value(QStringLiteral("tipo_ocorrencia")).toInt())
                   .arg(r->value(QStringLiteral("obs_ocorrencia")).toString())
                   .arg(r->value(QStringLiteral("data_ocorrencia"))
                            .toDateTime()
                            .toString(QStringLiteral("dd/MM/yyyy hh:mm")));
    return out;
}
people::OccurrencePanel& panel(Screen& s) {
    // The panel is found by object name and dereferenced without a check, so a renamed panel
    // crashes the test.
    return *s.w->findChild<people::OccurrencePanel*>(QStringLiteral("occurrencePanel"));
}
bool panelShown(Screen& s) {
    // isHidden looks at the frame itself, not at whether its parents are shown.
    return !s.c("fraOcorrencias")->isHidden();
}
// Goes to person n (numbers and positions agree in these registries).
void show(Screen& s, int n) {
    // Positions are zero-based, so person n is at n - 1; the screen is then reloaded from that
    // record.
    s.rs()->setAbsolutePosition(n - 1);
    s.screen().Carrega_Pessoa();
}
}  // namespace

class TstOccurrencesPanel : public QObject {
    Q_OBJECT

  private slots:
    // ANA's newest occurrence, number 3 of 3, is shown first; it was stored without a time, so the
    // hour reads 00:00.
    void showsTheNewestAndPagesWithinTheEnds() {
        Screen s(kPeople, kSetup);
        show(s, 1);
        QCOMPARE(s.text("lblTotOcorr"), QStringLiteral("03/03"));
        QCOMPARE(s.text("txtOcorr"), QStringLiteral("terceira"));
        QCOMPARE(s.text("txtDtOcorr"), QStringLiteral("03/03/2024"));
        QCOMPARE(s.text("txtHoraOcorr"), QStringLiteral("00:00"));
        QCOMPARE(s.text("cmbTipoOcorrencia"), QStringLiteral("Visita"));
        QVERIFY(!s.enabled("cmdOcorrenciasSalvar"));  // filling is no edit
        s.click("cmdOcorrenciasProx");                // past the end: stays on the last
        QCOMPARE(s.text("lblTotOcorr"), QStringLiteral("03/03"));
        s.click("cmdOcorrenciasAnt");
        QCOMPARE(s.text("lblTotOcorr"), QStringLiteral("02/03"));
        QCOMPARE(s.text("cmbTipoOcorrencia"), QStringLiteral("Pagamento"));
        QCOMPARE(s.text("txtHoraOcorr"), QStringLiteral("09:00"));
        s.click("cmdOcorrenciasAnt");
        s.click("cmdOcorrenciasAnt");  // past the beginning: stays on the first
        QCOMPARE(s.text("lblTotOcorr"), QStringLiteral("01/03"));
        QCOMPARE(s.text("txtOcorr"), QStringLiteral("primeira"));
        QVERIFY(panelShown(s));  // paging shows the panel
        s.click("cmdOcorrenciasProx");
        QCOMPARE(s.text("lblTotOcorr"), QStringLiteral("02/03"));
        // A person without occurrences: an empty, disabled panel.
        show(s, 2);
        QCOMPARE(s.text("lblTotOcorr"), QString());
        QCOMPARE(s.text("txtOcorr"), QString());
        // With no occurrence the date box shows only its empty mask.
        QCOMPARE(s.text("txtDtOcorr"), QStringLiteral("  /  /    "));
        QVERIFY(!s.enabled("txtOcorr"));
        QVERIFY(!s.enabled("cmbTipoOcorrencia"));
        // The fixture's list of failures must stay empty for the test to pass.
        QVERIFY(s.ui.failures().isEmpty());
    }

    // A new occurrence takes the fixture's clock, 15/03/2024 10:30, for its date and time, and
    // once saved is number 4 of 4, one above ANA's highest.
    void newOccurrenceIsAddedLast() {
        Screen s(kPeople, kSetup);
        show(s, 1);
        s.click("cmdOcorrencias");
        s.click("cmdOcorrenciasNova");
        QCOMPARE(s.text("txtDtOcorr"), QStringLiteral("15/03/2024"));  // the seam's clock
        QCOMPARE(s.text("txtHoraOcorr"), QStringLiteral("10:30"));
        QVERIFY(s.enabled("cmdOcorrenciasSalvar"));
        QVERIFY(panel(s).isNewOccurrence());
        auto* type = s.c<QComboBox>("cmbTipoOcorrencia");
        // A type is picked by the id held in the item data, not by its index in the combo.
        type->setCurrentIndex(type->findData(2));
        s.set("txtOcorr", QStringLiteral("ligou às 10h"));
        s.click("cmdOcorrenciasSalvar");
        QCOMPARE(s.text("lblTotOcorr"), QStringLiteral("04/04"));
        QCOMPARE(s.text("txtOcorr"), QStringLiteral("ligou às 10h"));
        QVERIFY(!s.enabled("cmdOcorrenciasSalvar"));
        QVERIFY(!panel(s).isNewOccurrence());
        QCOMPARE(stored(s, 1).last(), QStringLiteral("4|2|ligou às 10h|15/03/2024 10:30"));
        QVERIFY(s.ui.failures().isEmpty());
    }

    void editKeepsNumberPersonAndPlace() {
        Screen s(kPeople, kSetup);
        show(s, 1);
        s.click("cmdOcorrenciasAnt");
        s.set("txtOcorr", QStringLiteral("segunda, corrigida"));
        // The blank in '9 :45' is dropped as in Hora_Valida, so the stored time is 09:45.
        s.masked("txtHoraOcorr")->setMaskedText(QStringLiteral("9 :45"));
        QVERIFY(s.enabled("cmdOcorrenciasSalvar"));
        s.click("cmdOcorrenciasSalvar");
        QCOMPARE(stored(s, 1),
                 (QStringList{QStringLiteral("1|1|primeira|01/03/2024 08:15"),
                              QStringLiteral("2|2|segunda, corrigida|02/03/2024 09:45"),
                              QStringLiteral("3|1|terceira|03/03/2024 00:00")}));
        // CARLA's row is still alone: the update touched only ANA's number 2.
        QCOMPARE(stored(s, 3).size(), 1);
        QCOMPARE(s.text("lblTotOcorr"), QStringLiteral("02/03"));
        QVERIFY(s.ui.failures().isEmpty());
    }

    void aDisabledTypeIsKeptWhenOnlyTheNoteChanges() {
        Screen s(kPeople, kSetup);
        show(s, 3);
        // Type 3 is disabled and so not offered: nothing is selected, and the stored type's name
        // shows as the placeholder.
        QCOMPARE(s.c<QComboBox>("cmbTipoOcorrencia")->currentIndex(), -1);
        QCOMPARE(s.c<QComboBox>("cmbTipoOcorrencia")->placeholderText(), QStringLiteral("Antigo"));
        s.set("txtOcorr", QStringLiteral("nota nova"));
        s.click("cmdOcorrenciasSalvar");  // no type message: the occurrence has its type
        // The stored type stays 3 although the combo had no selection.
        QCOMPARE(stored(s, 3), QStringList{QStringLiteral("1|3|nota nova|05/01/2023 14:00")});
        QVERIFY(s.ui.failures().isEmpty());
    }

    // Each row passes every check before its own and fails just that one, so the message is the
    // first failing check and the order of the checks is what is tested.
    void saveChecksInOrder_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("message");
        QTest::newRow("no date") << "  /  /    "
                                 << "  :  "
                                 << "Informar a Data da ocorrência.";
        // 31/02 is filled in but is no calendar date.
        QTest::newRow("bad date") << "31/02/2024"
                                  << "  :  "
                                  << "Data ocorrência inválida.";
        QTest::newRow("no time") << "28/02/2024"
                                 << "  :  "
                                 << "Informar a Hora da ocorrência.";
        QTest::newRow("hour 24") << "28/02/2024"
                                 << "24:00"
                                 << "Hora ocorrência inválida.";
        QTest::newRow("minute 60") << "28/02/2024"
                                   << "10:60"
                                   << "Hora ocorrência inválida.";
    }
    // BRUNO starts with no occurrences, so any insert would show in stored(s, 2).
    void saveChecksInOrder() {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QString, message);
        Screen s(kPeople, kSetup);
        show(s, 2);
        s.click("cmdOcorrenciasNova");
        s.masked("txtDtOcorr")->setMaskedText(date);
        s.masked("txtHoraOcorr")->setMaskedText(time);
        // The message is announced before the click that raises it; the save must stop there,
        // storing nothing.
        s.ui.expectMessage(message);
        s.click("cmdOcorrenciasSalvar");
        QCOMPARE(s.ui.lastMessage().text, message);
        QVERIFY(stored(s, 2).isEmpty());
        QVERIFY(s.ui.failures().isEmpty());
    }

    // Unlike the date and time checks, a missing type only warns and the occurrence is still
    // saved, with type 0.
    void aMissingTypeOnlyWarns() {
        Screen s(kPeople, kSetup);
        show(s, 2);
        s.click("cmdOcorrenciasNova");
        QCOMPARE(s.c<QComboBox>("cmbTipoOcorrencia")->currentIndex(), -1);  // no default type
        s.set("txtOcorr", QStringLiteral("sem tipo"));
        s.ui.expectMessage(QStringLiteral("Informar o tipo da ocorrência."));
        s.click("cmdOcorrenciasSalvar");
        QCOMPARE(stored(s, 2), QStringList{QStringLiteral("1|0|sem tipo|15/03/2024 10:30")});
        QCOMPARE(s.text("lblTotOcorr"), QStringLiteral("01/01"));
        QVERIFY(s.ui.failures().isEmpty());
    }

    void aNewPersonGetsItsOwnOccurrences() {
        Screen s(kPeople, kSetup);
        show(s, 1);
        // Through the occurrence: the person is saved first.
        s.screen().cmdNovo();
        QVERIFY(!s.enabled("txtOcorr"));
        s.set("txtNome", QStringLiteral("DANIEL"));
        // The new-occurrence button still works for the unsaved person; saving the occurrence
        // saves DANIEL first, so he gets number 4 and the occurrence is his.
        s.click("cmdOcorrenciasNova");
        s.set("txtOcorr", QStringLiteral("chegou"));
        auto* type = s.c<QComboBox>("cmbTipoOcorrencia");
        type->setCurrentIndex(type->findData(1));
        s.click("cmdOcorrenciasSalvar");
        QCOMPARE(s.text("lblNseq"), QStringLiteral("4"));
        QCOMPARE(stored(s, 4), QStringList{QStringLiteral("1|1|chegou|15/03/2024 10:30")});
        QCOMPARE(s.text("lblTotOcorr"), QStringLiteral("01/01"));
        s.click("cmdOcorrenciasNova");
        type->setCurrentIndex(type->findData(2));
        s.set("txtOcorr", QStringLiteral("voltou"));
        s.click("cmdOcorrenciasSalvar");
        // The second occurrence is numbered one above the first, giving 02/02.
        QCOMPARE(s.text("lblTotOcorr"), QStringLiteral("02/02"));
        QCOMPARE(stored(s, 4).size(), 2);
        // Saved by its own button, then an occurrence added: it is that person's.
        s.screen().cmdNovo();
        s.set("txtNome", QStringLiteral("ELISA"));
        s.click("cmdGravar");
        QCOMPARE(s.text("lblNseq"), QStringLiteral("5"));
        QCOMPARE(s.occurrences()->source(),
                 people::occurrenceSetSql(5));  // her set, opened as she was saved
        s.click("cmdOcorrenciasNova");
        type->setCurrentIndex(type->findData(1));
        s.set("txtOcorr", QStringLiteral("primeira de Elisa"));
        s.click("cmdOcorrenciasSalvar");
        QCOMPARE(s.text("lblTotOcorr"), QStringLiteral("01/01"));
        QCOMPARE(stored(s, 5),
                 QStringList{QStringLiteral("1|1|primeira de Elisa|15/03/2024 10:30")});
        // Paging stays among her occurrences; editing rewrites only hers.
        s.click("cmdOcorrenciasAnt");
        QCOMPARE(s.text("lblTotOcorr"), QStringLiteral("01/01"));
        s.set("txtOcorr", QStringLiteral("editada"));
        s.click("cmdOcorrenciasSalvar");
        QCOMPARE(stored(s, 5), QStringList{QStringLiteral("1|1|editada|15/03/2024 10:30")});
        // DANIEL's two and ANA's three are untouched: the edit was keyed on ELISA's number.
        QCOMPARE(stored(s, 4).size(), 2);
        QCOMPARE(stored(s, 1).size(), 3);
        QVERIFY(s.ui.failures().isEmpty());
    }

    // A new person saved through the unsaved-changes question owns the occurrence set at once:
    // an occurrence added next is hers, and one typed before the question is saved with her.
    void aNewPersonSavedByTheQuestionOwnsItsSet() {
        // The type combo is fetched once; the same widget serves every person below.
        Screen s(kPeople, kSetup);
        show(s, 1);
        auto* type = s.c<QComboBox>("cmbTipoOcorrencia");
        s.screen().cmdNovo();
        s.set("txtNome", QStringLiteral("DANIEL"));
        s.ui.expectMessage(QStringLiteral("Deseja salvar alterações dos dados ? "), Answer::Yes);
        // Verifica_Alteracoes asks the unsaved-changes question; Yes saves DANIEL, giving number
        // 4, and returns true.
        QVERIFY(s.w->Verifica_Alteracoes());
        QCOMPARE(s.text("lblNseq"), QStringLiteral("4"));
        // The occurrence set is already DANIEL's though empty, so the panel is blank and disabled
        // until a new occurrence is started.
        QCOMPARE(s.occurrences()->source(), people::occurrenceSetSql(4));
        QCOMPARE(s.text("lblTotOcorr"), QString());
        QVERIFY(!s.enabled("txtOcorr"));
        s.click("cmdOcorrenciasNova");
        type->setCurrentIndex(type->findData(1));
        s.set("txtOcorr", QStringLiteral("de Daniel"));
        s.click("cmdOcorrenciasSalvar");
        QCOMPARE(stored(s, 4), QStringList{QStringLiteral("1|1|de Daniel|15/03/2024 10:30")});
        QCOMPARE(s.text("lblTotOcorr"), QStringLiteral("01/01"));
        // The occurrence typed for a new person survives her save by the question.
        s.screen().cmdNovo();
        s.set("txtNome", QStringLiteral("ELISA"));
        s.click("cmdOcorrenciasNova");
        type->setCurrentIndex(type->findData(2));
        s.set("txtOcorr", QStringLiteral("de Elisa"));
        s.ui.expectMessage(QStringLiteral("Deseja salvar alterações dos dados ? "), Answer::Yes);
        // The question saves ELISA as number 5 and then her pending occurrence under that number,
        // so it is not left waiting or filed under DANIEL.
        QVERIFY(s.w->Verifica_Alteracoes());
        QCOMPARE(s.text("lblNseq"), QStringLiteral("5"));
        QCOMPARE(stored(s, 5), QStringList{QStringLiteral("1|2|de Elisa|15/03/2024 10:30")});
        QCOMPARE(s.text("lblTotOcorr"), QStringLiteral("01/01"));
        // Nothing is left to save on the panel afterwards, and the other people's counts are
        // unchanged.
        QVERIFY(!s.enabled("cmdOcorrenciasSalvar"));
        QCOMPARE(stored(s, 4).size(), 1);
        QCOMPARE(stored(s, 1).size(), 3);
        QVERIFY(s.ui.failures().isEmpty());
    }

    void decliningLeavesNothingToInsert() {
        Screen s(kPeople, kSetup);
        show(s, 1);
        // ANA has three occurrences, so a saved new one would be number 4.
        s.click("cmdOcorrenciasNova");
        s.set("txtOcorr", QStringLiteral("esquecida"));
        s.ui.expectMessage(QStringLiteral("Salvar alterações das ocorrências ? "), Answer::No);
        // No drops the new occurrence and the move goes ahead, from the last, 03/03, back to
        // 02/03.
        s.click("cmdOcorrenciasAnt");
        // The question comes with the program's changed-data title.
        QCOMPARE(s.ui.lastMessage().title, QStringLiteral("Telmora-DADOS ALTERADOS"));
        QVERIFY(!panel(s).isNewOccurrence());
        // The occurrence shown now is edited: it is changed, not added.
        QCOMPARE(s.text("lblTotOcorr"), QStringLiteral("02/03"));
        s.set("txtOcorr", QStringLiteral("segunda mudada"));
        // The panel is out of new mode, so this save rewrites row 2 instead of adding a fourth.
        s.click("cmdOcorrenciasSalvar");
        QCOMPARE(stored(s, 1).size(), 3);
        QCOMPARE(stored(s, 1).at(1), QStringLiteral("2|2|segunda mudada|02/03/2024 09:00"));
        // Answering Yes saves before moving.
        s.set("txtOcorr", QStringLiteral("segunda de novo"));
        s.ui.expectMessage(QStringLiteral("Salvar alterações das ocorrências ? "), Answer::Yes);
        // Yes saves the edit first, then the move to 03/03 goes ahead.
        s.click("cmdOcorrenciasProx");
        QCOMPARE(stored(s, 1).at(1), QStringLiteral("2|2|segunda de novo|02/03/2024 09:00"));
        QCOMPARE(s.text("lblTotOcorr"), QStringLiteral("03/03"));
        QVERIFY(s.ui.failures().isEmpty());
    }

    // Tab and Shift+Tab leave the occurrence text for the next control, typing nothing.
    void tabMovesOnFromTheOccurrenceText() {
        Screen s(kPeople, kSetup);
        show(s, 1);
        s.click("cmdOcorrenciasNova");
        auto* text = s.c<QPlainTextEdit>("txtOcorr");
        // Each key is tried from a fresh focus; 'nota' is typed each time and no tab character
        // lands in the text, so two passes leave 'notanota'.
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            s.focus("txtOcorr");
            QCOMPARE(QApplication::focusWidget(), text);
            QTest::keyClicks(text, QStringLiteral("nota"));
            QTest::keyClick(text, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QVERIFY(!text->toPlainText().contains(QLatin1Char('\t')));
            QVERIFY(QApplication::focusWidget() != text);
        }
        QCOMPARE(text->toPlainText(), QStringLiteral("notanota"));
    }

    // Esc on the question keeps the occurrence as typed, on the same line, still to be saved.
    void escapeKeepsTheTypedOccurrence() {
        Screen s(kPeople, kSetup);
        show(s, 1);
        s.click("cmdOcorrenciasNova");
        auto* type = s.c<QComboBox>("cmbTipoOcorrencia");
        type->setCurrentIndex(type->findData(2));
        s.set("txtOcorr", QStringLiteral("digitada"));
        // Cancel, whether the question comes from paging or from another new occurrence, keeps the
        // draft new, unsaved and in place, so the later save still adds it as number 4.
        for (const char* button : {"cmdOcorrenciasAnt", "cmdOcorrenciasNova"}) {
            s.ui.expectMessage(QStringLiteral("Salvar alterações das ocorrências ? "),
                               Answer::Cancel);
            s.click(button);
            QCOMPARE(s.text("txtOcorr"), QStringLiteral("digitada"));
            QVERIFY(panel(s).isNewOccurrence());
            QVERIFY(s.enabled("cmdOcorrenciasSalvar"));
        }
        s.click("cmdOcorrenciasSalvar");
        QCOMPARE(stored(s, 1).size(), 4);
        QCOMPARE(stored(s, 1).last(), QStringLiteral("4|2|digitada|15/03/2024 10:30"));
        QVERIFY(s.ui.failures().isEmpty());
    }

    void theListOfEveryOccurrence() {
        QStringList setup = kSetup;
        // Nine more occurrences for ANA, numbers 4 to 12 on 4 to 12 April, make twelve in all.
        for (int i = 4; i <= 12; ++i)
            setup << QStringLiteral(
                         "insert into OCORRENCIAS values (1,%1,2,'nota %1',#4/%1/2024 "
                         "10:00#)")
                         .arg(i);
        Screen s(kPeople, setup);
        show(s, 1);
        s.click("cmdOcorrencias2");
        QVERIFY(!s.c("fraOcorrencias2")->isHidden());
        const QStringList lines = s.text("txtOcorr2").split(QLatin1Char('\n'));
        // Twelve occurrences of three lines each, header, note and dashes, give 36 lines, newest
        // first.
        QCOMPARE(lines.size(), 36);
        QCOMPARE(lines.at(0), QStringLiteral("Pagamento - 12/04/2024 10:00 - 12/12"));
        QCOMPARE(lines.at(1), QStringLiteral("nota 12"));
        QCOMPARE(lines.at(2), QString(74, QLatin1Char('-')));
        QCOMPARE(lines.at(33), QStringLiteral("Visita - 01/03/2024 08:15 - 01/12"));
        QCOMPARE(s.text("lblTotOcorr"), QStringLiteral("12/12"));  // the shown one did not move
        // Refilled as the panel moves; a type not offered is shown as unknown.
        show(s, 3);
        // CARLA's disabled type 3 is not offered, so the list names it as unknown.
        QCOMPARE(s.text("txtOcorr2").split(QLatin1Char('\n')).at(0),
                 QStringLiteral("tipo ocorr. ???? - 05/01/2023 14:00 - 01/01"));
        s.click("cmdOcorrencias2");
        QVERIFY(s.c("fraOcorrencias2")->isHidden());
        // Ctrl+F12 opens the list again, and its own hide button closes it.
        s.key(Qt::Key_F12, Qt::ControlModifier);
        QVERIFY(!s.c("fraOcorrencias2")->isHidden());
        s.click("cmdEsconderListaOcorr");
        QVERIFY(s.c("fraOcorrencias2")->isHidden());
        QVERIFY(s.ui.failures().isEmpty());
    }

    void panelModes() {
        // 2: hidden at every load, even after the user opened it; paging shows it.
        Screen s(kPeople, kSetup,
                 [] { settings::writeInt(QStringLiteral("mostra_ocorrencias2"), 2); });
        show(s, 1);
        QVERIFY(!panelShown(s));
        s.click("cmdOcorrencias");
        QVERIFY(panelShown(s));
        show(s, 3);
        // In mode 2 loading another person hides the panel again.
        QVERIFY(!panelShown(s));
        s.key(Qt::Key_PageUp, Qt::ControlModifier);  // the button is hidden: nothing
        QVERIFY(!panelShown(s));
        // Ctrl+F9 still opens the panel, and its close button hides it.
        s.key(Qt::Key_F9, Qt::ControlModifier);
        QVERIFY(panelShown(s));
        s.click("cmdFecharOcorr");
        QVERIFY(!panelShown(s));
        QVERIFY(s.ui.failures().isEmpty());
    }

    void aPanelLeftFromAnotherPersonIsNotSavedOverTheShownOne() {
        // 0: the panel is not filled when a person is loaded.
        Screen s(kPeople, kSetup,
                 [] { settings::writeInt(QStringLiteral("mostra_ocorrencias2"), 0); });
        show(s, 1);
        // The panel moves, though mode 0 did not fill it at the load.
        s.click("cmdOcorrenciasAnt");  // ANA's second occurrence on the panel
        QCOMPARE(s.text("txtOcorr"), QStringLiteral("segunda"));
        show(s, 3);  // CARLA: the panel still shows ANA's occurrence
        QCOMPARE(s.text("txtOcorr"), QStringLiteral("segunda"));
        s.set("txtOcorr", QStringLiteral("escrita sobre a outra"));
        // The save finds the panel's occurrence is ANA's, not the shown CARLA's, warns and writes
        // nothing.
        s.ui.expectMessage(QStringLiteral("A ocorrência mostrada não é mais a atual"));
        s.click("cmdOcorrenciasSalvar");
        // Neither CARLA's occurrence nor ANA's second is changed.
        QCOMPARE(stored(s, 3), QStringList{QStringLiteral("1|3|de tipo antigo|05/01/2023 14:00")});
        QCOMPARE(stored(s, 1).at(1), QStringLiteral("2|2|segunda|02/03/2024 09:00"));
        QCOMPARE(s.text("txtOcorr"), QStringLiteral("de tipo antigo"));  // hers, shown afresh
        QVERIFY(s.ui.failures().isEmpty());
    }

    void panelShownAtEveryLoadAndKeys() {
        Screen s(kPeople, kSetup,
                 [] { settings::writeInt(QStringLiteral("mostra_ocorrencias2"), 1); });
        show(s, 2);
        // In mode 1 the panel is shown at each load, even for a person with no occurrences.
        QVERIFY(panelShown(s));
        s.focus("txtNome");
        // Ctrl+F10 starts a new occurrence even with focus on the name box.
        s.key(Qt::Key_F10, Qt::ControlModifier);
        QVERIFY(panel(s).isNewOccurrence());
        s.set("txtOcorr", QStringLiteral("pelo teclado"));
        s.ui.expectMessage(QStringLiteral("Informar o tipo da ocorrência."));
        // Ctrl+F11 saves; the missing type only warns, so BRUNO gets his first occurrence.
        s.key(Qt::Key_F11, Qt::ControlModifier);
        QCOMPARE(stored(s, 2).size(), 1);
        show(s, 1);
        QVERIFY(panelShown(s));
        // Ctrl+PageUp and Ctrl+PageDown page the occurrences of the shown person, not the people.
        s.key(Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(s.text("lblTotOcorr"), QStringLiteral("02/03"));
        s.key(Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(s.text("lblTotOcorr"), QStringLiteral("03/03"));
        QCOMPARE(s.counter(), QStringLiteral("1 / 3"));  // the person did not move
        QVERIFY(s.ui.failures().isEmpty());
    }
};

QTEST_MAIN(TstOccurrencesPanel)
#include "tst_occurrences_panel.moc"
