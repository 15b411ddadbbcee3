/*
 * Builds the settings dialog from four page widgets, switches between them with four checkable
 * buttons, and saves when Voltar is pressed. The constructor creates every page, runs build on
 * each, and then calls load to fill them from the settings, the main window and the open database.
 * save checks the password and the database row before anything is written. It then writes the
 * database row, the per-user settings and the default database file, and finishes with applySaved,
 * which pushes the new values into the main window.
 */
#include "shell/frm_parametros.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "db/address.h"
#include "db/connection.h"
#include "ground/settings/settings.h"
#include "middle/frame/frame.h"
#include "middle/theme/theme.h"
#include "middle/ui/ui.h"
#include "people/person_screen.h"
#include "shell/frm_entrada.h"
#include "shell/frm_parametros_pages.h"
#include "shell/parametros.h"

namespace shell {

// The dialog is parented to the main window, whose context, connection and widgets every page
// reads through main_.
frmParametros::frmParametros(frmEntrada& main) : QDialog(&main), main_(main) {
    setObjectName(QStringLiteral("frmParametros"));
    setWindowTitle(frame::kProductName + QStringLiteral(" - CONFIGURAÇÕES"));
    auto* banner = new QLabel(frame::kProductName + QStringLiteral(" - CONFIGURAÇÕES"), this);
    banner->setObjectName(QStringLiteral("lblFormCaption"));
    banner->setStyleSheet(
        QStringLiteral("color: white; background: #20009F; padding: 6px; "
                       "font-weight: bold"));
    auto* tabs = new QHBoxLayout;
    static const char* const tabCaptions[4] = {"Campos", "Pastas", "Fotos", "Gerais"};
    static const char* const tabHints[4] = {"Opções de Campos", "Opções de Pastas",
                                            "Opções de Fotos", "Opções Gerais"};
    auto* pages = new QWidget(this);
    auto* pagesLayout = new QVBoxLayout(pages);
    pagesLayout->setContentsMargins(0, 0, 0, 0);
    // The pages are kept here by their common base so that build runs on each of them only after
    // the loop has created all four.
    std::array<ParametrosPage*, 4> all{};
    for (int i = 0; i < 4; ++i) {
        cmdAba_[i] = page::button(this, "cmdAba", QString::fromUtf8(tabCaptions[i]));
        cmdAba_[i]->setObjectName(QStringLiteral("cmdAba_%1").arg(i));
        cmdAba_[i]->setToolTip(QString::fromUtf8(tabHints[i]));
        cmdAba_[i]->setCheckable(true);
        tabs->addWidget(cmdAba_[i]);
        connect(cmdAba_[i], &QPushButton::clicked, this, [this, i] { cmdAba(i); });
        // Index i ties each button to one page: 0 fields, 1 folders, 2 photos, 3 general. cmdAba
        // and save rely on that order, since save jumps to 3 for a refused password and to 0 for a
        // refused database row.
        switch (i) {
            case 0:
                all[i] = fields_ = new FieldsPage(main_, pages);
                break;
            case 1:
                all[i] = folders_ = new FoldersPage(main_, pages);
                break;
            case 2:
                all[i] = photos_ = new PhotosPage(main_, pages);
                break;
            default:
                all[i] = general_ = new GeneralPage(main_, pages);
                break;
        }
        fraTab_[i] = all[i];
        fraTab_[i]->setObjectName(QStringLiteral("fraTab_%1").arg(i));
        pagesLayout->addWidget(fraTab_[i]);
    }
    tabs->addStretch();
    for (ParametrosPage* p : all) p->build();

    auto* voltar = page::button(this, "cmdVoltar", QStringLiteral("Voltar"));
    voltar->setToolTip(QStringLiteral("Voltar para tela principal"));
    auto* ajuda = page::button(this, "cmdAjuda", QStringLiteral("Ajuda"));
    ajuda->setToolTip(QStringLiteral("AJUDA desta tela"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ajuda);
    bottom->addStretch();
    bottom->addWidget(voltar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addLayout(tabs);
    layout->addWidget(pages, 1);
    layout->addLayout(bottom);
    connect(voltar, &QPushButton::clicked, this, &frmParametros::cmdVoltar);

    load();
}

// Shows only the page at index page and checks only its button; a value outside 0 to 3 hides every
// page and unchecks every button.
void frmParametros::cmdAba(int page) {
    for (int i = 0; i < 4; ++i) {
        fraTab_[i]->setVisible(i == page);
        cmdAba_[i]->setChecked(i == page);
    }
}

void frmParametros::load() {
    const settings::Settings& s = main_.context().settings;
    fields_->load();
    folders_->load();
    photos_->load();
    general_->load();
    // Recolours the dialog with the stored background and text colours, passing the label
    // FieldsPage created as its sample.
    theme::Aplica_Cores(this, fields_->sample(), theme::Cores::of(s.cor_fundo, s.cor_frente));
    // The samples keep a text that reads on their own colour.
    general_->showColours();
    // This overrides any visibility set while loading, so the dialog always opens on the fields
    // page.
    cmdAba(0);
}

bool frmParametros::save() {
    ui::Ui& ui = main_.context().ui;
    settings::Settings& s = main_.context().settings;
    db::Connection& c = main_.connection();
    // Everything is checked first: a refused value leaves every setting as it was.
    if (const QString refused = general_->refusedPassword(); !refused.isEmpty()) {
        cmdAba(3);
        ui.inform(refused);
        general_->focusPassword();
        return false;
    }
    // With no open database the PARAMETROS row is neither checked nor written, and only the
    // per-user settings and files are saved.
    if (c.isOpen()) {
        ParametrosRow row = fields_->row();
        // The default occurrence type is chosen on the general page but stored in the same
        // database row as the field titles.
        row.tipoOcorrencia = general_->tipoOcorrencia();
        const QString refused = checkParametros(*c.database(), row);
        if (!refused.isEmpty()) {
            cmdAba(0);
            ui.inform(refused);
            return false;
        }
        // The database row is written before any setting, so a failed write returns with the
        // settings and files untouched and the dialog still open.
        try {
            saveParametros(*c.database(), row);
        } catch (const db::Error& e) {
            ui.inform(
                QStringLiteral("Não foi possível gravar as configurações do banco de dados. ") +
                e.description());
            return false;
        }
    }

    folders_->save(s);
    photos_->save(s);
    general_->save(s);
    s.arquivo_logo = fields_->logo();
    s.saveSettingsWindow();
    // A server's password never goes to "Db.txt": it is asked for (or taken from the keyring).
    settings::writeDbTxt(main_.context().folders.dataFolder,
                         db::shownLocation(folders_->defaultDatabase()));
    applySaved();
    return true;
}

void frmParametros::applySaved() {
    const settings::Settings& s = main_.context().settings;
    db::Connection& c = main_.connection();
    theme::Aplica_Cores_Principal(main_.themeParts(), theme::Cores::of(s.cor_fundo, s.cor_frente));
    if (QWidget* panel = main_.frameWidgets().fraOcorrencias) {
        // Value 1 shows the occurrences panel and 2 hides it; 3 or any other value leaves the
        // panel as it is.
        if (s.mostra_ocorrencias2 == 1) panel->show();
        if (s.mostra_ocorrencias2 == 2) panel->hide();
    }
    if (c.isOpen()) {
        // The parameters are read back from the database, so the main screen shows what was
        // actually stored rather than what was typed.
        const db::DbParameters p = db::loadParameters(*c.database());
        main_.screen().applyParameters(p);
        // The free field labels are replaced only when the database has a parameters row;
        // otherwise the old labels stay.
        if (p.hasRow) main_.freeFieldLabels() = p.labels;
    }
    main_.Modo_Leitura(s.readonly);
    main_.update();
}

void frmParametros::cmdVoltar() {
    // The dialog closes only when save succeeds; a refusal leaves it open on the page with the
    // problem.
    if (save()) accept();
}

}  // namespace shell
