// The colour theme: the mean colour, the gradient and how windows are coloured.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include "middle/theme/theme.h"

using theme::Bgr;
using theme::bgr;
using theme::toQColor;

namespace {

// These read back the two palette roles Aplica_Cores sets: the background and the text.
QColor windowColour(const QWidget* w) {
    return w->palette().color(QPalette::Window);
}
QColor textColour(const QWidget* w) {
    return w->palette().color(QPalette::WindowText);
}

// Both setters copy the widget's palette, change one role and set it back, giving the widget an
// explicit colour, as a window themed beforehand would have.
void setWindowColour(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
}

void setTextColour(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

// Creates a named child and, when the parent has a layout, adds it there, so each widget gets a
// size once shown.
template <typename T>
T* add(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    if (parent->layout()) parent->layout()->addWidget(w);
    return w;
}

// A secondary window: a sample label, a frame with a check box and an option button inside, a
// picture, a label, an input, a button, and a window of its own that must be left alone.
struct SmallWindow {
    QDialog window;
    QLabel* lblAmostra;
    QGroupBox* fraOpcoes;
    QCheckBox* chkTodos;
    QRadioButton* optNome;
    QLabel* picFoto;
    QLabel* lblNome;
    QLineEdit* txtNome;
    QPushButton* cmdOk;
    QListWidget* lstNomes;
    // owned is a top-level dialog of its own, although it is a child object of window;
    // Aplica_Cores must reach neither it nor ownedCheck.
    QDialog* owned;
    QCheckBox* ownedCheck;

    SmallWindow() {
        window.setObjectName(QStringLiteral("frmTeste"));
        new QVBoxLayout(&window);
        lblAmostra = add<QLabel>(&window, "lblAmostra");
        fraOpcoes = add<QGroupBox>(&window, "fraOpcoes");
        new QVBoxLayout(fraOpcoes);
        chkTodos = add<QCheckBox>(fraOpcoes, "chkTodos");
        optNome = add<QRadioButton>(fraOpcoes, "optNome");
        picFoto = add<QLabel>(&window, "picFoto");
        lblNome = add<QLabel>(&window, "lblNome");
        txtNome = add<QLineEdit>(&window, "txtNome");
        cmdOk = add<QPushButton>(&window, "cmdOk");
        lstNomes = add<QListWidget>(&window, "lstNomes");
        owned = new QDialog(&window);
        owned->setObjectName(QStringLiteral("frmOutra"));
        ownedCheck = new QCheckBox(owned);
    }
};

// The application palette's text colour: what a widget shows when Aplica_Cores has set no text
// colour on it.
QColor desktopText() {
    return QApplication::palette().color(QPalette::WindowText);
}

}  // namespace

class TestTheme : public QObject {
    Q_OBJECT
  private slots:
    void channels();
    void corMedia_data();
    void corMedia();
    void coresFollowTheSettings();
    void degradeLines_data();
    void degradeLines();
    void degradeFillsEveryPixel();
    void widgetKinds_data();
    void widgetKinds();
    void aplicaCores();
    void aplicaCoresFilterWindow();
    void aplicaCoresKeepsBackgroundsOfAThemedWindow();
    void aplicaCoresKeepsTextWhenSampleMatches();
    void aplicaCoresPrincipal();
    void readableText_data();
    void readableText();
    void textReadableOnTheMiddleColour();
    void listsNamedByTheirLabels();
    void aplicaCoresPrincipalTextAlreadySet();
};

// Bgr keeps red in the low byte and blue in the high one: 0x9F0020 is red 0x20 (32), green 0, blue
// 0x9F (159), so 0x0000FF is pure red.
void TestTheme::channels() {
    QCOMPARE(theme::redOf(0x9F0020), 32);
    QCOMPARE(theme::greenOf(0x9F0020), 0);
    QCOMPARE(theme::blueOf(0x9F0020), 159);
    QCOMPARE(bgr(32, 0, 159), Bgr(0x9F0020));
    QCOMPARE(toQColor(0x9F0020), QColor(32, 0, 159));
    QCOMPARE(theme::toBgr(QColor(32, 0, 159)), Bgr(0x9F0020));
    QCOMPARE(toQColor(0x0000FF), QColor(Qt::red));
    // toBgr maps back channel by channel; a grey has the same bytes either way.
    QCOMPARE(theme::toBgr(QColor(0xA4, 0xA4, 0xA4)), Bgr(0xA4A4A4));
}

void TestTheme::corMedia_data() {
    QTest::addColumn<Bgr>("fundo");
    QTest::addColumn<Bgr>("frente");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    // Halves go to the even neighbour: 143.5 -> 144, 127.5 -> 128, 2.5 -> 2, 1.5 -> 2.
    QTest::newRow("defaults") << Bgr(0x9F0020) << Bgr(0xFFFFFF) << 144 << 128 << 207;
    // The defaults row gives blue (159 + 255) / 2 = 207 exactly. Black and white give 127.5 on
    // every channel, which goes to 128.
    QTest::newRow("black and white") << Bgr(0x000000) << Bgr(0xFFFFFF) << 128 << 128 << 128;
    QTest::newRow("down to even") << bgr(2, 4, 0) << bgr(3, 5, 1) << 2 << 4 << 0;
    QTest::newRow("up to even") << bgr(1, 5, 253) << bgr(2, 6, 254) << 2 << 6 << 254;
    QTest::newRow("exact") << bgr(10, 20, 30) << bgr(20, 40, 60) << 15 << 30 << 45;
    QTest::newRow("same") << Bgr(0x123456) << Bgr(0x123456) << 0x56 << 0x34 << 0x12;
}

void TestTheme::corMedia() {
    QFETCH(Bgr, fundo);
    QFETCH(Bgr, frente);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    const Bgr media = theme::Cor_Media(fundo, frente);
    QCOMPARE(theme::redOf(media), red);
    QCOMPARE(theme::greenOf(media), green);
    QCOMPARE(theme::blueOf(media), blue);
    // Swapping the arguments must give the same colour, so the rounding favours neither side.
    QCOMPARE(theme::Cor_Media(frente, fundo), media);
}

void TestTheme::coresFollowTheSettings() {
    theme::Cores cores;
    // A default Cores is the dark blue background with white text. define recomputes cor_media
    // from new colours, and of builds one directly.
    QCOMPARE(cores.cor_media, bgr(144, 128, 207));
    cores.define(0x000000, 0xFFFFFF);
    QCOMPARE(cores.cor_media, bgr(128, 128, 128));
    QCOMPARE(theme::Cores::of(0x9F0020, 0xFFFFFF).cor_media, bgr(144, 128, 207));
}

void TestTheme::degradeLines_data() {
    QTest::addColumn<QString>("direction");
    QTest::addColumn<Bgr>("cor1");
    QTest::addColumn<Bgr>("cor2");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("line");  // 0-based row ("H") or column
    QTest::addColumn<QColor>("colour");

    // Red 0 to 255 over 10 lines: line k is 25.5 k, halves to even.
    const Bgr black = bgr(0, 0, 0);
    // The gradient counts lines from 1: index 0 is step 1, 25.5 -> 26; index 2 is step 3, 76.5 ->
    // 76; index 4 is step 5, 127.5 -> 128.
    const Bgr red = bgr(255, 0, 0);
    QTest::newRow("H first line") << "H" << black << red << 10 << 0 << QColor(26, 0, 0);
    QTest::newRow("H third line") << "H" << black << red << 10 << 2 << QColor(76, 0, 0);
    QTest::newRow("H middle line") << "H" << black << red << 10 << 4 << QColor(128, 0, 0);
    QTest::newRow("H last line") << "H" << black << red << 10 << 9 << QColor(255, 0, 0);
    QTest::newRow("V first column") << "V" << black << red << 10 << 0 << QColor(26, 0, 0);
    QTest::newRow("V third column") << "V" << black << red << 10 << 2 << QColor(76, 0, 0);
    QTest::newRow("V last column") << "V" << black << red << 10 << 9 << QColor(255, 0, 0);
    // Only an exact "H" fills rows. A lower-case "h" fills columns, so this row reads column 2 of
    // a 10 by 5 picture.
    QTest::newRow("lower-case h is vertical") << "h" << black << red << 10 << 2 << QColor(76, 0, 0);
    // Downwards: 255 - 25.5 = 229.5 -> 230; 255 - 76.5 = 178.5 -> 178.
    QTest::newRow("H falling first") << "H" << red << black << 10 << 0 << QColor(230, 0, 0);
    QTest::newRow("H falling third") << "H" << red << black << 10 << 2 << QColor(178, 0, 0);
    // The last line reaches cor2 exactly.
    QTest::newRow("H falling last") << "H" << red << black << 10 << 9 << QColor(0, 0, 0);
    // The step is a float: 1/6 as a float is a little above 1/6, so 3 steps pass 0.5 and round
    // up, where exact arithmetic would give 0.5 and round to 0.
    QTest::newRow("float step") << "H" << black << bgr(1, 0, 0) << 6 << 2 << QColor(1, 0, 0);
    // Channels on their own; the defaults from the background to the foreground.
    QTest::newRow("three channels")
        << "H" << bgr(0, 100, 200) << bgr(255, 100, 0) << 4 << 1 << QColor(128, 100, 100);
    // Step 1 of 32 from (32, 0, 159) to white: red 32 + 223/32 = 38.97 -> 39, green 255/32 = 7.97
    // -> 8, blue 159 + 96/32 = 162. The first row is already one step past the background.
    QTest::newRow("theme top") << "H" << Bgr(0x9F0020) << Bgr(0xFFFFFF) << 32 << 0
                               << QColor(39, 8, 162);
    QTest::newRow("theme bottom") << "H" << Bgr(0x9F0020) << Bgr(0xFFFFFF) << 32 << 31
                                  << QColor(255, 255, 255);
}

void TestTheme::degradeLines() {
    QFETCH(QString, direction);
    QFETCH(Bgr, cor1);
    QFETCH(Bgr, cor2);
    QFETCH(int, lines);
    QFETCH(int, line);
    QFETCH(QColor, colour);

    // Mirrors Degrade's rule: only "H" runs its lines across rows.
    const bool rows = direction == QLatin1String("H");
    // The other side is 7 or 5 pixels long, so both ends of a line are checked, proving each line
    // is one colour.
    const QSize size = rows ? QSize(7, lines) : QSize(lines, 5);
    const QImage image = theme::Degrade(size, direction, cor1, cor2);
    QCOMPARE(image.size(), size);
    if (rows) {
        QCOMPARE(image.pixelColor(0, line), colour);
        QCOMPARE(image.pixelColor(6, line), colour);
    } else {
        QCOMPARE(image.pixelColor(line, 0), colour);
        QCOMPARE(image.pixelColor(line, 4), colour);
    }
}

void TestTheme::degradeFillsEveryPixel() {
    // Over an existing picture: every pixel repainted, size and lines kept.
    QImage old(40, 30, QImage::Format_RGB32);
    old.fill(Qt::green);
    const QImage image = theme::Degrade(old, QStringLiteral("H"), 0x9F0020, 0xFFFFFF);
    QCOMPARE(image.size(), old.size());
    for (int y = 0; y < image.height(); ++y) {
        // Row y is line y + 1 of 30, since degradeLine counts lines from 1.
        const QColor expected = toQColor(theme::degradeLine(y + 1, 30, 0x9F0020, 0xFFFFFF));
        for (int x = 0; x < image.width(); ++x) QCOMPARE(image.pixelColor(x, y), expected);
    }
    QCOMPARE(old.pixelColor(0, 0), QColor(Qt::green));  // the argument itself is left alone
    // An empty size gives a null image.
    QVERIFY(theme::Degrade(QSize(0, 5), QStringLiteral("H"), 0, 0xFFFFFF).isNull());
}

void TestTheme::widgetKinds_data() {
    QTest::addColumn<QWidget*>("widget");
    QTest::addColumn<int>("kind");
    using K = theme::WidgetKind;
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    // kindOf goes by the widget's class, and for some classes by its name. Rows build parentless
    // widgets, which widgetKinds deletes one by one.
    QTest::newRow("group box") << named(new QGroupBox, "fraGrupos") << int(K::Frame);
    // Its title is text: a frame whatever its name.
    QTest::newRow("group box named as a picture")
        << named(new QGroupBox, "picLivre_4") << int(K::Frame);
    QTest::newRow("plain frame") << static_cast<QWidget*>(new QFrame) << int(K::Frame);
    QTest::newRow("label") << static_cast<QWidget*>(new QLabel) << int(K::Label);
    QTest::newRow("label as picture") << named(new QLabel, "picFoto") << int(K::Picture);
    QTest::newRow("widget as picture") << named(new QWidget, "picMens") << int(K::Picture);
    QTest::newRow("numbered picture") << named(new QWidget, "pic1") << int(K::Picture);
    // A name that starts with "pic" but goes on in lower case stays a label.
    QTest::newRow("name only begins so") << named(new QLabel, "picante") << int(K::Label);
    QTest::newRow("option") << static_cast<QWidget*>(new QRadioButton) << int(K::Option);
    QTest::newRow("check") << static_cast<QWidget*>(new QCheckBox) << int(K::Check);
    // QListWidget inherits QFrame, yet it is classed Other, like inputs and buttons.
    QTest::newRow("list is no frame") << static_cast<QWidget*>(new QListWidget) << int(K::Other);
    QTest::newRow("input") << static_cast<QWidget*>(new QLineEdit) << int(K::Other);
    QTest::newRow("button") << static_cast<QWidget*>(new QPushButton) << int(K::Other);
}

void TestTheme::widgetKinds() {
    QFETCH(QWidget*, widget);
    QFETCH(int, kind);
    QCOMPARE(int(theme::kindOf(widget)), kind);
    // Each row built its widget without a parent, so each row's run deletes it.
    delete widget;
}

void TestTheme::aplicaCores() {
    SmallWindow w;
    // Taken before Aplica_Cores, to show that the button face and the input base are left as they
    // were.
    const QColor buttonBefore = w.cmdOk->palette().color(QPalette::Button);
    const QColor baseBefore = w.txtNome->palette().color(QPalette::Base);
    // The defaults: the background 0x9F0020 and white text.
    const theme::Cores cores;  // the defaults
    const QColor fundo = toQColor(cores.cor_fundo);
    const QColor frente = toQColor(cores.cor_frente);

    // lblAmostra is the sample label; the filter flag is left at its default here (compare
    // aplicaCoresFilterWindow).
    theme::Aplica_Cores(&w.window, w.lblAmostra, cores);

    QCOMPARE(windowColour(&w.window), fundo);
    for (QWidget* x : {static_cast<QWidget*>(w.fraOpcoes), static_cast<QWidget*>(w.chkTodos),
                       static_cast<QWidget*>(w.optNome), static_cast<QWidget*>(w.picFoto)}) {
        QCOMPARE(windowColour(x), fundo);
        QVERIFY2(x->autoFillBackground(), qPrintable(x->objectName()));
    }
    QVERIFY(!w.lblNome->autoFillBackground());  // labels show the window through them
    for (QWidget* x : {static_cast<QWidget*>(w.fraOpcoes), static_cast<QWidget*>(w.chkTodos),
                       static_cast<QWidget*>(w.optNome), static_cast<QWidget*>(w.lblNome),
                       static_cast<QWidget*>(w.lblAmostra)})
        QCOMPARE(textColour(x), frente);
    // Pictures get no text colour, inputs and buttons keep their own look.
    QCOMPARE(textColour(w.picFoto), desktopText());
    QCOMPARE(w.cmdOk->palette().color(QPalette::Button), buttonBefore);
    QCOMPARE(w.txtNome->palette().color(QPalette::Base), baseBefore);
    QVERIFY(!w.lstNomes->autoFillBackground());
    // Another window, even one this window owns, is not touched.
    QVERIFY(windowColour(w.owned) != fundo);
    // Its check box gets neither a fill nor a text colour.
    QVERIFY(!w.ownedCheck->autoFillBackground());
    QCOMPARE(textColour(w.ownedCheck), desktopText());
}

void TestTheme::aplicaCoresFilterWindow() {
    SmallWindow w;
    const theme::Cores cores;
    // With the flag set, frames, checks, options and pictures get the middle colour instead of the
    // background; the window itself keeps the background.
    theme::Aplica_Cores(&w.window, w.lblAmostra, cores, true);
    QCOMPARE(windowColour(&w.window), toQColor(cores.cor_fundo));
    QCOMPARE(windowColour(w.fraOpcoes), toQColor(cores.cor_media));
    QCOMPARE(windowColour(w.chkTodos), toQColor(cores.cor_media));
    QCOMPARE(windowColour(w.optNome), toQColor(cores.cor_media));
    QCOMPARE(windowColour(w.picFoto), toQColor(cores.cor_media));
    QCOMPARE(textColour(w.lblNome), toQColor(cores.cor_frente));
}

void TestTheme::aplicaCoresKeepsBackgroundsOfAThemedWindow() {
    SmallWindow w;
    const theme::Cores cores;
    // A window already in the background colour counts as themed. Aplica_Cores then leaves every
    // child background, fill included, as it finds it.
    setWindowColour(&w.window, toQColor(cores.cor_fundo));
    setWindowColour(w.chkTodos, Qt::yellow);

    theme::Aplica_Cores(&w.window, w.lblAmostra, cores);

    QCOMPARE(windowColour(w.chkTodos), QColor(Qt::yellow));
    QVERIFY(!w.chkTodos->autoFillBackground());
    QVERIFY(!w.fraOpcoes->autoFillBackground());
    QVERIFY(!w.picFoto->autoFillBackground());
    // The sample label is still black: the text colours are set all the same.
    QCOMPARE(textColour(w.lblNome), toQColor(cores.cor_frente));
    QCOMPARE(textColour(w.chkTodos), toQColor(cores.cor_frente));
}

void TestTheme::aplicaCoresKeepsTextWhenSampleMatches() {
    SmallWindow w;
    // A sample already in the foreground colour tells Aplica_Cores the text is set: it paints the
    // background but sets no text colour.
    const theme::Cores cores = theme::Cores::of(0x404040, 0x00FFFF);  // grey and yellow
    setTextColour(w.lblAmostra, toQColor(cores.cor_frente));
    setTextColour(w.lblNome, Qt::darkGreen);

    theme::Aplica_Cores(&w.window, w.lblAmostra, cores);

    QCOMPARE(windowColour(&w.window), toQColor(0x404040));
    QCOMPARE(textColour(w.lblNome), QColor(Qt::darkGreen));
    // chkTodos had no colour of its own and still shows the desktop's.
    QCOMPARE(textColour(w.chkTodos), desktopText());
}

namespace {

// A main window with a menu bar, a status bar and a toolbar, built so that every part
// Aplica_Cores_Principal takes can be named.
struct MainWindow {
    QMainWindow window;
    QToolBar* tlb1;
    QWidget* central;
    QGroupBox* fraOcorrencias;
    QFrame* fraOcorrencias2;
    QGroupBox* fraFotos;
    QLabel* picMens;
    QLabel* picLogo;
    QLabel* lblCampo1;
    QLabel* lblNseq;
    QLabel* lblDtCadastro;
    QCheckBox* chkMarcado;
    QRadioButton* optProcurarCampo;
    QLineEdit* txtNome;

