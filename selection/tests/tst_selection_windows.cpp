// The filter window, the marking window, the whole-database marks, the marked filter and the
// name picker, driven in the real program through the scripted seam.
#include <QListView>
#include <QPlainTextEdit>

#include "selection/frm_filtrar.h"
#include "selection/frm_marcar.h"
#include "selection/frm_nomes.h"
#include "shell/testkit/program_fixture.h"

using person_test::Row;
using person_test::Screen;

namespace {

// Checks the filter, marking, marked-filter and name-picker windows by driving the main window
// through keys, menu actions and toolbar tools, and answering each modal window, message and input
// from a script queued beforehand. Every test slot builds its own Screen from five(), which holds
// five people with numbers 1 to 5 (the third one carrying an extra sex value), plus optional setup
// statements. Each slot then checks the recordset the main window ends on, the stored marks, the
// indicator and the shown person. The helpers below look controls up by object name and abort the
// run at once when one is missing.
QList<Row> five() {
    return {Row(1, QStringLiteral("CARLOS")), Row(2, QStringLiteral("ANA")),
            Row(3, QStringLiteral("BEATRIZ"), QStringLiteral(",sexo='F'")),
            Row(4, QStringLiteral("EDU")), Row(5, QStringLiteral("DORA"))};
}

// Groups 1 CLIENTES, 2 ALUNOS, 3 FUNCIONÁRIOS of a new file; marks on 1, 2 and 3.
QStringList links() {
    // Traced membership: person 1 is in groups 1 and 2, person 2 in group 2, person 3 in group 3,
    // person 4 in group 1, and person 5 in no group; people 1 to 3 are marked, and 4 and 5 are
    // not.
    return {QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) values "
                           "(1,1),(1,2),(2,2),(3,3),(4,1)"),
            QStringLiteral("update CLIENTES set sel='S' where numero<=3")};
}

// Looks a menu action up by object name anywhere under the main window; qFatal stops the run on a
// renamed action instead of returning null for the caller to dereference.
QAction* action(Screen& s, const char* name) {
    QAction* a = s.w->findChild<QAction*>(QString::fromLatin1(name));
    if (!a) qFatal("no action %s", name);
    return a;
}

// Same lookup for a control inside a dialog; T narrows the match, so asking for the wrong widget
// class also counts as missing.
template <typename T>
T* child(QDialog& d, const char* name) {
    T* found = d.findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("no control %s", name);
    return found;
}

// Sets the selection state of every line of the dialog's group list, so lines whose UserRole
// number is in numbers end selected and every other line ends deselected; the order of numbers
// does not matter, because the list keeps the window's own order.
void selectGroups(QDialog& d, const QList<int>& numbers) {
    auto* l = child<QListWidget>(d, "lstGrupos3");
    for (int i = 0; i < l->count(); ++i)
        l->item(i)->setSelected(numbers.contains(l->item(i)->data(Qt::UserRole).toInt()));
}

// Builds the column list the filter writes after DISTINCTROW: every CLIENTES field in
// table-definition order except usuario, joined by commas without spaces.
QString columnList(Screen& s) {
    QStringList cols;
    for (const db::Field& f : s.db()->tableDef(QStringLiteral("CLIENTES")).fields)
        if (f.name != QLatin1String("usuario")) cols << f.name;
    return cols.join(QLatin1Char(','));
}

// isVisibleTo asks whether the indicator would show with the main window, so the check holds even
// when the window itself is never shown on screen.
bool indicatorShown(Screen& s) {
    return s.c<QLabel>("imgFiltrando")->isVisibleTo(s.w);
}

}  // namespace

// Each slot builds its own Screen, answers the windows it expects through s.ui, and ends with
// verifyDone, so a modal, message or input that was scripted but never raised is caught.
class TstSelectionWindows : public QObject {
    Q_OBJECT
  private slots:
    // Leaving the filter window at once applies no criterion: the caption is checked, the plain
    // select of everybody comes back, and no indicator shows, yet the name list is still flagged
    // stale.
    void filterAtOnceSelectsEverybody() {
        Screen s(five(), links());
        QString seen;
        // The window name restricts the scripted handler to the filter window; the handler returns
        // the dialog's own result, so the outcome is whatever cmdVoltar set.
        s.ui.expectModal(
            [&](QDialog& d) {
                seen = child<QLabel>(d, "lblFormCaption")->text();
                child<QPushButton>(d, "cmdVoltar")->click();
                return d.result();
            },
            QStringLiteral("frmFiltrar"));
        s.key(Qt::Key_F, Qt::ControlModifier);
        s.ui.verifyDone();
        QCOMPARE(seen, frame::kProductName + QStringLiteral(" - FILTRAR"));
        QCOMPARE(s.rs()->source(), QStringLiteral("select * from CLIENTES"));
        QCOMPARE(s.rs()->recordCount(), 5);
        QVERIFY(!indicatorShown(s));
        QVERIFY(s.w->selection().nameListStale());
    }

