#pragma once
// The colour theme: a background and a foreground colour the user chooses, the colour half-way
// between them, the gradient painter and the two procedures that colour a window.
//
// Colours are kept as in the settings: 24-bit values in blue-green-red order (&HBBGGRR) in 32
// bits; they become QColor only at the widgets.
//
// Which widgets a window's colouring touches (Qt has no picture box, so pictures go by name):
//   picture area  a widget whose object name begins with "pic" (usually a QLabel or a plain
//                 QWidget that shows a picture); never counted as a label or a frame
//   frame         a QGroupBox, or a widget of class QFrame itself (a panel); QFrame's
//                 subclasses (QLabel, lists, scroll areas, stacked pages) are not frames
//   option button a QRadioButton
//   check box     a QCheckBox
//   label         any other QLabel
// Only widgets of the window itself count (not those of windows it owns), and none of Qt's
// internal helpers (object names beginning with "qt_").
// A background is the palette's Window role with auto-fill on; a text colour is WindowText.
// Palettes, not style sheets, so the rest of each window keeps its own style.
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>

class QLabel;
class QWidget;

namespace theme {

using Bgr = std::uint32_t;

inline constexpr Bgr kDefaultBackground = 0x9F0020;  // dark blue: red 32, green 0, blue 159
inline constexpr Bgr kDefaultForeground = 0xFFFFFF;  // white

constexpr int redOf(Bgr c) {
    return static_cast<int>(c & 0xFFu);
}
constexpr int greenOf(Bgr c) {
    return static_cast<int>((c >> 8) & 0xFFu);
}
constexpr int blueOf(Bgr c) {
    return static_cast<int>((c >> 16) & 0xFFu);
}
constexpr Bgr bgr(int red, int green, int blue) {
    return (static_cast<Bgr>(blue & 0xFF) << 16) | (static_cast<Bgr>(green & 0xFF) << 8) |
           static_cast<Bgr>(red & 0xFF);
}
inline QColor toQColor(Bgr c) {
    return QColor(redOf(c), greenOf(c), blueOf(c));
}
inline Bgr toBgr(const QColor& c) {
    return bgr(c.red(), c.green(), c.blue());
}

// Half-way between the two colours, channel by channel, halves going to the even neighbour.
Bgr Cor_Media(Bgr cor_fundo, Bgr cor_frente);

// The program's colours. After the settings change, define() them again so the mean follows.
struct Cores {
    Bgr cor_fundo = kDefaultBackground;
    Bgr cor_frente = kDefaultForeground;
    Bgr cor_media = Cor_Media(kDefaultBackground, kDefaultForeground);

    void define(Bgr fundo, Bgr frente) {
        cor_fundo = fundo;
        cor_frente = frente;
        cor_media = Cor_Media(fundo, frente);
    }
    static Cores of(Bgr fundo, Bgr frente) {
        Cores c;
        c.define(fundo, frente);
        return c;
    }
};

// A gradient painted over picture, one line per pixel: direction "H" draws horizontal lines from
// cor1 at the top to cor2 at the bottom, any other direction vertical lines from cor1 at the left
// to cor2 at the right. Line k of N (k = 1 … N, the k-th row or column) has, per channel,
// cor1 + k × step rounded half to even, where step = (cor2 − cor1) / N is a float.
QImage Degrade(const QImage& picture, const QString& direction, Bgr cor1, Bgr cor2);
QImage Degrade(const QSize& size, const QString& direction, Bgr cor1, Bgr cor2);
// The colour of line k of n (exposed for the painters and the tests).
Bgr degradeLine(int k, int n, Bgr cor1, Bgr cor2);

enum class WidgetKind { Other, Picture, Frame, Option, Check, Label };
// A frame (QGroupBox) is a frame whatever its name: its title is text to colour.
WidgetKind kindOf(const QWidget* widget);

// The contrast ratio of two colours (1 to 21), as the web's accessibility guidelines count it.
double contrastRatio(const QColor& a, const QColor& b);
// The text colour to use on background: preferred when it stands out by 4.5:1, else black or
// white, whichever stands out more (cor_frente on cor_media is only 3.4:1 with the defaults).
QColor readableOn(const QColor& preferred, const QColor& background);
// Gives each list of window that a label names (its buddy) that label's text as its accessible
// name when it has none: screen readers hear a line edit's label, but never a list's.
void nameListsByTheirLabels(QWidget* window);

// A secondary window as it loads. When the window's background differs from cor_fundo, it gets
// cor_fundo, and its check boxes, picture areas, frames and option buttons get cor_fundo too
// (cor_media in the filter window). When the sample label's text colour differs from
// cor_frente, its check boxes, option buttons, frames and labels get cor_frente as text colour
// (or black or white where cor_frente would not stand out on what is behind them). Lists named
// by a label get that label as their accessible name.
void Aplica_Cores(QWidget* window, QLabel* sample, const Cores& cores, bool filterWindow = false);

// The parts of the main window its colours treat apart from the rest, handed in by the window.
struct MainWindowParts {
    QWidget* window = nullptr;
    QWidget* toolbar = nullptr;      // tlb1
    QList<QWidget*> middleColoured;  // fraOcorrencias, fraOcorrencias2, picMens
    const QLabel* sample = nullptr;  // lblCampo1
    QList<QWidget*> blackText;       // lblNseq, lblDtCadastro
};

// The main window: background cor_fundo for it and its frames, option buttons, check boxes and
// picture areas; the middle-coloured parts get cor_media; the toolbar gets the
// cor_fundo-to-cor_frente gradient. When the sample's text colour differs from cor_frente,
// frames, labels, check boxes and option buttons get cor_frente (or black or white where it would
// not stand out), then the black-text parts black. The menu bar and status bar keep the
// desktop's look.
void Aplica_Cores_Principal(const MainWindowParts& parts, const Cores& cores);

// The title banner lblFormCaption at the top of a secondary window: bold, a third larger.
QLabel* formCaption(QWidget* window);

}  // namespace theme