    MainWindow() {
        window.setObjectName(QStringLiteral("frmEntrada"));
        window.menuBar()->addMenu(QStringLiteral("&Arquivo"));
        window.statusBar()->showMessage(QStringLiteral("Pronto"));
        tlb1 = window.addToolBar(QStringLiteral("Ferramentas"));
        tlb1->setObjectName(QStringLiteral("tlb1"));
        tlb1->addAction(QStringLiteral("Novo"));
        central = new QWidget;
        window.setCentralWidget(central);
        new QVBoxLayout(central);
        fraOcorrencias = add<QGroupBox>(central, "fraOcorrencias");
        fraOcorrencias2 = add<QFrame>(central, "fraOcorrencias2");
        fraFotos = add<QGroupBox>(central, "fraFotos");
        picMens = add<QLabel>(central, "picMens");
        picLogo = add<QLabel>(central, "picLogo");
        lblCampo1 = add<QLabel>(central, "lblCampo1");
        lblNseq = add<QLabel>(central, "lblNseq");
        lblDtCadastro = add<QLabel>(central, "lblDtCadastro");
        chkMarcado = add<QCheckBox>(central, "chkMarcado");
        optProcurarCampo = add<QRadioButton>(central, "optProcurarCampo");
        txtNome = add<QLineEdit>(central, "txtNome");
        window.resize(640, 480);
    }
    // In order: the window, the toolbar for the gradient, the widgets that take the middle colour,
    // the sample label, and the labels given black text.
    theme::MainWindowParts parts() {
        return {&window,
                tlb1,
                {fraOcorrencias, fraOcorrencias2, picMens},
                lblCampo1,
                {lblNseq, lblDtCadastro}};
    }
};

}  // namespace

void TestTheme::aplicaCoresPrincipal() {
    MainWindow m;
    // Shown first, because the test grabs the painted pixels of the check, the option, the status
    // bar and the toolbar.
    m.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m.window));
    const theme::Cores cores;
    const QColor fundo = toQColor(cores.cor_fundo);
    const QColor frente = toQColor(cores.cor_frente);
    const QColor media = toQColor(cores.cor_media);

    theme::Aplica_Cores_Principal(m.parts(), cores);

    QCOMPARE(windowColour(&m.window), fundo);
    QVERIFY(m.window.autoFillBackground());
    for (QWidget* x :
         {static_cast<QWidget*>(m.fraFotos), static_cast<QWidget*>(m.picLogo),
          static_cast<QWidget*>(m.chkMarcado), static_cast<QWidget*>(m.optProcurarCampo)}) {
        QCOMPARE(windowColour(x), fundo);
        QVERIFY(x->autoFillBackground());
    }
    for (QWidget* x :
         {static_cast<QWidget*>(m.fraOcorrencias), static_cast<QWidget*>(m.fraOcorrencias2),
          static_cast<QWidget*>(m.picMens)}) {
        // The three widgets listed in the parts get the middle colour, though one is a plain
        // QFrame and one a label.
        QCOMPARE(windowColour(x), media);
        QVERIFY(x->autoFillBackground());
    }
    QCOMPARE(textColour(m.lblCampo1), frente);
    QCOMPARE(textColour(m.fraFotos), frente);
    QCOMPARE(textColour(m.chkMarcado), frente);
    QCOMPARE(textColour(m.optProcurarCampo), frente);
    // The listed labels take black whatever the theme's foreground is.
    QCOMPARE(textColour(m.lblNseq), QColor(Qt::black));
    QCOMPARE(textColour(m.lblDtCadastro), QColor(Qt::black));
    // The menu and status bars keep the desktop's colours.
    QCOMPARE(windowColour(m.window.menuBar()), QApplication::palette().color(QPalette::Window));
    QCOMPARE(textColour(m.window.menuBar()), desktopText());
    QCOMPARE(windowColour(m.window.statusBar()), QApplication::palette().color(QPalette::Window));

    // As painted: a check box shows the background colour beside its text (not the button
    // grey it fills with by default), the status bar the desktop's colour.
    const QImage check = m.chkMarcado->grab().toImage();
    // The rightmost pixel at mid height lies beyond the caption, where only the background shows.
    QCOMPARE(check.pixelColor(check.width() - 1, check.height() / 2), fundo);
    const QImage option = m.optProcurarCampo->grab().toImage();
    QCOMPARE(option.pixelColor(option.width() - 1, option.height() / 2), fundo);
    const QImage status = m.window.statusBar()->grab().toImage();
    QCOMPARE(status.pixelColor(status.width() / 2, status.height() / 2),
             QApplication::palette().color(QPalette::Window));

    // The toolbar shows the gradient from the background at the top to the foreground at the
    // bottom, and keeps it when its height changes.
    for (int height : {0, 60}) {
        if (height) {
            m.tlb1->setFixedHeight(height);
            QTRY_COMPARE(m.tlb1->height(), height);
        }
        const int h = m.tlb1->height();
        const QImage shot = m.tlb1->grab().toImage();
        const int x = shot.width() - 2;  // right of the buttons
        // Row h / 2 is line h / 2 + 1 of h in the gradient.
        QCOMPARE(shot.pixelColor(x, h / 2),
                 toQColor(theme::degradeLine(h / 2 + 1, h, cores.cor_fundo, cores.cor_frente)));
        // The bottom row is the last line, the foreground itself.
        QCOMPARE(shot.pixelColor(x, h - 1), frente);
    }
}

