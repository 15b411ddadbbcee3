// Not a test: opens the batch window in the real program on a small registry, shows each mode's
// panel after a run and saves a picture of it (run under xvfb-run; pictures go to the folder
// given as the first argument).
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QTest>

#include "shell/testkit/program_fixture.h"

using person_test::Row;

namespace {

// Stops the whole program when a named control is missing, so a renamed widget fails loudly
// instead of producing a blank picture.
template <typename T = QWidget>
T* in(QDialog& d, const char* name) {
    T* found = d.findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("no control %s", name);
    return found;
}

void shot(QDialog& d, const QString& file) {
    // Lets pending layout and paint events run before grabbing, so the picture shows the state
    // after the last click.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    d.grab().save(file);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QList<Row> rows;
    const char* names[] = {"ANA PAULA SOUZA", "BRUNO LIMA",    "CARLA DIAS",    "DANIEL ROCHA",
                           "ELISA MORAES",    "FÁBIO ARAÚJO",  "GABRIELA REIS", "HEITOR NUNES",
                           "ÍRIS CARVALHO",   "JOÃO CONCEIÇÃO"};
    // Numbering people 1 to 10 with i % 7 in the e-mail makes people 1 and 8, 2 and 9, and 3 and
    // 10 share an e-mail.
    for (int i = 0; i < 10; ++i)
        rows << Row(i + 1, QString::fromUtf8(names[i]),
                    QStringLiteral(",email='pessoa%1@provedor.com.br'").arg(i % 7));
    // People 1 and 2 are put in group 1, person 3 in group 2 and person 4 in group 3, and two
    // occurrence types are added.
    person_test::Screen s(
        rows, {QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) values "
                              "(1,1),(2,1),(3,2),(4,3)"),
               QStringLiteral("insert into TIPO_OCORRENCIA (numero_tipo,descricao_tipo,situacao) "
                              "values (1,'VISITA',' '),(2,'TELEFONEMA',' ')")});
    const QString file = s.box.tempFolder + QStringLiteral("/lista.txt");
    // The list file holds two lines, one a bare address and one with a quoted display name.
    Sandbox::writeFile(file, "nova@lista.com\n\"Fulano\" <fulano@lista.com>\n");
    s.ui.expectModal([&](QDialog& d) {
        d.show();
        in<QAbstractButton>(d, "optModo_1")->click();
        in<QAbstractButton>(d, "opt1_1")->click();
        auto* atual = in<QComboBox>(d, "cmbGrupoAtual");
        // Mode 1 moves the current filtering out of group 1 and into group 3 before the first
        // picture.
        atual->setCurrentIndex(atual->findData(1));
        auto* outro = in<QComboBox>(d, "cmbOutroGrupo");
        outro->setCurrentIndex(outro->findData(3));
        in<QAbstractButton>(d, "cmdefetuar")->click();
        shot(d, out + QStringLiteral("/massa_modo1.png"));
        in<QAbstractButton>(d, "opt1_4")->click();
        in<QComboBox>(d, "cmbTipoOcorrencia")->setCurrentIndex(0);
        shot(d, out + QStringLiteral("/massa_modo1_ocorrencia.png"));

        in<QAbstractButton>(d, "optModo_2")->click();
        auto* mostrar = in<QComboBox>(d, "cmbMostrar");
        mostrar->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand to make the
        // panel fill the list with everybody.
        emit mostrar->activated(1);
        auto* people = in<QListView>(d, "lstPessoas");
        people->selectionModel()->select(people->model()->index(1, 0), QItemSelectionModel::Select);
        people->selectionModel()->select(people->model()->index(4, 0), QItemSelectionModel::Select);
        in<QListWidget>(d, "lstGrupos")->item(1)->setSelected(true);
        in<QAbstractButton>(d, "optLivre_1")->click();
        in<QAbstractButton>(d, "cmdefetuar")->click();
        shot(d, out + QStringLiteral("/massa_modo2.png"));

        in<QAbstractButton>(d, "optModo_3")->click();
        in<QAbstractButton>(d, "optImpExc_0")->click();
        in<QLineEdit>(d, "txtArquivo")->setText(file);
        in<QAbstractButton>(d, "optNomes_0")->click();
        in<QCheckBox>(d, "chkDuplicado")->setChecked(true);
        // The import is expected to show a message box, so the expectation is set before the click
        // that triggers it.
        s.ui.expectMessage();
        in<QAbstractButton>(d, "cmdefetuar")->click();
        shot(d, out + QStringLiteral("/massa_modo3.png"));

        in<QAbstractButton>(d, "optModo_5")->click();
        in<QAbstractButton>(d, "optTipoConsist_1")->click();
        in<QAbstractButton>(d, "cmdefetuar")->click();
        shot(d, out + QStringLiteral("/massa_modo5.png"));
        in<QAbstractButton>(d, "optTipoConsist_4")->click();
        auto* campos = in<QComboBox>(d, "cmbcampos");
        campos->setCurrentIndex(campos->findData(QStringLiteral("telefone1")));
        shot(d, out + QStringLiteral("/massa_modo5_campo.png"));
        // Accepted closes the modal dialog that the menu action opened. The texts of the messages
        // shown along the way are then printed on one line, joined by slashes.
        return int(QDialog::Accepted);
    });
    // Triggering this menu action opens the batch window as a modal dialog, which the lambda above
    // drives.
    s.w->findChild<QAction*>(QStringLiteral("mnu_opc_mover"))->trigger();
    std::printf("%s\n", qPrintable(s.ui.messageTexts().join(QStringLiteral(" / "))));
    return 0;
}
