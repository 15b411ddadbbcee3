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
#include "middle/theme/theme.h"

namespace {

// How many pixels of the mark's light colour a widget shows.
int markPixels(QWidget* w) {
    // RGB32 makes pixel() directly comparable with qRgb. Only exact amber counts, which the mark
    // gives because FocusStyle draws it with antialiasing off.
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
    // QApplication::setStyle is application-wide, so one call serves every test here.
    void initTestCase() { theme::useFocusStyle(); }

    // A disabled button's caption and a disabled input's text are still read (4.5:1), and still
    // look unlike enabled ones.
    void disabledTextStillReadable() {
        QWidget w;
        auto* layout = new QVBoxLayout(&w);
        auto* button = new QPushButton(QStringLiteral("Salvar"));
        auto* input = new QLineEdit(QStringLiteral("texto"));
        layout->addWidget(button);
        layout->addWidget(input);
        button->setEnabled(false);
        input->setEnabled(false);
        w.show();
        // Shown and exposed before the palettes are read and the button is grabbed.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto ratio = [](const QColor& a, const QColor& b) { return theme::contrastRatio(a, b); };
        const QPalette bp = button->palette();
        QVERIFY(ratio(bp.color(QPalette::Disabled, QPalette::ButtonText),
                      bp.color(QPalette::Disabled, QPalette::Button)) >= 4.5);
        // Disabled and active captions must differ, so readability is not got by dropping the
        // disabled look.
        QVERIFY(bp.color(QPalette::Disabled, QPalette::ButtonText) !=
                bp.color(QPalette::Active, QPalette::ButtonText));
        const QPalette ip = input->palette();
        QVERIFY(ratio(ip.color(QPalette::Disabled, QPalette::Text),
                      ip.color(QPalette::Disabled, QPalette::Base)) >= 4.5);
        // As drawn: the darkest pixel of the caption against the face.
        const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Row 3, at the middle column, lies above the caption and is taken as the face colour.
        const QColor face = shot.pixelColor(shot.width() / 2, 3);
        QColor darkest = face;
        // A 4-pixel margin leaves out the button's border. The pixel with the lowest grey value is
        // taken as the caption's ink.
        for (int y = 4; y < shot.height() - 4; ++y)
            for (int x = 4; x < shot.width() - 4; ++x)
                if (qGray(shot.pixel(x, y)) < qGray(darkest.rgb())) darkest = shot.pixelColor(x, y);
        QVERIFY2(ratio(darkest, face) >= 4.5, qPrintable(darkest.name() + " on " + face.name()));
    }

    void markOnTheFocusedControlOnly_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QColor>("background");
        // Each kind on a dark window and on a light one: eight rows in all.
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
        // Two controls of the same kind: the second is the unfocused one that must stay unmarked.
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
        // Keyboard focus only lands in the active window, so the window is activated before focus
        // is set.
        QApplication::setActiveWindow(&window);
        first->setFocus(Qt::TabFocusReason);
        // QTRY_VERIFY waits for the focus to arrive before anything is grabbed.
        QTRY_VERIFY(first->hasFocus());
        // More than 20 pixels rules out a stray amber pixel; a 2-pixel line round a control gives
        // far more.
        QVERIFY2(markPixels(first) > 20, "no mark on the focused control");
        QCOMPARE(markPixels(second), 0);
        second->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(second->hasFocus());
        // Once focus moves, the first control must be repainted with no trace of its mark.
        QCOMPARE(markPixels(first), 0);
        QVERIFY(markPixels(second) > 20);
    }
};

// QTEST_MAIN builds the QApplication that useFocusStyle and the widgets need.
QTEST_MAIN(TstFocusStyle)
#include "tst_focus_style.moc"