void TestTheme::aplicaCoresPrincipalTextAlreadySet() {
    MainWindow m;
    const theme::Cores cores;
    setTextColour(m.lblCampo1, toQColor(cores.cor_frente));
    // As with Aplica_Cores, a sample already in the foreground skips the text colours but not the
    // backgrounds.
    theme::Aplica_Cores_Principal(m.parts(), cores);
    QCOMPARE(windowColour(&m.window), toQColor(cores.cor_fundo));
    QCOMPARE(textColour(m.lblNseq), desktopText());
    QCOMPARE(textColour(m.chkMarcado), desktopText());
}

void TestTheme::readableText_data() {
    QTest::addColumn<QColor>("preferred");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("chosen");
    // readableOn keeps the preferred colour when it reaches 4.5:1 on the background; the other
    // rows show black or white taken instead.
    QTest::newRow("white on the dark blue stays")
        << QColor(Qt::white) << QColor(32, 0, 159) << QColor(Qt::white);
    QTest::newRow("white on the middle colour: black")
        << QColor(Qt::white) << QColor(144, 128, 207) << QColor(Qt::black);
    QTest::newRow("dark blue on dark blue: white")
        << QColor(0, 0, 255) << QColor(32, 0, 159) << QColor(Qt::white);
    QTest::newRow("yellow chosen on black stays")
        << QColor(Qt::yellow) << QColor(Qt::black) << QColor(Qt::yellow);
}