    // Groups 1 and 2 with the marked option: person 1 (in both groups) and person 2 match, while
    // person 4 in group 1 is unmarked, so there are 2 rows and DISTINCTROW keeps person 1 once.
    void groupsAndMarks() {
        Screen s(five(), links());
        s.ui.expectModal([&](QDialog& d) {
            selectGroups(d, {1, 2});
            child<QRadioButton>(d, "Option1_1")->click();
            child<QPushButton>(d, "cmdVoltar")->click();
            return d.result();
        });
        action(s, "mnu_opc_filtro")->trigger();
        s.ui.verifyDone();
        // The list follows the main window's group chooser: ALUNOS (2) before CLIENTES (1).
        QCOMPARE(s.rs()->source(),
                 QStringLiteral("select DISTINCTROW ") + columnList(s) +
                     QStringLiteral(" from CLIENTES inner join CLIENTES_GRUPOS on CLIENTES.numero "
                                    "= CLIENTES_GRUPOS.numero_cliente where sel='S' and ( "
                                    "numero_grupo=2 or  numero_grupo=1)"));
        QCOMPARE(s.rs()->recordCount(), 2);  // person 1, in both groups, once
        QVERIFY(indicatorShown(s));
        QVERIFY(s.inputsShown());
        QCOMPARE(s.text("lblNseq"), QStringLiteral("1"));
    }

    // Unmarked people in no group: people 4 and 5 are unmarked, but 4 is in group 1, so only
    // person 5 remains; the chosen group 1 is absent from the expected SQL because the no-group
    // box takes its place.
    void noGroupUnmarked() {
        Screen s(five(), links());
        s.ui.expectModal([&](QDialog& d) {
            selectGroups(d, {1});
            child<QCheckBox>(d, "chkSemGrupo")->setChecked(true);
            child<QRadioButton>(d, "Option1_2")->click();
            child<QPushButton>(d, "cmdVoltar")->click();
            return d.result();
        });
        s.tool("FILTRAR")->trigger();
        s.ui.verifyDone();
        QCOMPARE(s.rs()->source(),
                 QStringLiteral("select * from CLIENTES where sel<>'S' and  numero not in (select "
                                "numero_cliente from CLIENTES_GRUPOS)"));
        QCOMPARE(s.rs()->recordCount(), 1);
        QCOMPARE(s.text("lblNseq"), QStringLiteral("5"));
        QVERIFY(indicatorShown(s));
    }

    // An empty result answered Yes keeps the filter window open, seen as a result other than
    // Accepted right after cmdVoltar; the handler then closes it as Rejected, and the earlier
    // recordset object must still be the current one.
    void emptyResultTryAgainThenClosed() {
        Screen s(five(), links());
        db::Recordset* before = s.rs();
        bool stayed = false;
        s.ui.expectModal([&](QDialog& d) {
            child<QComboBox>(d, "cmbSexo")->setCurrentIndex(1);  // M, and nobody is marked M
            child<QRadioButton>(d, "Option1_1")->click();
            child<QPushButton>(d, "cmdVoltar")->click();
            // Read straight after the click: once Yes is answered, the window has not been
            // accepted.
            stayed = d.result() != QDialog::Accepted;
            return int(QDialog::Rejected);  // then closed by the window manager
        });
        s.ui.expectMessage(QStringLiteral("Não resultou em dados, deseja tentar outra filtragem ?"),
                           ui::Answer::Yes);
        s.key(Qt::Key_F, Qt::ControlModifier);
        s.ui.verifyDone();
        QVERIFY(stayed);
        QCOMPARE(s.ui.lastMessage().title, QStringLiteral("Filtragem Vazia"));
        // Pointer equality, not just equal contents: a rejected filter must not replace the
        // selection object.
        QCOMPARE(s.rs(), before);  // the previous selection stays
        QCOMPARE(s.rs()->recordCount(), 5);
    }

    // Index 2 of the sex box with unmarked people: the only F person (BEATRIZ) is marked, so
    // nothing matches; answering No returns to everybody with the indicator hidden and the inputs
    // shown.
    void emptyResultNo() {
        Screen s(five(), links());
        s.ui.expectModal([&](QDialog& d) {
            child<QComboBox>(d, "cmbSexo")->setCurrentIndex(2);
            child<QRadioButton>(d, "Option1_2")->click();  // BEATRIZ is F but marked
            child<QPushButton>(d, "cmdVoltar")->click();
            return d.result();
        });
        s.ui.expectMessage(QStringLiteral("Não resultou em dados"), ui::Answer::No);
        s.key(Qt::Key_F, Qt::ControlModifier);
        s.ui.verifyDone();
        QCOMPARE(s.rs()->source(), QStringLiteral("select * from CLIENTES"));
        QCOMPARE(s.rs()->recordCount(), 5);
        QVERIFY(!indicatorShown(s));
        QVERIFY(s.inputsShown());
    }

