// The accessibility check that every window's tests use finds what it must, and only that.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "middle/testkit/accessibility_check.h"
#include "middle/theme/accessible_names.h"

namespace {

// Builds a dialog that fills its background with the given colour, so label text is measured
// against that colour, and gives it a vertical layout for add() to append to. The caller owns the
// dialog; the tests hold it in a unique_ptr.
QDialog* window(const QColor& background) {
    auto* d = new QDialog;
    QPalette p = d->palette();
    p.setColor(QPalette::Window, background);
    d->setPalette(p);
    d->setAutoFillBackground(true);
    new QVBoxLayout(d);
    return d;
}

// Sets the object name that failures are matched by, such as "QLabel lblTexto", and appends the
// widget to the layout made by window(), which also parents it to the dialog.
template <typename T>
T* add(QDialog* d, T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    d->layout()->addWidget(w);
    return w;
}

// Colours the label's text through WindowText, the palette role the contrast rows vary.
QLabel* textIn(QDialog* d, const char* name, const QString& text, const QColor& colour) {
    auto* l = add(d, new QLabel(text), name);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

// Returns a single "not shown" entry when the window is never exposed, so every size or list
// comparison fails instead of passing on an empty result.
QStringList checked(QDialog* d) {
    d->show();
    if (!QTest::qWaitForWindowExposed(d)) return {QStringLiteral("not shown")};
    return a11y::problems(d);
}

}  // namespace

class TestAccessibilityCheck : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { theme::installAccessibleNames(); }

    // Each row gives the text colour, the background and whether exactly one problem must be
    // reported. On the dark blue (32,0,159), white passes while pure blue and black fail. On the
    // middle colour (144,128,207), black passes and white fails.
    void contrastOfText_data() {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("fails");
        QTest::newRow("white on the dark blue") << QColor(Qt::white) << QColor(32, 0, 159) << false;
        QTest::newRow("link blue on the dark blue")
            << QColor(0, 0, 255) << QColor(32, 0, 159) << true;
        QTest::newRow("black on the dark blue") << QColor(Qt::black) << QColor(32, 0, 159) << true;
        QTest::newRow("white on the middle colour")
            << QColor(Qt::white) << QColor(144, 128, 207) << true;
        QTest::newRow("black on the middle colour")
            << QColor(Qt::black) << QColor(144, 128, 207) << false;
        QTest::newRow("grey on light grey")
            << QColor(190, 190, 190) << QColor(240, 240, 240) << true;
    }
    // A failing row must report exactly one problem that names the label by class and object name,
    // and a passing row must report none.
    void contrastOfText() {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        QFETCH(bool, fails);
        std::unique_ptr<QDialog> d(window(background));
        textIn(d.get(), "lblTexto", QStringLiteral("Medidas da folha"), text);
        const QStringList found = checked(d.get());
        QCOMPARE(found.size(), fails ? 1 : 0);
        if (fails)
            QVERIFY2(found[0].contains(QLatin1String("QLabel lblTexto")), qPrintable(found[0]));
    }

    // Blue on the dark blue fails in the contrast rows. Here, though, a filled group box lies over
    // the label, and nothing is reported until the cover is hidden.
    void textUnderAnotherControlIsNotMeasured() {
        std::unique_ptr<QDialog> d(window(QColor(32, 0, 159)));
        // Without the layout, the geometries set by hand below stay as given.
        delete d->layout();
        auto* hidden = new QLabel(QStringLiteral("Escondido"), d.get());
        hidden->setObjectName(QStringLiteral("lblEscondido"));
        QPalette p = hidden->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 255));
        hidden->setPalette(p);
        hidden->setGeometry(10, 10, 120, 20);
        // Made after the label, this sibling stacks above it. Its area (0,0 to 200,60) holds the
        // whole label (10,10 to 130,30).
        auto* cover = new QGroupBox(d.get());
        cover->setGeometry(0, 0, 200, 60);
        cover->setAutoFillBackground(true);
        d->resize(220, 80);
        QCOMPARE(checked(d.get()), QStringList());
        cover->hide();
        QCOMPARE(checked(d.get()).size(), 1);
    }

    // Focusable controls without a name are reported, in layout order. The combo with a buddy
    // label and the "&Voltar" button raise nothing. The combo with no label is reported as named
    // only by its value. The list and the "?" button have no name at all.
    void names() {
        std::unique_ptr<QDialog> d(window(QColor(Qt::white)));
        auto* named = add(d.get(), new QComboBox, "cmbModelo");
        named->addItems({QStringLiteral("Pimaco 6180"), QStringLiteral("Pimaco 6181")});
        auto* label = textIn(d.get(), "lblModelo", QStringLiteral("&Modelo de folha:"), Qt::black);
        label->setBuddy(named);
        auto* byValue = add(d.get(), new QComboBox, "cmbImpressora");
        byValue->addItem(QStringLiteral("PDF"));
        auto* list = add(d.get(), new QListWidget, "lstCampos");
        list->addItem(QStringLiteral("Nome"));
        auto* question = add(d.get(), new QPushButton(QStringLiteral("?")), "cmdAjuda");
        add(d.get(), new QPushButton(QStringLiteral("&Voltar")), "cmdVoltar");
        QCOMPARE(checked(d.get()),
                 (QStringList{"named by its value \"PDF\": QComboBox cmbImpressora",
                              "no name: QListWidget lstCampos", "no name: QPushButton cmdAjuda"}));
        // The chooser is heard by its label, its item as its value.
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(named);
        // The mnemonic "&" of the buddy label does not appear in the name.
        QCOMPARE(i->text(QAccessible::Name), QStringLiteral("Modelo de folha:"));
        QCOMPARE(i->text(QAccessible::Value), QStringLiteral("Pimaco 6180"));
        byValue->setAccessibleName(QStringLiteral("Impressora"));
        list->setAccessibleName(QStringLiteral("Campos"));
        question->setAccessibleName(QStringLiteral("Ajuda"));
        QCOMPARE(a11y::problems(d.get()), QStringList());
        // What is not reached by the keyboard needs no name.
        question->setAccessibleName(QString());
        question->setFocusPolicy(Qt::NoFocus);
        // A control with Qt::NoFocus is skipped, even with its accessible name cleared again.
        QCOMPARE(a11y::problems(d.get()), QStringList());
    }
};

QTEST_MAIN(TestAccessibilityCheck)
#include "tst_accessibility_check.moc"
