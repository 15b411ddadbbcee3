// Rows tall enough for accented capitals: the mark over a capital is drawn whole, inside its row.
#include <QApplication>
#include <QListWidget>
#include <QTest>

#include "middle/theme/item_rows.h"

namespace {

// The topmost row of ink (a pixel unlike the row's background) inside rect, or -1.
int inkTop(const QImage& image, const QRect& rect) {
    const QRgb background = image.pixel(rect.right() - 1, rect.center().y());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x < rect.right(); ++x)
            if (image.pixel(x, y) != background) return y;
    return -1;
}

}  // namespace

class TestItemRows : public QObject {
    Q_OBJECT
  private slots:
    void accentedCapitalsDrawnWhole_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("points");
        QTest::newRow("Courier New 10 (marking window)") << QStringLiteral("Courier New") << 10;
        QTest::newRow("Courier New 9") << QStringLiteral("Courier New") << 9;
        QTest::newRow("the desktop's font") << QString() << 0;
        QTest::newRow("Arial 14") << QStringLiteral("Arial") << 14;
    }
    void accentedCapitalsDrawnWhole() {
        QFETCH(QString, family);
        QFETCH(int, points);
        QListWidget list;
        QFont font = family.isEmpty() ? QApplication::font() : QFont(family);
        if (points > 0) font.setPointSize(points);
        list.setFont(font);
        list.setUniformItemSizes(true);
        theme::roomyRows(&list);
        list.addItems(
            {QStringLiteral("E"), QStringLiteral("Ê"), QStringLiteral("Á"), QStringLiteral("Ü")});
        list.setFocusPolicy(Qt::NoFocus);  // no current line, no frame around it
        list.setCurrentRow(-1);
        list.resize(200, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QImage shot = list.viewport()->grab().toImage();
        const QRect plain = list.visualItemRect(list.item(0));
        const int capitalTop = inkTop(shot, plain);
        QVERIFY(capitalTop > plain.top());
        for (int i = 1; i < list.count(); ++i) {
            const QRect row = list.visualItemRect(list.item(i));
            const int top = inkTop(shot, row) - row.top();
            // The mark is drawn above the capital's own top, and does not touch the row's edge
            // (where it would be cut).
            QVERIFY2(top < capitalTop - plain.top(), qPrintable(list.item(i)->text()));
            QVERIFY2(top > 0, qPrintable(list.item(i)->text()));
        }
        QVERIFY(plain.height() >= QFontMetrics(font).height() + 4);
    }
};

QTEST_MAIN(TestItemRows)
#include "tst_item_rows.moc"
