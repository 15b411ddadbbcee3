// The occurrence types editor opened from the main window: new types, renames, the checks,
// disabling and enabling, and the type chooser of the occurrence panel refilled on close.
#include "reference/frm_ocorrencias.h"
#include "reference/tests/editor_driver.h"

using person_test::Row;
using person_test::Screen;
using reference_test::chooser;
using reference_test::Editor;
using reference_test::openEditor;
using ui::Answer;

namespace {
// The menu action that opens the editor and the object name of the window that openEditor waits
// for; every test below uses this pair.
const char* kMenu = "mnu_opc_tipos_ocorrencias";
const char* kWindow = "frmOcorrencias";

QString typeName(Screen& s, int number) {
    auto r = s.db()->openRecordset(
        QStringLiteral("select descricao_tipo from TIPO_OCORRENCIA where numero_tipo=%1")
            .arg(number),
        db::RecordsetType::Snapshot);
    return r->eof() ? QStringLiteral("<none>") : r->value(0).toString();
}
}  // namespace

class TstReferenceTiposOcorrencia : public QObject {
    Q_OBJECT

  private slots:
    // Another desk's occurrence types reach an open editor, the chosen one chosen again.
    void refreshListFollowsTheTable() {
        Screen s(
            {{1, QStringLiteral("ANA")}},
            {QStringLiteral("insert into TIPO_OCORRENCIA (numero_tipo,descricao_tipo,situacao) "
                            "values (1,'Visita',' ')")});
        // The list starts with the one row set up above; the next row is inserted past the editor,
        // and refreshList must pick it up while Visita stays selected.
        openEditor(s, kMenu, kWindow, [&](Editor& e) {
            QCOMPARE(e.lines().size(), 1);
            e.select(e.lines().first());
            s.db()->execute(
                QStringLiteral("insert into TIPO_OCORRENCIA (numero_tipo,descricao_tipo,situacao) "
                               "values (2,'Pagamento',' ')"));
            static_cast<reference::EditorBase&>(e.d).refreshList();
            QCOMPARE(e.lines().size(), 2);
            QVERIFY2(e.lines().join('|').contains(QStringLiteral("Pagamento")),
                     qPrintable(e.lines().join('|')));
            QCOMPARE(e.name(), QStringLiteral("Visita"));
        });
        s.ui.verifyDone();
    }

    void emptyTableAndNewTypes() {
        Screen s({{1, QStringLiteral("ANA")}});
        QString title;
        openEditor(s, kMenu, kWindow, [&](Editor& e) {
            title = e.d.windowTitle();
            QVERIFY(e.lines().isEmpty());
            // With nothing selected the name input is disabled, so the test enables it by hand to
            // reach the save checks: a blank name is refused first, then a real name with no type
            // chosen.
            QVERIFY(!e.c<QLineEdit>("txtgr")->isEnabled());
            e.c<QLineEdit>("txtgr")->setEnabled(true);
            e.type(QStringLiteral("  "));
            s.ui.expectMessage(QStringLiteral("Preencher o nome da ocorrência."));
            e.click("cmdGravar");
            e.type(QStringLiteral("Visita"));
            s.ui.expectMessage(QStringLiteral("Escolher uma ocorrência primeiro."));
            e.click("cmdGravar");
            // Novo with unsaved text asks to save; answering No drops the typed Visita, and Save
            // stays disabled until a name is typed.
            s.ui.expectMessage(QStringLiteral("Deseja salvar as alterações ?"), Answer::No);
            e.click("cmdNovo");
            QVERIFY(!e.saveEnabled());
            e.type(QStringLiteral("Visita"));
            e.click("cmdGravar");
            e.click("cmdNovo");
            // The duplicate check ignores letter case, so VISITA is refused against the saved
            // Visita; the name with an apostrophe is then saved as the second type.
            e.type(QStringLiteral("VISITA"));
            s.ui.expectMessage(QStringLiteral("Tipo já existe."));
            e.click("cmdGravar");
            e.type(QStringLiteral("Ligação d'ela"));
            e.click("cmdGravar");
            // Each line is the state character, a hyphen and the name; a blank state shows as a
            // space.
            QCOMPARE(e.lines(),
                     (QStringList{QStringLiteral(" -Visita"), QStringLiteral(" -Ligação d'ela")}));
        });
        QCOMPARE(title, QStringLiteral("TELMORA - TIPOS DE OCORRÊNCIAS      "));
        QCOMPARE(typeName(s, 1), QStringLiteral("Visita"));
        QCOMPARE(typeName(s, 2), QStringLiteral("Ligação d'ela"));
        // Closing the editor refills the occurrence panel's chooser with both new types, Visita
        // first.
        QCOMPARE(chooser(s, "cmbTipoOcorrencia"),
                 (QStringList{QStringLiteral("Visita"), QStringLiteral("Ligação d'ela")}));
        QVERIFY(s.ui.failures().isEmpty());
    }