    // Three date checks in the order the messages are queued: an impossible day on leaving the
    // input, a birth range with only one end when applying, and an occurrence range with only its
    // end when applying; choosing "sem" then blanks and disables the occurrence dates so the last
    // apply passes the check.
    void dateMessages() {
        Screen s(five(), links());
        s.ui.expectModal([&](QDialog& d) {
            auto* n1 = child<QLineEdit>(d, "txtNascimento1");
            // 31 February does not exist, so leaving the input raises the first message.
            n1->setText(QStringLiteral("31022001"));
            emit n1->editingFinished();  // leaving the input
            n1->setText(QStringLiteral("01032001"));
            child<QPushButton>(d, "cmdVoltar")->click();  // only one birth date
            const bool stayed = d.result() != QDialog::Accepted;
            child<QLineEdit>(d, "txtDtOcorrAte")->setText(QStringLiteral("01012024"));
            child<QLineEdit>(d, "txtNascimento2")->setText(QStringLiteral("30042001"));
            child<QPushButton>(d, "cmdVoltar")->click();
            // "sem" clears the occurrence dates.
            child<QRadioButton>(d, "optComOcorr_1")->click();
            const bool cleared =
                child<QLineEdit>(d, "txtDtOcorrAte")->displayText() == selection::kEmptyDate &&
                !child<QLineEdit>(d, "txtDtOcorrAte")->isEnabled();
            child<QPushButton>(d, "cmdVoltar")->click();
            // -1 stands in for the dialog result when a check made inside the window failed.
            return stayed && cleared ? d.result() : -1;
        });
        s.ui.expectMessage(QStringLiteral("Data incorreta"));
        s.ui.expectMessage(QStringLiteral("Data de nascimento incorreta."));
        s.ui.expectMessage(QStringLiteral("Data de ocorrência incorreta."));
        s.ui.expectMessage(QStringLiteral("Não resultou em dados"), ui::Answer::No);
        s.key(Qt::Key_F, Qt::ControlModifier);
        s.ui.verifyDone();
        QCOMPARE(s.rs()->source(), QStringLiteral("select * from CLIENTES"));
    }

