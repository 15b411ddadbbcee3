// Pictures of the output windows and of a page of labels, for people to look at:
//   output_shots FOLDER
// writes FOLDER/frmListagens.png, FOLDER/frmMassa_etiquetas.png, FOLDER/etiquetas.pdf and
// FOLDER/fichas.pdf (render pages with pdftoppm), and the page FOLDER/relatorio.htm.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "middle/print/printer.h"
#include "middle/ui/qt_ui.h"
#include "output/frm_etiquetas.h"
#include "output/frm_listagens.h"
#include "output/labels.h"
#include "output/tests/fixture.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // With no argument the files go to the current folder. mkpath also creates any missing parent
    // folders.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    output_test::Registry r;
    r.standard();
    const char* cities[] = {"RECIFE", "OLINDA", "CARUARU", "SALVADOR", "NATAL"};
    // This adds people 4 to 45, 42 in all. The city cycles with i % 5, so 4 gives NATAL and 5
    // gives RECIFE. The CEP is padded to three digits, so 7 gives 50000-007.
    for (int i = 4; i <= 45; ++i)
        r.person(i, QStringLiteral("PESSOA DE EXEMPLO %1").arg(i),
                 QStringLiteral(",logradouro='RUA',rua='DAS FLORES',numero_casa='%1',cidade='%2',"
                                "estado='PE',bairro='CENTRO',cep='50000-%3',pais='Brasil'")
                     .arg(i)
                     .arg(QString::fromLatin1(cities[i % 5]))
                     .arg(i, 3, 10, QLatin1Char('0')));
    auto selection = r.selection();
    ui::QtUi ui;
    print::Printer printer;
    const theme::Cores cores;

    // This is aggregate initialization by position, so the values must follow the order in which
    // ListingsContext declares its members.
    output::ListingsContext lc{ui,
                               *r.db,
                               *selection,
                               printer,
                               frame::Catalogo_Campos(r.db.get()),
                               QStringLiteral("maria"),
                               r.temp,
                               r.images,
                               {},
                               db::groupChoices(*r.db),
                               db::occurrenceTypeChoices(*r.db),
                               QString(),
                               cores};
    for (int i = 1; i <= 12; ++i) lc.freeFieldLabels << QStringLiteral("Campo%1").arg(i);
    {
        output::frmListagens w(lc);
        w.show();
        w.findChild<QRadioButton*>(QStringLiteral("opt1_1"))->click();
        auto* list = w.findChild<QListWidget*>(QStringLiteral("lstCampos"));
        for (const char* label : {"nome", "cidade", "GRUPOS", "Ocorrências"})
            list->findItems(QString::fromUtf8(label), Qt::MatchExactly)
                .first()
                ->setCheckState(Qt::Checked);
        list->setCurrentRow(1);
        w.resize(760, 560);
        // Pending layout and paint events are run here so that grab() captures the resized window
        // with the checked fields showing.
        app.processEvents();
        w.grab().save(folder + QStringLiteral("/frmListagens.png"));
    }
    {
        output::LabelsContext c{ui, *selection, printer, cores};
        output::frmMassaEtiquetas w(c);
        w.show();
        w.resize(520, 470);
        app.processEvents();
        w.grab().save(folder + QStringLiteral("/frmMassa_etiquetas.png"));
    }
    // The labels go to a Letter page, while the sheets below switch the same printer to A4.
    printer.usePdfFile(folder + QStringLiteral("/etiquetas.pdf"));
    printer.setPageSize(QPageSize(QPageSize::Letter));
    output::printLabels(*selection, output::LabelSheet{}, printer);

    output::ListingOptions o;
    o.layout = output::Layout::FullSheet;
    o.target = output::Target::Printer;
    o.userName = QStringLiteral("maria");
    o.today = QDate(2024, 3, 15);
    o.freeFieldLabels = lc.freeFieldLabels;
    o.groups = lc.groups;
    o.occurrenceTypes = lc.occurrenceTypes;
    printer.usePdfFile(folder + QStringLiteral("/fichas.pdf"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    output::runListing(*r.db, *selection, o, &printer);
    // The same options are reused with the Columns layout and still the Printer target. Only the
    // fields change, and the output goes to colunas.pdf.
    o.layout = output::Layout::Columns;
    o.fields = {{"numero", "n.cadast.", 15},
                {"nome", "nome", 60},
                {"cidade", "cidade", 60},
                {"GRUPOS", "GRUPOS", 25}};
    printer.usePdfFile(folder + QStringLiteral("/colunas.pdf"));
    output::runListing(*r.db, *selection, o, &printer);
    // The page, for a browser: FOLDER/relatorio.htm.
    o.target = output::Target::Html;
    o.tempFolder = folder + QLatin1Char('/');
    o.fields << output::ListField{"OCORR", "Ocorrências", 25};
    output::runListing(*r.db, *selection, o, nullptr);
    return 0;
}
