/*
 * Builds and runs the four pages of the settings dialog: field titles and defaults, folders,
 * photos, and general options. Each page follows the same cycle. build creates its widgets and
 * connections once, load fills them from the settings, the main window and the open database, and
 * save or a getter hands the values back to frmParametros, which decides when they are stored.
 * Helpers in page create named buttons, line edits and check boxes, and two local functions
 * convert between QColor and the colour integers kept in the settings. Some controls act at once
 * without waiting for save: the user name, the main window's logo, the camera switch, and several
 * boxes that write to the settings when clicked.
 */
#include "shell/frm_parametros_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "db/address.h"
#include "db/connection.h"
#include "ground/settings/settings.h"
#include "history/journal_keeper.h"
#include "middle/frame/frame.h"
#include "middle/theme/theme.h"
#include "middle/ui/ui.h"
#include "people/photos_panel.h"
#include "shell/frm_entrada.h"
#include "startup/password.h"

namespace shell {

namespace {

// Settings keep colours with red in the low byte and blue in bits 16 to 23. For example, 0x0000FF
// becomes pure red and 0xFF0000 becomes pure blue.
QColor toColor(quint32 bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
// Inverse of toColor. Alpha is dropped, so toBgr(toColor(x)) gives back x for any x below
// 0x1000000.
quint32 toBgr(const QColor& c) {
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}
// Returns a null pixmap when the file cannot be read as an image, which callers treat as an
// invalid file. Otherwise the image is scaled to fit box without changing its proportions.
QPixmap fitted(const QString& file, QSize box) {
    QPixmap pix(file);
    if (pix.isNull()) return pix;
    return pix.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

namespace page {

// Every widget these helpers make gets its object name from name. Callers that make several
// widgets from one name rename each copy with an index so the names stay distinct.
QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLineEdit* input(QWidget* parent, const char* name, QLabel* caption) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // The buddy lets the label's mnemonic move focus to the line edit.
    if (caption) caption->setBuddy(e);
    return e;
}

QCheckBox* check(QWidget* parent, const char* name, const QString& caption) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

}  // namespace page

using page::button;
using page::check;
using page::input;

// ---- Campos -----------------------------------------------------------------------------------

void FieldsPage::build() {
    auto* v = new QVBoxLayout(this);
    auto* campos = new QGroupBox(
        QStringLiteral("Títulos que devem aparecer para os 12 campos genéricos"), this);
    fraCampos_ = campos;
    auto* g = new QGridLayout(campos);
    // The twelve title boxes sit in two columns of six. Field i goes to row i % 6, with its label
    // in grid column (i / 6) * 2 and its input in the next column. So field 8 (i = 7) lands in row
    // 1, label in column 2 and input in column 3.
    for (int i = 0; i < 12; ++i) {
        auto* l = new QLabel(QStringLiteral("Campo%1:").arg(i + 1), campos);
        txtNomeCampo1_[i] = input(campos, "txtNomeCampo1", l);
        txtNomeCampo1_[i]->setObjectName(QStringLiteral("txtNomeCampo1_%1").arg(i));
        g->addWidget(l, i % 6, (i / 6) * 2);
        g->addWidget(txtNomeCampo1_[i], i % 6, (i / 6) * 2 + 1);
    }
    v->addWidget(campos);
    buildDefaults(v);
    buildUserAndLogo(v);
    v->addStretch();
}

void FieldsPage::buildDefaults(QVBoxLayout* v) {
    auto* defaults =
        new QGroupBox(QStringLiteral("Conteudo automático dos campos quando for inclusão"), this);
    fraDefaults_ = defaults;
    auto* d = new QGridLayout(defaults);
    auto* lc = new QLabel(QStringLiteral("Cidade:"), defaults);
    auto* le = new QLabel(QStringLiteral("Estado:"), defaults);
    auto* lp = new QLabel(QStringLiteral("País:"), defaults);
    auto* lg = new QLabel(QStringLiteral("Grupo:"), defaults);
    txtCidade_ = input(defaults, "txtCidade", lc);
    txtEstado_ = input(defaults, "txtEstado", le);
    txtPais_ = input(defaults, "txtPais", lp);
    cmbGrupos_ = new QComboBox(defaults);
    cmbGrupos_->setObjectName(QStringLiteral("cmbGrupos"));
    lg->setBuddy(cmbGrupos_);
    d->addWidget(lc, 0, 0);
    d->addWidget(txtCidade_, 0, 1);
    d->addWidget(le, 0, 2);
    d->addWidget(txtEstado_, 0, 3);
    d->addWidget(lp, 1, 0);
    d->addWidget(txtPais_, 1, 1);
    d->addWidget(lg, 1, 2);
    d->addWidget(cmbGrupos_, 1, 3);
    v->addWidget(defaults);
    // textEdited fires only for typing, not for setText, so upper-casing here does not trigger
    // itself again. The cursor is put back because setText moves it to the end.
    connect(txtEstado_, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = txtEstado_->cursorPosition();
        txtEstado_->setText(t.toUpper());
        txtEstado_->setCursorPosition(pos);
    });
}

void FieldsPage::buildUserAndLogo(QVBoxLayout* v) {
    auto* row = new QHBoxLayout;
    auto* lu = new QLabel(QStringLiteral("Nome Usuário"), this);
    // The user name label also serves as the colour sample that frmParametros passes to the theme.
    sample_ = lu;
    txtEmpresa_ = input(this, "txtEmpresa", lu);
    // The name can be changed only through the Informar nome button.
    txtEmpresa_->setReadOnly(true);
    auto* informar = button(this, "cmdInformarNome", QStringLiteral("Informar nome"));
    row->addWidget(lu);
    row->addWidget(txtEmpresa_);
    row->addWidget(informar);
    v->addLayout(row);
    auto* logoRow = new QHBoxLayout;
    auto* ll = new QLabel(QStringLiteral("Logotipo"), this);
    picPLogo_ = new QLabel(this);
    picPLogo_->setObjectName(QStringLiteral("picPLogo"));
    picPLogo_->setFixedSize(137, 48);
    picPLogo_->setFrameShape(QFrame::Box);
    picPLogo_->setAlignment(Qt::AlignCenter);
    picPLogo_->setAccessibleName(QStringLiteral("Logotipo"));
    auto* procurar = button(this, "cmdLogo", QStringLiteral("Procurar"));
    auto* excluir = button(this, "cmdLogoExcluir", QStringLiteral("Excluir"));
    logoRow->addWidget(ll);
    logoRow->addWidget(picPLogo_);
    logoRow->addWidget(procurar);
    logoRow->addWidget(excluir);
    logoRow->addStretch();
    v->addLayout(logoRow);

    // The name takes effect at once: it goes into the context and is written to the user name file
    // in the data folder, apart from the dialog's save. A cancelled or empty answer changes
    // nothing.
    connect(informar, &QPushButton::clicked, this, [this] {
        ui::Ui& ui = main_.context().ui;
        const auto name =
            ui.input(QStringLiteral("Informe o nome de usuário."), frame::kProductName);
        if (!name || name->isEmpty()) return;
        main_.context().userName = *name;
        settings::writeNomeUsu(main_.context().folders.dataFolder, *name);
        txtEmpresa_->setText(*name);
    });
    connect(procurar, &QPushButton::clicked, this, [this] {
        ui::Ui& ui = main_.context().ui;
        const QString file = ui.openFileName(
            {QString(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
             QString(), QStringLiteral("Imagens (*.jpg,*.bmp,*.gif)|*.jpg;*.bmp;*.gif|Todos|*.*"),
             QStringLiteral("jpg")});
        if (file.isEmpty()) return;
        // The file is loaded twice, once fitted to the 137 by 48 preview and once to the main
        // window's logo, so each picture keeps its proportions in its own box.
        const QPixmap pix = fitted(file, picPLogo_->size());
        if (pix.isNull()) {
            ui.inform(QStringLiteral("Imagem inválida"));
            return;
        }
        picPLogo_->setPixmap(pix);
        // The main window's logo changes at once, but the file name reaches the settings only when
        // the dialog saves, through logo_.
        if (QLabel* logo = main_.frameWidgets().picLogo)
            logo->setPixmap(fitted(file, logo->size()));
        logo_ = file;
    });
    // Clearing empties the preview, the main window's logo and logo_, so a later save stores an
    // empty logo file name.
    connect(excluir, &QPushButton::clicked, this, [this] {
        picPLogo_->clear();
        if (QLabel* logo = main_.frameWidgets().picLogo) logo->clear();
        logo_.clear();
    });
}

void FieldsPage::load() {
    const settings::Settings& s = main_.context().settings;
    db::Connection& c = main_.connection();
    const bool open = c.isOpen();
    // Surrounding spaces and one trailing colon are dropped from each stored label, so " Telefone:
    // " is shown as "Telefone".
    const QStringList labels = main_.freeFieldLabels();
    for (int i = 0; i < 12; ++i) {
        QString name = labels.value(i).trimmed();
        if (name.endsWith(QLatin1Char(':'))) name.chop(1);
        txtNomeCampo1_[i]->setText(name);
    }
    const db::DbParameters& p = main_.parameters();
    txtCidade_->setText(p.cidade);
    txtEstado_->setText(p.estado);
    txtPais_->setText(p.pais);
    cmbGrupos_->clear();
    // With an open database the list starts with an empty entry of data 0, meaning no group,
    // followed by every group. When the stored group is missing, findData gives -1 and qMax
    // selects the empty entry.
    if (open) {
        cmbGrupos_->addItem(QString(), 0);
        for (const db::ChooserItem& g : everyGroupByName(*c.database()))
            cmbGrupos_->addItem(g.text, g.data);
        cmbGrupos_->setCurrentIndex(qMax(0, cmbGrupos_->findData(p.grupo)));
    }
    // Field titles and default values belong to the database row, so both boxes are hidden when no
    // database is open.
    fraCampos_->setVisible(open);
    fraDefaults_->setVisible(open);

    logo_ = s.arquivo_logo;
    if (!logo_.isEmpty()) picPLogo_->setPixmap(fitted(logo_, picPLogo_->size()));
    txtEmpresa_->setText(main_.context().userName);
}

ParametrosRow FieldsPage::row() const {
    ParametrosRow row;
    // campos gets the twelve titles in field order, as typed; the colon removed by load is not
    // added back.
    for (QLineEdit* e : txtNomeCampo1_) row.campos << e->text();
    row.cidade = txtCidade_->text();
    row.estado = txtEstado_->text();
    row.pais = txtPais_->text();
    // The empty first entry, or a list left empty with no database, gives group 0.
    row.grupo = cmbGrupos_->currentIndex() > 0 ? cmbGrupos_->currentData().toInt() : 0;
    return row;
}

// ---- Pastas -----------------------------------------------------------------------------------

void FoldersPage::build() {
    auto* g = new QGridLayout(this);
    int r = 0;
    auto* lb = new QLabel(QStringLiteral("Banco de Dados Padrão (usado quando o programa "
                                         "inicia-pode ser alterado aqui)"),
                          this);
    txtBancoPadrao_ = input(this, "txtBancoPadrao", lb);
    auto* procurarBanco = button(this, "cmdProcurarBanco", QStringLiteral("Procurar"));
    auto* abrirPasta = button(this, "cmdAbrirPasta", QStringLiteral("Abrir a pasta"));
    // Rows are counted with r, and each r++ closes a row. The caption spans all three columns
    // above its edit box and buttons.
    g->addWidget(lb, r++, 0, 1, 3);
    g->addWidget(txtBancoPadrao_, r, 0);
    g->addWidget(procurarBanco, r, 1);
    g->addWidget(abrirPasta, r++, 2);
    lblPastaFotos1_ = new QLabel(this);
    lblPastaFotos1_->setObjectName(QStringLiteral("lblPastaFotos1"));
    g->addWidget(new QLabel(QStringLiteral("Pasta para fotos:"), this), r, 0);
    g->addWidget(lblPastaFotos1_, r++, 1, 1, 2);

    // This block shows the database in use and its photo folder; load makes it visible only when
    // an open database differs from the default one.
    rowEmUso_ = new QWidget(this);
    auto* emUso = new QGridLayout(rowEmUso_);
    emUso->setContentsMargins(0, 0, 0, 0);
    auto* lu = new QLabel(QStringLiteral("Banco de Dados em uso no momento"), rowEmUso_);
    txtEmUso_ = input(rowEmUso_, "txtEmUso", lu);
    txtEmUso_->setReadOnly(true);
    cmdAbrirPasta2_ = button(rowEmUso_, "cmdAbrirPasta2", QStringLiteral("Abrir a pasta"));
    lblPastaFotos2_ = new QLabel(rowEmUso_);
    lblPastaFotos2_->setObjectName(QStringLiteral("lblPastaFotos2"));
    emUso->addWidget(lu, 0, 0, 1, 2);
    emUso->addWidget(txtEmUso_, 1, 0);
    emUso->addWidget(cmdAbrirPasta2_, 1, 1);
    emUso->addWidget(new QLabel(QStringLiteral("Pasta para fotos:"), rowEmUso_), 2, 0);
    emUso->addWidget(lblPastaFotos2_, 3, 0, 1, 2);
    g->addWidget(rowEmUso_, r++, 0, 1, 3);

    auto* lf =
        new QLabel(QStringLiteral("Pasta para buscar Fotos (na hora de incluir foto)"), this);
    txtPasta1_ = input(this, "txtPasta1", lf);
    auto* procurar1 = button(this, "cmdProcurar1", QStringLiteral("Procurar"));
    chkLembrar1_ = check(this, "chkLembrar1", QStringLiteral("Lembrar a última utilizada"));
    g->addWidget(lf, r++, 0, 1, 3);
    g->addWidget(txtPasta1_, r, 0);
    g->addWidget(procurar1, r, 1);
    g->addWidget(chkLembrar1_, r++, 2);
    auto* lk = new QLabel(QStringLiteral("Pasta para backup (opção do menu Salvar Como)"), this);
    txtPastaBackup_ = input(this, "txtPastaBackup", lk);
    auto* procurarBackup = button(this, "cmdProcurarPastaBackup", QStringLiteral("Procurar"));
    chkLembrarPastaBackup_ =
        check(this, "chkLembrarPastaBackup", QStringLiteral("Lembrar a última utilizada"));
    g->addWidget(lk, r++, 0, 1, 3);
    g->addWidget(txtPastaBackup_, r, 0);
    g->addWidget(procurarBackup, r, 1);
    g->addWidget(chkLembrarPastaBackup_, r++, 2);
    chkSomenteLeitura_ = check(this, "chkSomenteLeitura", QStringLiteral("Somente leitura"));
    chkSomenteLeitura_->setToolTip(
        QStringLiteral("Se marcado não permite alterar dados neste micro"));
    auto* penDrive = button(this, "cmdPenDrive", QStringLiteral("Pen Drive"));
    g->addWidget(chkSomenteLeitura_, r, 0);
    g->addWidget(penDrive, r++, 1);
    g->setRowStretch(r, 1);
    connectButtons(procurarBanco, abrirPasta, procurar1, procurarBackup, penDrive);
}

void FoldersPage::connectButtons(QPushButton* procurarBanco, QPushButton* abrirPasta,
                                 QPushButton* procurar1, QPushButton* procurarBackup,
                                 QPushButton* penDrive) {
    ui::Ui& ui = main_.context().ui;
    const QString dataFolder = main_.context().folders.dataFolder;
    // The chosen file only goes into the box here; it reaches the default database file when the
    // dialog saves.
    connect(procurarBanco, &QPushButton::clicked, this, [this, &ui, dataFolder] {
        const QString f = ui.openFileName({QString(), dataFolder, QString(),
                                           QStringLiteral("*.dbk|*.dbk"), QStringLiteral("dbk")});
        if (!f.isEmpty()) txtBancoPadrao_->setText(f);
    });
    // The folder of a database file; for a database on a server, the one folder it has on this
    // computer: where its photos are kept.
    auto folderOfDatabase = [dataFolder](const QString& database) {
        return db::isServerAddress(database) ? frame::Pasta_Imagens(database, dataFolder)
                                             : frame::Pasta_De(database);
    };
    // Opens the folder of whatever is in the default database box at the moment of the click.
    connect(abrirPasta, &QPushButton::clicked, this, [this, &ui, folderOfDatabase] {
        ui.openUrl(QUrl::fromLocalFile(folderOfDatabase(txtBancoPadrao_->text())));
    });
    // Uses the connection's path at the moment of the click, not the one seen when the page was
    // loaded.
    connect(cmdAbrirPasta2_, &QPushButton::clicked, this, [this, &ui, folderOfDatabase] {
        ui.openUrl(QUrl::fromLocalFile(folderOfDatabase(main_.connection().path())));
    });
    // A folder is picked by picking any file inside it: the box receives that file's folder. A
    // cancelled dialog leaves the box unchanged.
    auto folderOf = [&ui, dataFolder](QLineEdit* box, const QString& filter) {
        const QString f = ui.openFileName({QString(), dataFolder, QString(), filter, QString()});
        if (!f.isEmpty()) box->setText(frame::Pasta_De(f));
    };
    connect(procurar1, &QPushButton::clicked, this,
            [this, folderOf] { folderOf(txtPasta1_, QStringLiteral("*.*|*.*")); });
    connect(procurarBackup, &QPushButton::clicked, this,
            [this, folderOf] { folderOf(txtPastaBackup_, QStringLiteral("*.*|*.*")); });
    // While a Lembrar box is checked, its folder box and Procurar button are disabled. These are
    // toggled connections made before load, so the setChecked calls in load apply that state as
    // well.
    auto remember = [](QCheckBox* box, QLineEdit* folder, QPushButton* browse) {
        connect(box, &QCheckBox::toggled, folder, [folder, browse](bool on) {
            folder->setEnabled(!on);
            browse->setEnabled(!on);
        });
    };
    remember(chkLembrar1_, txtPasta1_, procurar1);
    remember(chkLembrarPastaBackup_, txtPastaBackup_, procurarBackup);
    // This choice goes into the settings as soon as it changes, and save writes it again from the
    // box.
    connect(chkLembrarPastaBackup_, &QCheckBox::toggled, this,
            [this](bool on) { main_.context().settings.pasta_backup_lembrar = on; });
    connect(penDrive, &QPushButton::clicked, this, [&ui] {
        ui.inform(QStringLiteral("Para rodar o programa a partir do Pendrive,") + QChar(13) +
                  QStringLiteral("crie um arquivo com o nome use_current_folder.txt na pasta "
                                 "do programa.") +
                  QChar(13) + QStringLiteral("Veja mais informações no Ajuda no site."));
    });
    // A checked read-only box is painted red, and unchecking removes the colour. The toggled
    // signal raised by load paints it for a stored true.
    connect(chkSomenteLeitura_, &QCheckBox::toggled, this, [this](bool on) {
        chkSomenteLeitura_->setStyleSheet(on ? QStringLiteral("background: #FF0000") : QString());
    });
}

void FoldersPage::load() {
    const settings::Settings& s = main_.context().settings;
    db::Connection& c = main_.connection();
    const bool open = c.isOpen();
    const QString dataFolder = main_.context().folders.dataFolder;
    const settings::LineResult dbTxt = settings::readDbTxt(dataFolder);
    // When the default database file cannot be read, the box is left empty.
    const QString padrao = dbTxt.ok() ? dbTxt.line : QString();
    txtBancoPadrao_->setText(padrao);
    txtBancoPadrao_->setToolTip(padrao);
    txtPasta1_->setText(s.pasta_busca_fotos);
    txtPastaBackup_->setText(s.pasta_backup);
    chkLembrar1_->setChecked(s.pasta_busca_fotos_lembrar);
    chkLembrarPastaBackup_->setChecked(s.pasta_backup_lembrar);

    const QString current = open ? c.path() : QString();
    // The comparison ignores case, so "C:/Dados/a.dbk" and "c:/dados/A.dbk" count as the same
    // database and the in-use block stays hidden.
    const bool same = padrao.compare(current, Qt::CaseInsensitive) == 0;
    rowEmUso_->setVisible(!same && open);
    // When the open database is the default one, its photo folder is shown in the first row.
    // Otherwise the first row shows the default database's photo folder and the second block shows
    // the one in use.
    if (open && same) {
        lblPastaFotos1_->setText(frame::Pasta_Imagens(current, dataFolder));
    } else {
        txtEmUso_->setText(current);
        if (open) lblPastaFotos2_->setText(frame::Pasta_Imagens(current, dataFolder));
        // For a database file the photo folder is shown as its folder, then /imagens/, then
        // Nome_Base of the file; for a server address Pasta_Imagens gives it.
        lblPastaFotos1_->setText(db::isServerAddress(padrao)
                                     ? frame::Pasta_Imagens(padrao, dataFolder)
                                     : frame::Pasta_De(padrao) + QStringLiteral("/imagens/") +
                                           frame::Nome_Base(padrao));
    }
    chkSomenteLeitura_->setChecked(s.readonly);
}

// Only the folder boxes and check boxes go into s here; frmParametros reads the default database
// box through defaultDatabase.
void FoldersPage::save(settings::Settings& s) const {
    s.pasta_busca_fotos = txtPasta1_->text();
    s.pasta_backup = txtPastaBackup_->text();
    s.pasta_busca_fotos_lembrar = chkLembrar1_->isChecked();
    s.pasta_backup_lembrar = chkLembrarPastaBackup_->isChecked();
    s.readonly = chkSomenteLeitura_->isChecked();
}

QString FoldersPage::defaultDatabase() const {
    return txtBancoPadrao_->text();
}

// ---- Fotos ------------------------------------------------------------------------------------

void PhotosPage::build() {
    auto* v = new QVBoxLayout(this);
    auto* sizes = new QGroupBox(QStringLiteral("Mostrar a foto, primeiro no tamanho"), this);
    auto* sv = new QHBoxLayout(sizes);
    // Index 0 is unused, so each radio button's index equals the stored foto_peq_grande value, 1
    // to 4.
    static const char* const sizeCaptions[5] = {"", "Pequeno", "Grande", "Não mostrar foto",
                                                "Igual a última mostrada"};
    for (int i = 1; i <= 4; ++i) {
        optMostrarFoto_[i] = new QRadioButton(QString::fromUtf8(sizeCaptions[i]), sizes);
        optMostrarFoto_[i]->setObjectName(QStringLiteral("optMostrarFoto_%1").arg(i));
        sv->addWidget(optMostrarFoto_[i]);
    }
    v->addWidget(sizes);
    chkDeformar_ = check(this, "chkDeformar",
                         QStringLiteral("Permitir deformar fotos para caber na moldura (não "
                                        "aconselhável)"));
    v->addWidget(chkDeformar_);
    auto* row = new QHBoxLayout;
    auto* le = new QLabel(QStringLiteral("Editor de fotos externo:"), this);
    txtEditorExterno_ = input(this, "txtEditorExterno", le);
    auto* procurarEditor = button(this, "cmdProcurarEditor", QStringLiteral("Procurar"));
    row->addWidget(le);
    row->addWidget(txtEditorExterno_);
    row->addWidget(procurarEditor);
    v->addLayout(row);
    v->addWidget(buildCamera());
    v->addStretch();
    connect(procurarEditor, &QPushButton::clicked, this, [this] {
        const QString f = main_.context().ui.openFileName(
            {QString(), QStringLiteral("/"), QString(), QStringLiteral("*|*"), QString()});
        if (!f.isEmpty()) txtEditorExterno_->setText(f);
    });
}

QWidget* PhotosPage::buildCamera() {
    auto* cam = new QGroupBox(QStringLiteral("Web Cam"), this);
    auto* cg = new QGridLayout(cam);
    chkUsarWebCam_ = check(cam, "chkUsarWebCam", QStringLiteral("Usar WebCam"));
    chkJanela_ =
        check(cam, "chkJanela", QStringLiteral("Capturar somente a parte central. No tamanho:"));
    auto* ll = new QLabel(QStringLiteral("Largura"), cam);
    auto* la = new QLabel(QStringLiteral("Altura"), cam);
    txtLargura_ = input(cam, "txtLargura", ll);
    txtAltura_ = input(cam, "txtAltura", la);
    cg->addWidget(chkUsarWebCam_, 0, 0, 1, 4);
    cg->addWidget(chkJanela_, 1, 0, 1, 4);
    cg->addWidget(ll, 2, 0);
    cg->addWidget(txtLargura_, 2, 1);
    cg->addWidget(la, 2, 2);
    cg->addWidget(txtAltura_, 2, 3);
    // The camera's picture size, and the list of the sizes it offers.
    auto* lf = new QLabel(QStringLiteral("Formato"), cam);
    txtFormato_ = input(cam, "txtFormato", lf);
    txtFormato_->setReadOnly(true);
    auto* formato = button(cam, "cmdFotoFormat", QStringLiteral("Escolher &formato..."));
    cg->addWidget(lf, 3, 0);
    cg->addWidget(txtFormato_, 3, 1);
    cg->addWidget(formato, 3, 2, 1, 2);
    // The camera switch acts for the rest of the run and is not stored.
    if (auto* photos = main_.findChild<people::PhotoPanel*>()) {
        chkUsarWebCam_->setChecked(photos->cameraInUse());
        connect(chkUsarWebCam_, &QCheckBox::clicked, photos,
                [photos](bool on) { photos->setCameraInUse(on); });
        txtFormato_->setText(photos->nativeSizeText());
        // An empty size from the chooser, as on cancel, leaves the shown format unchanged.
        // Otherwise the size is written as width x height, for example 640x480.
        connect(formato, &QPushButton::clicked, this, [this, photos] {
            const QSize size = photos->chooseCameraFormat(window());
            if (!size.isEmpty())
                txtFormato_->setText(QString::number(size.width()) + QLatin1Char('x') +
                                     QString::number(size.height()));
        });
    } else {
        chkUsarWebCam_->setEnabled(false);
        formato->setEnabled(false);
    }
    // Checking the box fills in 137 by 161 as the starting width and height; unchecking empties
    // both boxes.
    connect(chkJanela_, &QCheckBox::clicked, this, [this](bool on) {
        txtLargura_->setText(on ? QStringLiteral("137") : QString());
        txtAltura_->setText(on ? QStringLiteral("161") : QString());
    });
    return cam;
}

void PhotosPage::load() {
    const settings::Settings& s = main_.context().settings;
    // The box means the opposite of imagem_prop: checked allows deforming, which is stored as
    // false.
    chkDeformar_->setChecked(!s.imagem_prop);
    // A stored value outside 1 to 4 leaves every size button unchecked.
    if (s.foto_peq_grande >= 1 && s.foto_peq_grande <= 4)
        optMostrarFoto_[s.foto_peq_grande]->setChecked(true);
    txtEditorExterno_->setText(s.editor_externo);
    // A false web_cam_janela marks the central capture as chosen. Only then is the box checked and
    // the stored width and height shown.
    if (!s.web_cam_janela) {
        chkJanela_->setChecked(true);
        txtLargura_->setText(QString::number(s.web_cam_janela_larg));
        txtAltura_->setText(QString::number(s.web_cam_janela_alt));
    }
}

void PhotosPage::save(settings::Settings& s) const {
    s.imagem_prop = !chkDeformar_->isChecked();
    // If no size button is checked, foto_peq_grande keeps its previous value.
    for (int i = 1; i <= 4; ++i)
        if (optMostrarFoto_[i]->isChecked()) s.foto_peq_grande = i;
    // Width and height fall back to 137 and 161 whenever central capture is off or a box holds no
    // positive number. "140.6" is stored as 141, while "" or "abc" read as 0 and keep the
    // fallback.
    s.web_cam_janela_larg = 137;
    s.web_cam_janela_alt = 161;
    if (chkJanela_->isChecked()) {
        s.web_cam_janela = false;
        const int w = qRound(txtLargura_->text().toDouble());
        const int h = qRound(txtAltura_->text().toDouble());
        if (w > 0) s.web_cam_janela_larg = w;
        if (h > 0) s.web_cam_janela_alt = h;
    } else {
        s.web_cam_janela = true;
    }
    s.editor_externo = txtEditorExterno_->text();
}

// ---- Gerais -----------------------------------------------------------------------------------

void GeneralPage::build() {
    auto* v = new QVBoxLayout(this);
    v->setSpacing(2);
    v->setContentsMargins(8, 4, 8, 4);
    buildColours(v);
    buildGeneral(v);
    buildOccurrences(v);
    v->addStretch();
}

void GeneralPage::buildColours(QVBoxLayout* v) {
    auto* colours = new QGroupBox(QStringLiteral("Cor da tela e títulos"), this);
    auto* cg = new QGridLayout(colours);
    static const char* const colourCaptions[2] = {"Cor de fundo", "Cor da frente"};
    static const char* const sampleTexts[2] = {"cor de fundo", "cor do texto"};
    for (int i = 0; i < 2; ++i) {
        auto* b = button(colours, "cmdCor", QString::fromUtf8(colourCaptions[i]));
        b->setObjectName(QStringLiteral("cmdCor_%1").arg(i));
        lblCor_[i] = new QLabel(QString::fromUtf8(sampleTexts[i]), colours);
        lblCor_[i]->setObjectName(QStringLiteral("lblCor_%1").arg(i));
        lblCor_[i]->setAutoFillBackground(true);
        lblCor_[i]->setMinimumWidth(90);
        cg->addWidget(b, i, 0);
        cg->addWidget(lblCor_[i], i, 1);
        connect(b, &QPushButton::clicked, this, [this, i] { chooseColour(i); });
    }
    auto* padrao = button(colours, "cmdCoresPadrao", QStringLiteral("Cores padrões"));
    cg->addWidget(padrao, 0, 2, 2, 1);
    connect(padrao, &QPushButton::clicked, this, [this] {
        // Cores padrões puts two fixed values, in the same integer form as the settings, into
        // cores_ and the samples, background first. They are stored only when the dialog saves.
        showColour(0, 0x9F0020);
        showColour(1, 0xFFFFFF);
    });
    v->addWidget(colours);
}

void GeneralPage::buildGeneral(QVBoxLayout* v) {
    auto* general = new QGroupBox(QStringLiteral("Opções Gerais"), this);
    auto* gg = new QGridLayout(general);
    gg->setVerticalSpacing(2);  // the page must fit a screen 600 pixels high
    chkSenha_ = check(general, "chkSenha", QStringLiteral("Usar senha para inciar o programa"));
    auto* ls = new QLabel(QStringLiteral("senha:"), general);
    txtSenha_ = input(general, "txtSenha", ls);
    chkDicasIniciais_ =
        check(general, "chkDicasIniciais", QStringLiteral("Não mostrar Dicas Iniciais"));
    chkEsc_ = check(general, "chkEsc", QStringLiteral("Tecla ESC para sair do programa"));
    chkAbertura_ =
        check(general, "chkAbertura", QStringLiteral("Não mostrar a abertura do programa"));
    chkSempreMover_ = check(general, "chkSempreMover",
                            QStringLiteral("Sempre mover o cursor para o campo \"Procurar\""));
    chkmatriculasRepetidas_ =
        check(general, "chkmatriculasRepetidas", QStringLiteral("Aceitar matrículas repetidas"));
    chkNomeRepetidos_ =
        check(general, "chkNomeRepetidos", QStringLiteral("Aceitar nomes repetidos"));
    chkMiusculas_ = check(general, "chkMiusculas", QStringLiteral("Usar só maiusculas nos nomes"));
    gg->addWidget(chkSenha_, 0, 0);
    gg->addWidget(ls, 0, 1);
    gg->addWidget(txtSenha_, 0, 2);
    int r = 1;
    for (QCheckBox* c : {chkDicasIniciais_, chkEsc_, chkAbertura_, chkSempreMover_,
                         chkmatriculasRepetidas_, chkNomeRepetidos_})
        gg->addWidget(c, r++, 0, 1, 3);
    // The months the history keeps share the last row (the page must stay that high).
    gg->addWidget(chkMiusculas_, r, 0);
    auto* lm = new QLabel(QStringLiteral("&Meses no histórico:"), general);
    lm->setObjectName(QStringLiteral("lblMesesHistorico"));
    spnMesesHistorico_ = new QSpinBox(general);
    spnMesesHistorico_->setObjectName(QStringLiteral("spnMesesHistorico"));
    spnMesesHistorico_->setRange(0, 600);
    spnMesesHistorico_->setSpecialValueText(QStringLiteral("todos"));
    spnMesesHistorico_->setToolTip(
        QStringLiteral("As mudanças mais antigas que isso são esquecidas ao abrir o banco"));
    lm->setBuddy(spnMesesHistorico_);
    gg->addWidget(lm, r, 1);
    gg->addWidget(spnMesesHistorico_, r, 2);
    v->addWidget(general);
    // proteger in the settings changes as soon as the box is clicked, before any save. Unchecking
    // also empties the password box.
    connect(chkSenha_, &QCheckBox::clicked, this, [this](bool on) {
        main_.context().settings.proteger = on;
        txtSenha_->setEnabled(on);
        if (!on) txtSenha_->clear();
    });
}

void GeneralPage::buildOccurrences(QVBoxLayout* v) {
    auto* occ = new QGroupBox(QStringLiteral("Ocorrências"), this);
    auto* og = new QGridLayout(occ);
    og->setVerticalSpacing(2);
    static const char* const showCaptions[4] = {"", "Mostrar sempre que mudar a pessoa",
                                                "Só quando solicitado (ao clicar)",
                                                "Lembrar a opção da última vez"};
    // Index 0 is unused, so each button's index equals the stored mostra_ocorrencias2 value 1 to
    // 3. A click writes that value to the settings at once, and applySaved reads it after a save.
    for (int i = 1; i <= 3; ++i) {
        optMostrar_[i] = new QRadioButton(QString::fromUtf8(showCaptions[i]), occ);
        optMostrar_[i]->setObjectName(QStringLiteral("optMostrar_%1").arg(i));
        og->addWidget(optMostrar_[i], i - 1, 0, 1, 2);
        connect(optMostrar_[i], &QRadioButton::clicked, this,
                [this, i] { main_.context().settings.mostra_ocorrencias2 = i; });
    }
    auto* lt = new QLabel(QStringLiteral("Tipo de ocorrência default na inclusão"), occ);
    cmbTipoOcorrencia_ = new QComboBox(occ);
    cmbTipoOcorrencia_->setObjectName(QStringLiteral("cmbTipoOcorrencia"));
    lt->setBuddy(cmbTipoOcorrencia_);
    og->addWidget(lt, 3, 0);
    og->addWidget(cmbTipoOcorrencia_, 3, 1);
    v->addWidget(occ);
}

void GeneralPage::showColour(int which, quint32 bgr) {
    // cores_ holds the value that save stores; the label's palette and style sheet only display
    // it.
    cores_[which] = bgr;
    QPalette pal = lblCor_[which]->palette();
    pal.setColor(QPalette::Window, toColor(bgr));
    // The sample text is white on dark colours and black on light ones, judged by qGray. Pure blue
    // (0xFF0000 in this form) gives gray 39, below 128, so its text is white.
    const QColor text = qGray(toColor(bgr).rgb()) < 128 ? Qt::white : Qt::black;
    pal.setColor(QPalette::WindowText, text);
    lblCor_[which]->setPalette(pal);
    // The same colours are also set as a style sheet, which in Qt takes precedence over the
    // palette wherever style sheets apply.
    lblCor_[which]->setStyleSheet(
        QStringLiteral("background: %1; color: %2").arg(toColor(bgr).name(), text.name()));
}

void GeneralPage::chooseColour(int which) {
    // A cancelled colour dialog leaves the colour as it was.
    const auto chosen = main_.context().ui.chooseColor(toColor(cores_[which]));
    if (chosen) showColour(which, toBgr(*chosen));
}

// Redraws both samples from cores_ after something else has recoloured them; frmParametros calls
// it after applying the theme to the dialog.
void GeneralPage::showColours() {
    showColour(0, cores_[0]);
    showColour(1, cores_[1]);
}

void GeneralPage::load() {
    const settings::Settings& s = main_.context().settings;
    db::Connection& c = main_.connection();
    // A stored value outside 1 to 3 leaves no option checked.
    if (s.mostra_ocorrencias2 >= 1 && s.mostra_ocorrencias2 <= 3)
        optMostrar_[s.mostra_ocorrencias2]->setChecked(true);
    chkSenha_->setChecked(s.proteger);
    // chkSenha_ reacts only to clicked, which setChecked does not emit, so the password box is
    // enabled here by hand.
    txtSenha_->setEnabled(s.proteger);
    // The box is filled only while protection is on, through Codifica_Senha with 2; save passes
    // the typed text through it with 1.
    if (s.proteger) txtSenha_->setText(theme::Codifica_Senha(s.zylkdniq7, 2));
    chkAbertura_->setChecked(!s.usar_abertura);
    chkDicasIniciais_->setChecked(!s.dicas_iniciais);
    cmbTipoOcorrencia_->clear();
    if (c.isOpen()) {
        // The type list follows the same pattern as the group list: an empty entry with data 0
        // comes first, and a stored type that is not found selects it.
        cmbTipoOcorrencia_->addItem(QString(), 0);
        for (const db::ChooserItem& t : db::occurrenceTypeChoices(*c.database()))
            cmbTipoOcorrencia_->addItem(t.text, t.data);
        cmbTipoOcorrencia_->setCurrentIndex(
            qMax(0, cmbTipoOcorrencia_->findData(main_.parameters().tipoOcorrencia)));
    }
    chkEsc_->setChecked(s.tecla_esc);
    chkSempreMover_->setChecked(s.sempre_mover);
    chkmatriculasRepetidas_->setChecked(s.repetir_matricula);
    chkNomeRepetidos_->setChecked(s.repetir_nome);
    chkMiusculas_->setChecked(s.nome_maiusculo);
    // The months are read under their own key rather than from s, and save writes them the same
    // way.
    spnMesesHistorico_->setValue(settings::readInt(history::kMonthsKey, history::kDefaultMonths));
    showColour(0, s.cor_fundo);
    showColour(1, s.cor_frente);
}

QString GeneralPage::refusedPassword() const {
    // An unchecked password box is never refused, whatever its text.
    if (!chkSenha_->isChecked()) return {};
    return checkStartupPassword(txtSenha_->text());
}

void GeneralPage::focusPassword() {
    txtSenha_->setFocus();
}

int GeneralPage::tipoOcorrencia() const {
    // The empty first entry, or a list left empty with no database, gives type 0.
    return cmbTipoOcorrencia_->currentIndex() > 0 ? cmbTipoOcorrencia_->currentData().toInt() : 0;
}

void GeneralPage::save(settings::Settings& s) const {
    s.usar_abertura = !chkAbertura_->isChecked();
    s.dicas_iniciais = !chkDicasIniciais_->isChecked();
    s.nome_maiusculo = chkMiusculas_->isChecked();
    s.repetir_matricula = chkmatriculasRepetidas_->isChecked();
    s.repetir_nome = chkNomeRepetidos_->isChecked();
    s.sempre_mover = chkSempreMover_->isChecked();
    s.cor_fundo = cores_[0];
    s.cor_frente = cores_[1];
    s.tecla_esc = chkEsc_->isChecked();
    s.proteger = chkSenha_->isChecked();
    // The stored password changes only while protection is on; turning protection off keeps the
    // previous zylkdniq7 value.
    if (s.proteger) s.zylkdniq7 = theme::Codifica_Senha(txtSenha_->text(), 1);
    // Written at once under its own key, outside s, so it does not wait for saveSettingsWindow.
    settings::writeInt(history::kMonthsKey, spnMesesHistorico_->value());
}

}  // namespace shell
