// Small corrections of the person inputs' look, so that every value reads well on the themed
// window: the number and date of registration stand on a light field, and crowded titles get
// their room.
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>

#include "people/person_screen.h"

namespace people {

void PersonScreen::tidyInputs() {
    // The theme writes these two values in black: they need a light field under them.
    for (const char* n : {"lblNseq", "lblDtCadastro"}) {
        if (auto* l = control<QLabel>(n)) {
            l->setAutoFillBackground(true);
            QPalette p = l->palette();
            p.setColor(QPalette::Window, QColor(0xF4, 0xF4, 0xF4));
            l->setPalette(p);
        }
    }
    // The country input stood against the state input's end, its title over both.
    auto* pais = control<QLineEdit>("txtPais");
    auto* uf = control<QLineEdit>("txtEstado");
    auto* title = control<QLabel>("lblPais");
    if (pais && uf && title) {
        const int right = pais->x() + pais->width();
        const int left = std::max(pais->x(), uf->x() + uf->width() + title->width() + 4);
        pais->setGeometry(left, pais->y(), right - left, pais->height());
        title->move(left - title->width(), title->y());
    }
    // The match options in a face that fits the search panel.
    for (const char* n : {"optProcurar_0", "optProcurar_1"}) {
        if (auto* o = control<QRadioButton>(n)) {
            QFont f = o->font();
            f.setPixelSize(11);
            o->setFont(f);
        }
    }
}

}  // namespace people
