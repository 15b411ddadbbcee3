// The focus mark: drawn around the control that has the keyboard focus, on a dark themed window
// as on a light one, and only there.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "middle/theme/focus_style.h"

namespace {

// How many pixels of the mark's light colour a widget shows.
int markPixels(QWidget* w) {
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(255, 204, 0)) ++n;
    return n;
}

}  // namespace

class TstFocusStyle : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { theme::useFocusStyle(); }

    void markOnTheFocusedControlOnly_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QColor>("background");
        for (const char* k : {"edit", "button", "check", "combo"}) {
            QTest::newRow((QByteArray(k) + " on dark").constData())
                << QString::fromLatin1(k) << QColor(32, 0, 159);
            QTest::newRow((QByteArray(k) + " on light").constData())
                << QString::fromLatin1(k) << QColor(240, 240, 240);
        }
    }
    void markOnTheFocusedControlOnly() {
        QFETCH(QString, kind);
        QFETCH(QColor, background);
        QWidget window;
        QPalette p = window.palette();
        p.setColor(QPalette::Window, background);
        window.setPalette(p);
        window.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&window);
        auto make = [&]() -> QWidget* {
            if (kind == QLatin1String("edit")) return new QLineEdit(QStringLiteral("texto"));
            if (kind == QLatin1String("button")) return new QPushButton(QStringLiteral("Salvar"));
            if (kind == QLatin1String("check")) return new QCheckBox(QStringLiteral("Marcado"));
            auto* c = new QComboBox;
            c->addItem(QStringLiteral("ALUNOS"));
            return c;
        };
        QWidget* first = make();
        QWidget* second = make();
        layout->addWidget(first);
        layout->addWidget(second);
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        first->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(first->hasFocus());
        QVERIFY2(markPixels(first) > 20, "no mark on the focused control");
        QCOMPARE(markPixels(second), 0);
        second->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(second->hasFocus());
        QCOMPARE(markPixels(first), 0);
        QVERIFY(markPixels(second) > 20);
    }
};

QTEST_MAIN(TstFocusStyle)
#include "tst_focus_style.moc"
