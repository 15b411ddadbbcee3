/*
 * Mode 3 of the batch window works from a text file, either importing addresses into a group or
 * marking the people it names. The panel has the choice between the two, a file name with a browse
 * button, options used only by the import (group, how names are taken, duplicates) and options
 * used only by the marking (unmark first, filter afterwards). load fills the group chooser and
 * hides every operation-specific widget. chooseImportOption shows the set for the chosen
 * operation. efetuar checks the inputs and runs the engine's import or marking with the frame's
 * observer. It then requeries the selection, refreshes the main window and reports the counts.
 */
#include "batch/mode_file.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "batch/file_operations.h"
#include "batch/frm_massa.h"
#include "ground/settings/settings.h"
#include "middle/ui/ui.h"

namespace batch {

using namespace massa;

QWidget* FileMode::build(QWidget* window) {
    auto* p = new QWidget(window);
    auto* v = new QVBoxLayout(p);
    auto* choice = new QHBoxLayout;
    // Index 0 is Importar and 1 Marcar; efetuar treats index 0 as the import.
    optImpExc_ << option(p, QStringLiteral("optImpExc_0"), QStringLiteral("Importar"))
               << option(p, QStringLiteral("optImpExc_1"), QStringLiteral("Marcar"));
    for (int i = 0; i < 2; ++i) {
        choice->addWidget(optImpExc_[i]);
        // Only the toggle to on reacts, as checking one option unchecks the other.
        QObject::connect(optImpExc_[i], &QRadioButton::toggled, receiver(), [this, i](bool on) {
            if (on) chooseImportOption(i);
        });
    }
    choice->addStretch(1);
    v->addLayout(choice);

    fraOperArqText_ = new QGroupBox(p);
    fraOperArqText_->setObjectName(QStringLiteral("fraOperArqText"));
    auto* f = new QVBoxLayout(fraOperArqText_);
    lblArqTexto_ = new QLabel(fraOperArqText_);
    lblArqTexto_->setObjectName(QStringLiteral("lblArqTexto"));
    lblArqTexto_->setWordWrap(true);
    f->addWidget(lblArqTexto_);
    auto* fileRow = new QHBoxLayout;
    txtArquivo_ = new QLineEdit(fraOperArqText_);
    txtArquivo_->setObjectName(QStringLiteral("txtArquivo"));
    auto* procurar = new QPushButton(QStringLiteral("Procurar arquivo"), fraOperArqText_);
    procurar->setObjectName(QStringLiteral("cmdProcurarArquivo"));
    QObject::connect(procurar, &QPushButton::clicked, receiver(), [this] { cmdProcurarArquivo(); });
    fileRow->addWidget(buddyLabel(QStringLiteral("Arquivo:"), txtArquivo_, fraOperArqText_));
    fileRow->addWidget(txtArquivo_, 1);
    fileRow->addWidget(procurar);
    f->addLayout(fileRow);

    auto* groupRow = new QHBoxLayout;
    cmbGrupoImportar_ = new QComboBox(fraOperArqText_);
    cmbGrupoImportar_->setObjectName(QStringLiteral("cmbGrupoImportar"));
    lblGrupoImportar_ =
        buddyLabel(QStringLiteral("Importar para o Grupo:"), cmbGrupoImportar_, fraOperArqText_);
    lblGrupoImportar_->setObjectName(QStringLiteral("lblGrupoImportar"));
    groupRow->addWidget(lblGrupoImportar_);
    groupRow->addWidget(cmbGrupoImportar_, 1);
    f->addLayout(groupRow);
    // Both wrap, so their rows, not the options, are added to the frame and later shown or hidden.
    optNomes_ << wrappedOption(
                     fraOperArqText_, QStringLiteral("optNomes_0"),
                     QStringLiteral("Usar o nome quando informado junto com o email (o nome ou "
                                    "email será salvo no campo nome e o email no cmpo e-mail)"))
              << wrappedOption(fraOperArqText_, QStringLiteral("optNomes_1"),
                               QStringLiteral("Usar sempre o email como nome (o email será salvo "
                                              "nos campos nome e e-mail)"));
    // The options sit in separate rows, so only this group keeps them exclusive.
    auto* nomes = new QButtonGroup(p);
    for (QRadioButton* o : optNomes_) {
        nomes->addButton(o);
        f->addWidget(o->parentWidget());
    }
    chkDuplicado_ = new QCheckBox(QStringLiteral("Não incluir e-mail  duplicado"), fraOperArqText_);
    chkDuplicado_->setObjectName(QStringLiteral("chkDuplicado"));
    chkDesmarcarTodos_ = new QCheckBox(
        QStringLiteral("Desmarcar Todos antes de marcar os encontrados"), fraOperArqText_);
    chkDesmarcarTodos_->setObjectName(QStringLiteral("chkDesmarcarTodos"));
    chkFiltrarMarcados_ =
        new QCheckBox(QStringLiteral("Filtrar Marcados após terminar"), fraOperArqText_);
    chkFiltrarMarcados_->setObjectName(QStringLiteral("chkFiltrarMarcados"));
    f->addWidget(chkDuplicado_);
    f->addWidget(chkDesmarcarTodos_);
    f->addWidget(chkFiltrarMarcados_);
    v->addWidget(fraOperArqText_);

    auto* extractor = new QHBoxLayout;
    auto* lbl =
        new QLabel(QStringLiteral("Para extrair e-mails de um arquivo use o programa Vintrop:"), p);
    lbl->setObjectName(QStringLiteral("lblExtrator"));
    lbl->setWordWrap(true);
    auto* open = new QPushButton(QStringLiteral("Abrir o programa"), p);
    open->setObjectName(QStringLiteral("cmdExtrator"));
    lbl->setBuddy(open);
    QObject::connect(open, &QPushButton::clicked, receiver(), [this] { cmdExtrator(); });
    extractor->addWidget(lbl, 1);
    extractor->addWidget(open);
    v->addLayout(extractor);
    v->addStretch(1);
    return p;
}

void FileMode::load() {
    // A blank entry first, so groupOf reads it, or no choice at all, as group 0; the groups then
    // follow in the main window's order.
    cmbGrupoImportar_->addItem(QString());
    for (const db::ChooserItem& g : link().groups) cmbGrupoImportar_->addItem(g.text, g.data);
    cmbGrupoImportar_->setCurrentIndex(-1);
    for (QWidget* w :
         {static_cast<QWidget*>(fraOperArqText_), static_cast<QWidget*>(lblArqTexto_),
          static_cast<QWidget*>(lblGrupoImportar_), static_cast<QWidget*>(cmbGrupoImportar_),
          static_cast<QWidget*>(chkDuplicado_), static_cast<QWidget*>(chkDesmarcarTodos_),
          static_cast<QWidget*>(chkFiltrarMarcados_)})
        w->hide();
    // The rows go, taking the wrapped captions with them.
    for (QRadioButton* o : optNomes_) o->parentWidget()->hide();
    // The frame that holds the file name is always there; only its caption and the options of
    // one operation wait for the choice.
    fraOperArqText_->show();
    fraOperArqText_->setTitle(QString());
    lblArqTexto_->clear();
}

void FileMode::chooseImportOption(int i) {
    const bool import = i == 0;
    // Group, name handling and duplicates belong to the import only, and unmark-first and
    // filter-after to the marking only.
    for (QWidget* w :
         {static_cast<QWidget*>(lblGrupoImportar_), static_cast<QWidget*>(cmbGrupoImportar_),
          static_cast<QWidget*>(chkDuplicado_)})
        w->setVisible(import);
    for (QRadioButton* o : optNomes_) o->parentWidget()->setVisible(import);
    chkDesmarcarTodos_->setVisible(!import);
    chkFiltrarMarcados_->setVisible(!import);
    fraOperArqText_->setTitle(
        import ? QStringLiteral("Importar emails a partir de arquivo texto")
               : QStringLiteral("Excluir pessoas a partir de nomes no arquivo texto"));
    lblArqTexto_->setText(
        import
            ? QStringLiteral("Para importar e-mails, informe o nome do arquivo (de extensão .txt "
                             "ou .csv) que contenha os e-mails. Este arquivo deve conter um "
                             "email por linha, sendo em uma das formas:") +
                  QLatin1Char(0x0A) + QStringLiteral("fulano@provedor.com.br") +
                  QStringLiteral("   ou  ") + QStringLiteral("\"Fulano\"<fulano@provedor.com.br>")
            : QStringLiteral("Marcar as pessoas a partir de nomes ou emails de arquivo texto. "
                             "Informe o nome do arquivo (de extensão .txt ou .csv) que contenha "
                             "os e-mails ou nomes. Este arquivo deve conter uma entrada por "
                             "linha. Após processar o arquivo, mande filtrar Os Marcados para "
                             "utilização (excluir, mudar de grupo etc)"));
    lblArqTexto_->show();
    fraOperArqText_->show();
    // Switching operation makes the last run's count stale.
    frame_.hideCounter();
}

void FileMode::cmdProcurarArquivo() {
    ui::FileRequest request;
    // Browsing starts in the folder last used for such files.
    request.folder = link().settings.ultima_pasta_csv;
    request.filter = QStringLiteral(
        "Arquivos texto (*.csv ou *.txt)|*.csv;*.txt|Só Arquivos texto (*.txt)|*.txt|Só Arquivos "
        "CSV (*.csv)|*.csv");
    request.defaultExt = QStringLiteral("csv");
    const QString name = link().ui.openFileName(request);
    // A cancelled dialog leaves the name and the saved folder as they were.
    if (name.isEmpty()) return;
    txtArquivo_->setText(name);
    // The chosen file's folder is kept for the next browse.
    link().settings.write_ultima_pasta_csv(frame::Pasta_De(name));
}

void FileMode::cmdExtrator() {
    // Nobody waits for it, and a missing program says nothing.
    link().ui.startProgram(link().folders.programFolder + QStringLiteral("vintrop"), {},
                           link().folders.programFolder);
}

void FileMode::efetuar() {
    MassaLink& l = link();
    // -1 when neither operation is checked.
    const int op = chosen(optImpExc_);
    if (op < 0) {
        l.ui.inform(QStringLiteral("Escolha a opção Importar ou Marcar."));
        return;
    }
    const bool import = op == 0;
    const QString path = txtArquivo_->text().trimmed();
    if (path.isEmpty()) {
        l.ui.inform(import ? QStringLiteral("Informe o arquivo com os emails a importar.")
                           : QStringLiteral("Informe o arquivo com os dados."));
        return;
    }
    // Name handling must be chosen for an import; the marking ignores it.
    if (import && chosen(optNomes_) < 0) {
        l.ui.inform(QStringLiteral("Marque uma opção para nomes."));
        return;
    }
    // Reset before the existence check, so a missing file leaves zero showing rather than the
    // previous count.
    frame_.resetCounter();
    if (!QFileInfo::exists(path)) {
        l.ui.inform(QStringLiteral("Arquivo não encontrado."));
        return;
    }
    db::Database* d = l.connection.database();
    if (!d) return;

    // The run begins only after every check has passed, so the early returns above leave the
    // window as it was.
    frame_.beginRun();
    FileCounts counts;
    if (import) {
        ImportOptions o;
        o.path = path;
        // 0 when the blank entry or nothing is chosen.
        o.group = groupOf(cmbGrupoImportar_);
        // The second option stores the e-mail as the name too; the first uses a given name.
        o.emailAsName = optNomes_[1]->isChecked();
        o.skipDuplicates = chkDuplicado_->isChecked();
        o.today = l.ui.today();
        counts = importAddresses(*d, o, &frame_.observer());
    } else {
        MarkOptions o;
        o.path = path;
        o.unmarkFirst = chkDesmarcarTodos_->isChecked();
        counts = markFromFile(*d, o, &frame_.observer());
    }
    // The counter shows how many were included, for either operation.
    frame_.showCounter(counts.included);
    // Requeried first, so the filter or recount below sees the new people or marks.
    l.selection.requery();
    // The filter runs only after a marking with its box ticked and when the main window offers it;
    // otherwise the selection is recounted.
    if (!import && chkFiltrarMarcados_->isChecked() && l.Filtrar_Marcados)
        l.Filtrar_Marcados();
    else if (l.Verif_tot_reg)
        l.Verif_tot_reg();
    // The run ends before any message, so the window is usable again when they appear.
    frame_.endRun();
    // The engine's own report that the file was gone, e.g. removed after the check above.
    if (counts.missing) {
        l.ui.inform(QStringLiteral("Arquivo não encontrado."));
    } else if (!counts.error.isEmpty() && counts.read == 0 && counts.included == 0) {
        l.ui.inform(QStringLiteral("Não foi possível ler o arquivo ") + path +
                        QStringLiteral("\r") + counts.error,
                    QString(), ui::Icon::Exclamation);
    } else {
        if (!counts.error.isEmpty())
            l.ui.inform(QStringLiteral("Erro durante a operação: ") + counts.error, QString(),
                        ui::Icon::Exclamation);
        else if (counts.cancelled)
            l.ui.inform(QStringLiteral("Operação interrompida."));
        // The summary follows any error or interruption notice, built by the engine from the
        // counts for the operation that ran.
        l.ui.inform(import ? importMessage(counts) : markMessage(counts));
    }
    if (l.Verif_tot_reg) l.Verif_tot_reg();
    if (l.reloadShownPerson) l.reloadShownPerson();
}

}  // namespace batch