    void renameDisableAndEnable() {
        // Pagamento starts with state 'd'; Ligação is inserted without situacao, which leaves its
        // state Null.
        Screen s({{1, QStringLiteral("ANA")}},
                 {QStringLiteral("insert into TIPO_OCORRENCIA values (1,'Visita',' ')"),
                  QStringLiteral("insert into TIPO_OCORRENCIA values (2,'Pagamento','d')"),
                  QStringLiteral("insert into TIPO_OCORRENCIA (numero_tipo,descricao_tipo) "
                                 "values (3,'Ligação')"),
                  QStringLiteral("insert into OCORRENCIAS values (1,1,1,'primeira',#3/1/2024#)")});
        // Before the editor opens, the chooser leaves out the disabled Pagamento and offers
        // Ligação, whose Null state counts as enabled.
        QCOMPARE(chooser(s, "cmbTipoOcorrencia"),
                 (QStringList{QStringLiteral("Visita"), QStringLiteral("Ligação")}));
        openEditor(s, kMenu, kWindow, [&](Editor& e) {
            auto& t = static_cast<reference::frmOcorrencias&>(e.d);
            QCOMPARE(e.lines(),
                     (QStringList{QStringLiteral(" -Visita"), QStringLiteral("d-Pagamento"),
                                  QStringLiteral(" -Ligação")}));
            e.select(QStringLiteral("d-Pagamento"));
            // For a disabled type the Excluir button shows the enable picture.
            QCOMPARE(t.excluirPicture(), QStringLiteral("enable"));
            QCOMPARE(e.name(), QStringLiteral("Pagamento"));
            e.type(QStringLiteral("PAGAMENTO"));  // its own name in other letters
            e.click("cmdGravar");
            QCOMPARE(e.lines().at(1), QStringLiteral("d-PAGAMENTO"));
            e.select(QStringLiteral(" -Ligação"));
            // Renaming Ligação to visita is refused as a duplicate of Visita; the prompt
            // registered next is answered No when Visita is selected with that text still pending,
            // so the rename is dropped.
            e.type(QStringLiteral("visita"));
            s.ui.expectMessage(QStringLiteral("Tipo já existe."));
            e.click("cmdGravar");
            s.ui.expectMessage(QStringLiteral("Deseja salvar as alterações ?"), Answer::No);
            // A type in use is disabled at once, without a message, and enabled again.
            e.select(QStringLiteral(" -Visita"));
            e.click("cmdExcluir");
            QCOMPARE(e.lines().at(0), QStringLiteral("d-Visita"));
            QCOMPARE(t.excluirPicture(), QStringLiteral("enable"));
            // The third click below disables Visita once more, which is why the final chooser
            // holds only Ligação.
            e.click("cmdExcluir");
            QCOMPARE(e.lines().at(0), QStringLiteral(" -Visita"));
            e.click("cmdExcluir");
        });
        QCOMPARE(typeName(s, 2), QStringLiteral("PAGAMENTO"));
        // Nothing was deleted: all three types remain and the occurrence still has its row.
        QCOMPARE(s.count(QStringLiteral("select count(*) from TIPO_OCORRENCIA")), 3);
        QCOMPARE(s.count(QStringLiteral("select tipo_ocorrencia from OCORRENCIAS")), 1);
        // Only enabled types are offered for new occurrences (a Null state is enabled).
        QCOMPARE(chooser(s, "cmbTipoOcorrencia"), QStringList{QStringLiteral("Ligação")});
        QVERIFY(s.ui.failures().isEmpty());
    }
};

QTEST_MAIN(TstReferenceTiposOcorrencia)
#include "tst_reference_tipos_ocorrencia.moc"
