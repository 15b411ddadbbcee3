/*
 * Shows the given sizes as "width x height" lines in a modal dialog, with the current size
 * selected. OK, Cancel or activating a line closes it. Afterwards chosen() maps the selected row
 * back into sizes_, whose order matches the rows.
 */
#include "people/camera_formats.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace people {

frmFormatoCamera::frmFormatoCamera(const QList<QSize>& sizes, const QSize& current, QWidget* parent)
    : QDialog(parent), sizes_(sizes) {
    setObjectName(QStringLiteral("frmFormatoCamera"));
    setWindowTitle(QStringLiteral("Formato do vídeo"));
    auto* layout = new QVBoxLayout(this);
    lstFormatos_ = new QListWidget(this);
    lstFormatos_->setObjectName(QStringLiteral("lstFormatos"));
    auto* label = new QLabel(QStringLiteral("&Tamanho da imagem:"), this);
    label->setBuddy(lstFormatos_);
    lstFormatos_->setAccessibleName(QStringLiteral("Tamanho da imagem"));
    for (const QSize& s : sizes_) lstFormatos_->addItem(sizeText(s));
    // indexOf answers -1 when current is not among the sizes, and the first line is then selected
    // instead.
    const int at = sizes_.indexOf(current);
    lstFormatos_->setCurrentRow(at >= 0 ? at : 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click or Enter on a line chooses it.
    connect(lstFormatos_, &QListWidget::itemActivated, this, &QDialog::accept);
    layout->addWidget(label);
    layout->addWidget(lstFormatos_);
    layout->addWidget(buttons);
    lstFormatos_->setFocus();
}

QSize frmFormatoCamera::chosen() const {
    const int row = lstFormatos_->currentRow();
    // Rows were added in the order of sizes_, so the row indexes it directly. A row of -1, when
    // nothing is selected, gives an invalid QSize.
    return row >= 0 && row < sizes_.size() ? sizes_[row] : QSize();
}

QString frmFormatoCamera::sizeText(const QSize& size) {
    // A size of 640 by 480 gives "640 x 480".
    return QString::number(size.width()) + QStringLiteral(" x ") + QString::number(size.height());
}

}  // namespace people