    // Saving named filters: a name with an apostrophe and an ampersand, a 21-character name kept
    // as its first 20, and a filter with 15 groups, of which only 11 are kept after a message; the
    // stored texts and the reloaded criteria are then checked.
    void savedFilters() {
        QStringList setup = links();
        // Adds groups 4 to 15; arg with width 2 and fill '0' fills both placeholders, so g = 4
        // gives the name 'G04' and the number 04, which the SQL reads as 4.
        for (int g = 4; g <= 15; ++g)
            setup << QStringLiteral(
                         "insert into GRUPOS (nome,numero,situacao) values ('G%1',%1,' ')")
                         .arg(g, 2, 10, QLatin1Char('0'));
        Screen s(five(), setup);
        const QString name = QStringLiteral("D'Ávila & Cia");
        s.ui.expectModal([&](QDialog& d) {
            // Given as {3, 1}, but the chooser returns them as {1, 3} when the filter is loaded
            // later on.
            selectGroups(d, {3, 1});
            child<QRadioButton>(d, "Option1_2")->click();
            child<QComboBox>(d, "cmbSexo")->setCurrentIndex(2);
            child<QLineEdit>(d, "txtNascimento1")->setText(QStringLiteral("01032001"));
            child<QLineEdit>(d, "txtNascimento2")->setText(QStringLiteral("30042001"));
            child<QCheckBox>(d, "chkUsarMes")->setChecked(true);
            child<QPushButton>(d, "cmdFiltSalvar")->click();  // under a name with an apostrophe
            child<QPushButton>(d, "cmdFiltSalvar")->click();  // a name too long: its first 20
            selectGroups(d, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
            child<QPushButton>(d, "cmdFiltSalvar")->click();  // more than 11 groups
            auto* chooser = child<QComboBox>(d, "cmbFiltragens");
            // Four entries: the empty one at index 0, then the three saves in the order they were
            // made, with the last one left current.
            const bool listed = chooser->count() == 4 && chooser->itemText(1) == name &&
                                chooser->itemText(2) == QString(20, QLatin1Char('x')) &&
                                chooser->currentText() == QStringLiteral("muitos");
            return listed ? int(QDialog::Rejected) : -1;
        });
        s.ui.expectInput(name, QStringLiteral("Informe um nome para esta filtragem"));
        s.ui.expectInput(QString(21, QLatin1Char('x')));
        s.ui.expectInput(QStringLiteral("muitos"));
        s.ui.expectMessage(QStringLiteral("só os 11 primeiros"));
        s.key(Qt::Key_F, Qt::ControlModifier);
        s.ui.verifyDone();
        QCOMPARE(s.ui.callsOf(ui::ScriptedUi::Kind::Input).first().title,
                 QStringLiteral("Filtragem e Classificação"));
        // The name box takes no more than a stored name holds.
        QCOMPARE(s.ui.callsOf(ui::ScriptedUi::Kind::Input).first().maxLength, 20);
        // Reads a stored filter's text by name; db::sqlText quotes the value, so the apostrophe in
        // the first name does not break the statement, and an empty string means no row was found.
        auto text = [&](const QString& n) {
            auto r = s.db()->openRecordset(
                QStringLiteral("select descricao_const from CONSTANTES where nome_const=") +
                    db::sqlText(n),
                db::RecordsetType::Snapshot);
            return r->eof() ? QString() : r->value(0).toString();
        };
        // The chooser lists FUNCIONÁRIOS (3) after CLIENTES (1).
        QCOMPARE(text(name), QStringLiteral("2201/03/200130/04/200110000  /  /      /  /    00002"
                                            "00010003"));
        // The stored texts are compared as they stand: this one must read 015 at characters 49 to
        // 51 and be 96 characters long, 52 + 44.
        const QString many = text(QStringLiteral("muitos"));
        QCOMPARE(many.mid(49, 3), QStringLiteral("015"));
        QCOMPARE(many.size(), 52 + 44);

        // Loading: the criteria come back; the empty entry resets them.
        s.ui.expectModal([&](QDialog& d) {
            auto* chooser = child<QComboBox>(d, "cmbFiltragens");
            chooser->setCurrentIndex(1);
            auto* f = static_cast<selection::frmFiltrar*>(&d);
            const selection::FilterCriteria c = f->criteria();
            const bool loaded = c.marks == 2 && c.sex == 2 && c.monthOnly &&
                                c.birth2 == QStringLiteral("30/04/2001") &&
                                c.groups == QList<int>({1, 3});
            chooser->setCurrentIndex(3);
            const int kept = int(f->criteria().groups.size());
            chooser->setCurrentIndex(0);
            const selection::FilterCriteria reset = f->criteria();
            const bool cleared = reset.marks == 0 && reset.groups.isEmpty() &&
                                 reset.birth1 == selection::kEmptyDate && !reset.monthOnly;
            return loaded && kept == 11 && cleared ? int(QDialog::Rejected) : -1;
        });
        s.key(Qt::Key_F, Qt::ControlModifier);
        s.ui.verifyDone();
        QVERIFY(s.ui.failures().isEmpty());
    }

    // A date the filter refuses is refused at saving too, before any name is asked; a filter
    // stored earlier with such a date loads without it.
    void savedFilterRefusesWrongDates() {
        Screen s(five(), links());
        s.db()->execute(QStringLiteral(
            "insert into CONSTANTES (tipo_const,numero_const,nome_const,descricao_const,"
            "situacao_const) values (1,1,'antiga','1001/03/200130/04/20010000099/99/202001/01/"
            "202400000','A')"));
        s.ui.expectModal([&](QDialog& d) {
            auto* from = child<QLineEdit>(d, "txtDtOcorrDe");
            auto* to = child<QLineEdit>(d, "txtDtOcorrAte");
            // Day 99 is refused on the first save, and the range with its end cleared is refused
            // on the second; no input is queued between the two messages, so neither save asks for
            // a name.
            from->setText(QStringLiteral("99992020"));
            to->setText(QStringLiteral("01012024"));
            child<QPushButton>(d, "cmdFiltSalvar")->click();
            from->setText(QStringLiteral("01012024"));
            to->clear();
            child<QPushButton>(d, "cmdFiltSalvar")->click();  // half a range
            to->setText(QStringLiteral("31122024"));
            child<QPushButton>(d, "cmdFiltSalvar")->click();
            // The old one: its birth dates come back, its wrong occurrence range does not.
            child<QComboBox>(d, "cmbFiltragens")->setCurrentIndex(1);
            const selection::FilterCriteria c = static_cast<selection::frmFiltrar&>(d).criteria();
            const bool loaded = c.marks == 1 && c.birth1 == QStringLiteral("01/03/2001") &&
                                c.occurrence1 == selection::kEmptyDate &&
                                c.occurrence2 == selection::kEmptyDate;
            child<QPushButton>(d, "cmdVoltar")->click();  // and it applies
            return loaded ? d.result() : -1;
        });
        s.ui.expectMessage(QStringLiteral("Data de ocorrência incorreta."));
        s.ui.expectMessage(QStringLiteral("Data de ocorrência incorreta."));
        s.ui.expectInput(QStringLiteral("ano todo"));
        s.ui.expectMessage(
            QStringLiteral("Data de ocorrência incorreta.\rA data guardada nesta "
                           "filtragem foi deixada em branco"));
        s.ui.expectMessage(QStringLiteral("Não resultou em dados"), ui::Answer::No);
        s.key(Qt::Key_F, Qt::ControlModifier);
        s.ui.verifyDone();
        // numero_const orders the rows, so the inserted 'antiga' comes first and the filter saved
        // here comes second, with its valid occurrence range stored.
        auto r = s.db()->openRecordset(
            QStringLiteral("select nome_const, descricao_const from CONSTANTES order by "
                           "numero_const"),
            db::RecordsetType::Snapshot);
        QStringList rows;
        for (; !r->eof(); r->moveNext())
            rows << r->value(0).toString() + QLatin1Char('|') + r->value(1).toString();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1], QStringLiteral("ano todo|00  /  /      /  /    0000001/01/202431/12/2024"
                                         "00000"));
    }

    void markingWindow() {
        Screen s(five());
        // A selection of three people; the shown person is 1.
        s.w->selection().replace(s.db()->openRecordset(
            QStringLiteral("select * from CLIENTES where numero<=3 order by numero")));
        // The screen is refreshed by hand after replacing the selection, so chkSel reflects person
        // 1 before the window opens.
        s.screen().Verif_tot_reg();
        s.screen().Carrega_Pessoa();
        QVERIFY(!s.c<QCheckBox>("chkSel")->isChecked());
        QString total, arrowAt0, arrowAt2;
        s.ui.expectModal([&](QDialog& d) {
            auto* m = static_cast<selection::frmMarcar*>(&d);
            total = child<QLabel>(d, "lblTotal")->text();
            child<QRadioButton>(d, "optAplicar_1")->click();
            child<QPushButton>(d, "cmdTodos")->click();  // the whole listing
            // A leading * on a line shows its person is marked.
            const bool allShown = m->model().line(0) == QStringLiteral("*CARLOS") &&
                                  m->model().line(2) == QStringLiteral("*BEATRIZ");
            // Keyboard mode: Enter toggles the selected lines.
            child<QRadioButton>(d, "optAplicar_0")->click();
            m->list()->selectionModel()->select(m->model().index(0), QItemSelectionModel::Select);
            m->list()->selectionModel()->select(m->model().index(2), QItemSelectionModel::Select);
            QTest::keyClick(m->list(), Qt::Key_Return);
            // Without it a click toggles; twice leaves the mark as it was.
            child<QCheckBox>(d, "chkTeclado")->setChecked(false);
            m->lineClicked(1);
            m->lineClicked(1);
            m->lineClicked(0);
            // Clicking index 0 reports "Linha clicada: 1", so the label counts lines from 1.
            const QString clicked = child<QLabel>(d, "lblUltimaLinha")->text();
            auto* go = child<QLineEdit>(d, "txtIrLinha");
            go->setText(QStringLiteral("4"));
            child<QPushButton>(d, "cmdIrLinha")->click();
            arrowAt0 = child<QLabel>(d, "lblSeta")->isVisibleTo(&d) ? "shown" : "hidden";
            go->setText(QStringLiteral("2"));
            child<QPushButton>(d, "cmdIrLinha")->click();
            arrowAt2 = child<QLabel>(d, "lblSeta")->isVisibleTo(&d) ? "shown" : "hidden";
            child<QPushButton>(d, "cmdVoltar")->click();
            return allShown && clicked == QStringLiteral("Linha clicada: 1") ? d.result() : -1;
        });
        s.key(Qt::Key_M, Qt::ControlModifier);
        s.ui.verifyDone();
        QCOMPARE(total, QStringLiteral("Linhas: 3"));
        QCOMPARE(arrowAt0, QStringLiteral("hidden"));
        QCOMPARE(arrowAt2, QStringLiteral("shown"));
        // 1: marked, Enter, click = marked; 2: marked; 3: marked, Enter = not; 4, 5 never.
        QCOMPARE(s.stored(1, "sel").toString(), QStringLiteral("S"));
        QCOMPARE(s.stored(2, "sel").toString(), QStringLiteral("S"));
        QCOMPARE(s.stored(3, "sel").toString(), QStringLiteral("N"));
        QCOMPARE(s.stored(4, "sel").toString(), QStringLiteral("N"));
        QCOMPARE(s.stored(5, "sel").toString(), QStringLiteral("N"));
        // The shown person (the same number) is shown again with its stored mark.
        QVERIFY(s.c<QCheckBox>("chkSel")->isChecked());
        // The mark shown after the window closes comes from storage, so the person counts as
        // unedited and saving stays disabled.
        QVERIFY(!s.saveEnabled());
    }

    // Marking the whole listing of an empty selection reports zero lines and marks nobody in the
    // table.
    void markingAnEmptySelection() {
        Screen s(five());
        s.w->selection().replace(
            s.db()->openRecordset(QStringLiteral("select * from CLIENTES where numero>99")));
        s.ui.expectModal([&](QDialog& d) {
            child<QRadioButton>(d, "optAplicar_1")->click();
            child<QPushButton>(d, "cmdTodos")->click();
            return child<QLabel>(d, "lblTotal")->text() == QStringLiteral("Linhas: 0") ? 1 : -1;
        });
        s.tool("MARCAR")->trigger();
        s.ui.verifyDone();
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES where sel='S'")), 0);
    }

    // Ctrl+A on the groups list marks all 5 people, even though the selection holds only person 2,
    // and the menu entry unmarks all 5. The marked filter then gives an empty selection with the
    // indicator shown and the inputs hidden, and later 2 people ordered by name; removing the
    // filter returns everybody by name.
    void markWholeDatabaseAndMarkedFilter() {
        Screen s(five());
        s.w->selection().replace(
            s.db()->openRecordset(QStringLiteral("select * from CLIENTES where numero=2")));
        s.screen().Verif_tot_reg();
        s.screen().Carrega_Pessoa();
        QVERIFY(!s.c<QCheckBox>("chkSel")->isChecked());
        s.focus("lstGrupos");
        s.key(Qt::Key_A, Qt::ControlModifier);  // Marcar Todos: everybody, not the selection
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES where sel='S'")), 5);
        QVERIFY(s.c<QCheckBox>("chkSel")->isChecked());
        action(s, "mnu_opc_marcar_desmarcar")->trigger();
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES where sel='N'")), 5);
        QVERIFY(!s.c<QCheckBox>("chkSel")->isChecked());

        // The marked filter with nobody marked: an empty selection, the sign, no person.
        s.key(Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(s.rs()->source(),
                 QStringLiteral("select * from CLIENTES where sel='S' order by nome"));
        QCOMPARE(s.rs()->recordCount(), 0);
        QVERIFY(indicatorShown(s));
        QVERIFY(!s.inputsShown());
        QVERIFY(s.w->selection().nameListStale());

        // The flag is cleared here so that the DESFILTRAR step below has to set it again for the
        // last check to pass.
        s.w->selection().setNameListStale(false);
        s.db()->execute(QStringLiteral("update CLIENTES set sel='S' where numero in (3,4)"));
        s.tool("FILTRAMARCADOS")->trigger();
        QCOMPARE(s.rs()->recordCount(), 2);
        // Ordered by name, BEATRIZ (3) comes before EDU (4).
        QCOMPARE(s.text("lblNseq"), QStringLiteral("3"));  // BEATRIZ before EDU

        s.tool("DESFILTRAR")->trigger();
        QCOMPARE(s.rs()->source(), QStringLiteral("select * from CLIENTES order by nome"));
        QVERIFY(!indicatorShown(s));
        QCOMPARE(s.text("lblNseq"), QStringLiteral("2"));  // ANA
        QVERIFY(s.w->selection().nameListStale());
    }

    // Inside a text input Ctrl+A selects that input's text and leaves every mark alone.
    void ctrlAInsideATextInputSelectsItsText_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("name") << QStringLiteral("txtNome");
        QTest::newRow("observation") << QStringLiteral("txtDesc");
        QTest::newRow("birth date") << QStringLiteral("txtNascimento");
        QTest::newRow("search") << QStringLiteral("txtProcurar");
        QTest::newRow("e-mail") << QStringLiteral("txtEmail");
    }
    // In each listed input, Ctrl+A and Ctrl+E must leave the 3 marks from links() untouched, and
    // the second Ctrl+A must select the whole text. The menu entry still marks all 5.
    void ctrlAInsideATextInputSelectsItsText() {
        QFETCH(QString, control);
        Screen s(five(), links());
        const QByteArray name = control.toLatin1();
        s.focus(name.constData());
        QWidget* input = s.c(name.constData());
        QCOMPARE(s.w->focusWidget(), input);
        if (auto* line = qobject_cast<QLineEdit*>(input)) {
            // A masked input (the birth date) receives a date and any other line input receives a
            // name; deselect means only a later Ctrl+A can produce the full selection.
            line->setText(line->inputMask().isEmpty() ? QStringLiteral("ANA")
                                                      : QStringLiteral("01/02/2003"));
            line->deselect();
        } else {
            auto* text = qobject_cast<QPlainTextEdit*>(input);
            QVERIFY(text);
            text->setPlainText(QStringLiteral("duas\nlinhas"));
        }
        s.key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES where sel='S'")), 3);
        // Ctrl+E there leaves the marks alone too.
        s.key(Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES where sel='S'")), 3);
        s.key(Qt::Key_A, Qt::ControlModifier);
        if (auto* line = qobject_cast<QLineEdit*>(input))
            QCOMPARE(line->selectedText(), line->text());
        else
            QCOMPARE(qobject_cast<QPlainTextEdit*>(input)->textCursor().selectedText(),
                     QStringLiteral("duas\u2029linhas"));
        // The menu entry still marks everybody from there.
        if (s.saveEnabled())
            s.ui.expectMessage(QStringLiteral("Deseja salvar alterações"), ui::Answer::No);
        action(s, "mnu_opc_marcar_todos")->trigger();
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES where sel='S'")), 5);
        QVERIFY(s.ui.failures().isEmpty());
    }

    // Letters typed on the list go to the first line from the current one whose name begins
    // with them, accents and case aside, then from the top; the mark of a marking line aside.
    void typingANameFindsItsLine_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("name picker") << QStringLiteral("frmNomes");
        QTest::newRow("marking window") << QStringLiteral("frmMarcar");
    }
    // Same search in both windows, ordered by name with person 3 marked: "alv" typed from INÊS
    // finds nothing below it and wraps to ÁLVARO ARAÚJO; "alve" skips ÁLVARO, whose fourth letter
    // is A, and reaches ALVES; "z" finds nothing and leaves ALVES.
    void typingANameFindsItsLine() {
        QFETCH(QString, window);
        Screen s({Row(1, QStringLiteral("ÁLVARO ARAÚJO")), Row(2, QStringLiteral("ANA")),
                  Row(3, QStringLiteral("BÁRBARA")), Row(4, QStringLiteral("INÊS")),
                  Row(5, QStringLiteral("IVO")), Row(6, QStringLiteral("ALVES"))},
                 {QStringLiteral("update CLIENTES set sel='S' where numero=3")});
        s.key(Qt::Key_D, Qt::ControlModifier);  // by name: ÁLVARO, ALVES, ANA, BÁRBARA, INÊS, IVO
        QStringList found;
        s.ui.expectModal(
            [&](QDialog& d) {
                auto* list = d.findChild<QListView*>(QStringLiteral("List1"));
                auto type = [&](const QString& text) {
                    QTest::keyClicks(list, text);
                    found << list->model()->data(list->currentIndex()).toString().trimmed();
                    // Waiting longer than the keyboard input interval makes the next keys start a
                    // new search instead of extending the previous one.
                    QTest::qWait(QApplication::keyboardInputInterval() + 50);  // a new search
                };
                list->setFocus();
                type(QStringLiteral("bar"));   // BÁRBARA, typed without its accent
                type(QStringLiteral("ines"));  // INÊS
                type(QStringLiteral("alv"));   // from INÊS on, then from the top: ÁLVARO
                type(QStringLiteral("alve"));  // ALVES
                type(QStringLiteral("z"));     // nobody: the line stays
                d.reject();
                return int(QDialog::Rejected);
            },
            window);
        if (window == QLatin1String("frmNomes"))
            s.key(Qt::Key_F12);
        else
            s.key(Qt::Key_M, Qt::ControlModifier);
        s.ui.verifyDone();
        // In the marking window, the marked BÁRBARA's line carries the * prefix, which the search
        // ignores.
        const QString bar = window == QLatin1String("frmNomes") ? QStringLiteral("BÁRBARA")
                                                                : QStringLiteral("*BÁRBARA");
        QCOMPARE(found, (QStringList{bar, "INÊS", "ÁLVARO ARAÚJO", "ALVES", "ALVES"}));
    }

    // Enter shows the person of the line the list stands on, even before any line was clicked.
    void enterInTheNamePickerShowsThePerson() {
        // By name the order is ANA, BEATRIZ, CARLOS, DORA, EDU, so index 2 is CARLOS and End
        // reaches EDU.
        Screen s(five());
        s.key(Qt::Key_D, Qt::ControlModifier);
        s.ui.expectModal(
            [&](QDialog& d) {
                auto* list = d.findChild<QListView*>(QStringLiteral("List1"));
                list->setCurrentIndex(list->model()->index(2, 0));  // CARLOS
                // With the selection cleared, only the current index tells Enter which person to
                // show.
                list->selectionModel()->clearSelection();           // standing on it only
                QTest::keyClick(list, Qt::Key_Return);
                return d.result();
            },
            QStringLiteral("frmNomes"));
        s.key(Qt::Key_F12);
        s.ui.verifyDone();
        QCOMPARE(s.text("txtNome"), QStringLiteral("CARLOS"));
        // Again, Enter on the line down the list: EDU.
        s.ui.expectModal([&](QDialog& d) {
            auto* list = d.findChild<QListView*>(QStringLiteral("List1"));
            QTest::keyClick(list, Qt::Key_End);
            QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
            return d.result();
        });
        s.key(Qt::Key_F12);
        s.ui.verifyDone();
        QCOMPARE(s.text("txtNome"), QStringLiteral("EDU"));
        QVERIFY(s.ui.failures().isEmpty());
    }

    // In the marking window Enter toggles the line the list stands on when none is selected.
    void enterInTheMarkingWindowTogglesTheCurrentLine() {
        // Nobody is marked in five(); NoUpdate makes ANA current without selecting her, so Enter
        // acts on the current line, and after Down it acts on BEATRIZ, leaving exactly 2 marked.
        Screen s(five());
        s.key(Qt::Key_D, Qt::ControlModifier);  // ANA first
        s.ui.expectModal(
            [&](QDialog& d) {
                auto* m = static_cast<selection::frmMarcar*>(&d);
                m->list()->setFocus();
                m->list()->selectionModel()->setCurrentIndex(m->model().index(0),
                                                             QItemSelectionModel::NoUpdate);
                QTest::keyClick(m->list(), Qt::Key_Return);  // ANA marked
                QTest::keyClick(m->list(), Qt::Key_Down);
                QTest::keyClick(m->list(), Qt::Key_Return);  // BEATRIZ marked
                return int(QDialog::Accepted);
            },
            QStringLiteral("frmMarcar"));
        s.key(Qt::Key_M, Qt::ControlModifier);
        s.ui.verifyDone();
        QCOMPARE(s.stored(2, "sel").toString(), QStringLiteral("S"));
        QCOMPARE(s.stored(3, "sel").toString(), QStringLiteral("S"));
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES where sel='S'")), 2);
    }

    // On a large registry the marked filter, its removal and the whole-database marks say what
    // the wait is for, under the busy pointer, before the work starts; a small one only gets
    // the pointer.
    void longWaitsSaySo() {
        // With five people only the busy pointer changes, once on and once off; after the person
        // count is raised to 150000, each of the three operations shows its strip text while busy,
        // and at the end both the strip and the pointer are cleared.
        Screen s(five(), links());
        QStringList seen;
        // The hook records the strip only when it sees a zero-length pause and the strip is
        // visible, and it adds whether the busy state is on at that moment.
        s.ui.onPause([&](int ms) {
            auto* strip = s.c<QLabel>("picMens");
            if (ms == 0 && strip->isVisibleTo(s.w))
                seen << strip->text() + (s.ui.isBusy() ? QStringLiteral(" (busy)") : QString());
        });
        const qsizetype before = s.ui.busyChanges().size();
        s.tool("FILTRAMARCADOS")->trigger();
        QVERIFY(seen.isEmpty());
        QCOMPARE(s.ui.busyChanges().mid(before), (QList<bool>{true, false}));
        s.w->connection().raisePersonCount(150000);
        s.tool("DESFILTRAR")->trigger();
        s.tool("FILTRAMARCADOS")->trigger();
        action(s, "mnu_opc_marcar_desmarcar")->trigger();
        QCOMPARE(seen, (QStringList{"Aguarde: voltando a todas as pessoas... (busy)",
                                    "Aguarde: separando as pessoas marcadas... (busy)",
                                    "Aguarde: desmarcando todas as pessoas... (busy)"}));
        QVERIFY(!s.c<QLabel>("picMens")->isVisibleTo(s.w));
        QVERIFY(!s.ui.isBusy());
        // The marked filter ran before the unmarking, so its three marked people (1 to 3) are
        // still the selection.
        QCOMPARE(s.rs()->recordCount(), 3);
    }

    // The test keeps the picker pointer and uses it after the window closes, so it relies on the
    // same picker object being shown each time. builds() stays 1 while the selection is unchanged
    // and becomes 2 after the marked filter replaces it.
    void namePicker() {
        Screen s(five(), links());
        s.key(Qt::Key_D, Qt::ControlModifier);  // everybody by name
        QStringList names;
        selection::frmNomes* picker = nullptr;
        s.ui.expectModal(
            [&](QDialog& d) {
                picker = static_cast<selection::frmNomes*>(&d);
                for (int i = 0; i < picker->model()->rowCount(); ++i)
                    names << picker->model()->line(i);
                // Index 3 by name is DORA, person 5, which is why lblNseq reads 5 afterwards.
                picker->list()->setCurrentIndex(picker->model()->index(3));  // DORA
                child<QPushButton>(d, "cmdEscolher")->click();
                return d.result();
            },
            QStringLiteral("frmNomes"));
        s.key(Qt::Key_F12);
        s.ui.verifyDone();
        QCOMPARE(names, (QStringList{"ANA", "BEATRIZ", "CARLOS", "DORA", "EDU"}));
        QCOMPARE(s.text("lblNseq"), QStringLiteral("5"));
        QCOMPARE(picker->builds(), 1);

        // Again without a new selection: not rebuilt, the same line chosen; F12 closes.
        int row = -1;
        s.ui.expectModal([&](QDialog& d) {
            row = picker->list()->currentIndex().row();
            // F12 inside the picker closes it; the current row 3 kept from the last showing proves
            // the list was not rebuilt.
            QTest::keyClick(&d, Qt::Key_F12);
            return d.result();
        });
        s.click("cmdListar");
        s.ui.verifyDone();
        QCOMPARE(picker->builds(), 1);
        QCOMPARE(row, 3);

        // Unsaved edits are asked about before another person is shown.
        s.set("txtNome", QStringLiteral("DORA ALTERADA"));
        QVERIFY(s.saveEnabled());
        s.ui.expectModal([&](QDialog& d) {
            picker->list()->setCurrentIndex(picker->model()->index(0));
            child<QPushButton>(d, "cmdEscolher")->click();
            return d.result();
        });
        s.ui.expectMessage(QStringLiteral("Deseja salvar"), ui::Answer::No);
        s.key(Qt::Key_F12);
        s.ui.verifyDone();
        QCOMPARE(s.text("lblNseq"), QStringLiteral("2"));
        QCOMPARE(s.stored(5, "nome").toString(), QStringLiteral("DORA"));

        // After a filter the list is the new selection's.
        s.key(Qt::Key_Q, Qt::ControlModifier);  // marked: 1, 2, 3 by name
        names.clear();
        s.ui.expectModal([&](QDialog& d) {
            for (int i = 0; i < picker->model()->rowCount(); ++i) names << picker->model()->line(i);
            child<QPushButton>(d, "cmdEscolher")->click();  // no line chosen: stays
            // Choosing with no line selected must not accept the window; an Accepted result
            // becomes -1 to flag it.
            return d.result() == QDialog::Accepted ? -1 : 0;
        });
        s.key(Qt::Key_F12);
        s.ui.verifyDone();
        QCOMPARE(names, (QStringList{"ANA", "BEATRIZ", "CARLOS"}));
        QCOMPARE(picker->builds(), 2);
    }
};

// Creates the test application and runs every private slot of the class, with each data slot
// feeding its test.
QTEST_MAIN(TstSelectionWindows)
#include "tst_selection_windows.moc"
