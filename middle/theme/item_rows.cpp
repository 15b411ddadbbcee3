#include "middle/theme/item_rows.h"

#include <QAbstractItemView>
#include <QStyledItemDelegate>
#include <algorithm>

namespace theme {

namespace {

class RoomyDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        const QFontMetrics fm(option.font);
        s.setHeight(std::max(s.height(), roomyRowHeight(fm.height(), fm.ascent())));
        return s;
    }
};

}  // namespace

int roomyRowHeight(int fontHeight, int fontAscent) {
    // A fifth of the ascent above and below (never less than two pixels): room for the marks
    // over capitals, and a text centred in its row.
    const int margin = std::max(2, (fontAscent + 4) / 5);
    return fontHeight + 2 * margin;
}

void roomyRows(QAbstractItemView* view) {
    view->setItemDelegate(new RoomyDelegate(view));
}

}  // namespace theme
