// The main window's entries that open the output windows: the listings (menu "&Listagens" and
// the toolbar key "LISTAGEM") and the label mode of the batch window ("Etiquetas Mala Direta").
// The program keeps one printer: the one chosen in a dialog stays chosen until the program
// ends, without touching the desktop's default.
#include <QFileInfo>
#include <QLabel>
#include <QObject>

#include "db/connection.h"
#include "middle/print/printer.h"
#include "middle/theme/theme.h"
#include "middle/ui/ui.h"
#include "output/frm_etiquetas.h"
#include "output/frm_listagens.h"
#include "people/person_screen.h"
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

namespace {

// The program's printer, living as long as the main window.
class PrinterHolder : public QObject {
  public:
    explicit PrinterHolder(QObject* parent) : QObject(parent) {
        setObjectName(QStringLiteral("programPrinter"));
    }
    print::Printer printer;
};

theme::Cores colours(frmEntrada& w) {
    return theme::Cores::of(w.context().settings.cor_fundo, w.context().settings.cor_frente);
}

bool selectionReady(frmEntrada& w) {
    return w.connection().isOpen() && w.connection().database() && w.selection().recordset();
}

void openListings(frmEntrada& w, print::Printer& printer) {
    if (!selectionReady(w) || !w.Verifica_Alteracoes()) return;
    db::Database& database = *w.connection().database();
    QStringList freeLabels;
    for (int i = 1; i <= 12; ++i) {
        freeLabels << w.screen().widgets().lblCampo[size_t(i - 1)]->text();
    }
    const QString logo = w.context().settings.arquivo_logo;
    output::ListingsContext c{
        w.context().ui,
        database,
        *w.selection().recordset(),
        printer,
        w.catalogue ? w.catalogue() : frame::Catalogo_Campos(&database),
        w.context().userName,
        w.context().folders.tempFolder,
        frame::Pasta_Imagens(w.connection().path(), w.context().folders.dataFolder),
        freeLabels,
        db::groupChoices(database),
        db::occurrenceTypeChoices(database),
        !logo.isEmpty() && QFileInfo::exists(logo) ? logo : QString(),
        colours(w),
    };
    output::frmListagens dialog(c, &w);
    w.context().ui.runModal(dialog);
}

void openLabels(frmEntrada& w, print::Printer& printer) {
    if (!selectionReady(w) || !w.Verifica_Alteracoes()) return;
    output::LabelsContext c{w.context().ui, *w.selection().recordset(), printer, colours(w)};
    output::frmMassaEtiquetas dialog(c, &w);
    w.context().ui.runModal(dialog);
}

}  // namespace

void wireOutput(frmEntrada& w) {
    auto* holder = new PrinterHolder(&w);
    auto listings = [&w, holder] { openListings(w, holder->printer); };
    w.onCommand(QStringLiteral("mnu_listagem"), listings);
    w.onCommand(QStringLiteral("LISTAGEM"), listings);
    w.onCommand(QStringLiteral("mnu_opc_EtiqMala"),
                [&w, holder] { openLabels(w, holder->printer); });
}

}  // namespace shell