void TestTheme::readableText() {
    QFETCH(QColor, preferred);
    QFETCH(QColor, background);
    QFETCH(QColor, chosen);
    QCOMPARE(theme::readableOn(preferred, background), chosen);
    QVERIFY(theme::contrastRatio(chosen, background) >= 4.5);
    // Black on white is the top of the scale, 21:1, checked to one decimal as 210.
    QCOMPARE(qRound(theme::contrastRatio(Qt::black, Qt::white) * 10), 210);
}

// The filter window's frames have the middle colour behind them: their text is black there, and
// white on the window itself.
void TestTheme::textReadableOnTheMiddleColour() {
    QDialog window;
    auto* label = new QLabel(QStringLiteral("Sexo:"), &window);
    auto* frame = new QGroupBox(QStringLiteral("Filtrar os marcados:"), &window);
    auto* inFrame = new QLabel(QStringLiteral("Tipo:"), frame);
    auto* option = new QRadioButton(QStringLiteral("com"), frame);
    const theme::Cores cores;
    // In the filter window, frames take the middle colour, and their text turns black, nested
    // labels and options included; the label on the window itself stays white.
    theme::Aplica_Cores(&window, label, cores, true);
    QCOMPARE(textColour(label), QColor(Qt::white));
    QCOMPARE(windowColour(frame), theme::toQColor(cores.cor_media));
    QCOMPARE(textColour(frame), QColor(Qt::black));
    QCOMPARE(textColour(inFrame), QColor(Qt::black));
    QCOMPARE(textColour(option), QColor(Qt::black));
    // Elsewhere the frames have the window's own colour, and white text.
    QDialog other;
    auto* sample = new QLabel(QStringLiteral("Nome:"), &other);
    auto* box = new QGroupBox(QStringLiteral("Medidas"), &other);
    // A group box named like a picture is still a frame. Without the flag it has the window's
    // colour and white text.
    box->setObjectName(QStringLiteral("picLivre_4"));
    theme::Aplica_Cores(&other, sample, cores);
    QCOMPARE(textColour(box), QColor(Qt::white));
}

void TestTheme::listsNamedByTheirLabels() {
    QDialog window;
    auto* label = new QLabel(QStringLiteral("&Campos disponíveis:"), &window);
    auto* list = new QListWidget(&window);
    // The buddy label's caption, without its "&", becomes the list's accessible name.
    label->setBuddy(list);
    auto* named = new QListWidget(&window);
    named->setAccessibleName(QStringLiteral("Já nomeada"));
    (new QLabel(QStringLiteral("Outro rótulo"), &window))->setBuddy(named);
    auto* input = new QLineEdit(&window);
    (new QLabel(QStringLiteral("Nome:"), &window))->setBuddy(input);
    // Aplica_Cores also names lists after their buddy labels. It keeps a name already given and
    // leaves line edits unnamed.
    theme::Aplica_Cores(&window, label, theme::Cores());
    QCOMPARE(list->accessibleName(), QStringLiteral("Campos disponíveis:"));
    QCOMPARE(named->accessibleName(), QStringLiteral("Já nomeada"));
    QCOMPARE(input->accessibleName(), QString());  // a line edit is heard by its label already
}

// QTEST_MAIN builds the QApplication needed for widgets and palettes.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
