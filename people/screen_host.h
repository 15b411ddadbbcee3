#pragma once
// What the person screen asks of the main window around it. The window implements it and hands
// itself in when it builds the screen, so the screen is never without one.
#include <QString>

#include "db/connection.h"

namespace people {

class ScreenHost {
  public:
    // The read-only look of the window (buttons in red, the notice shown).
    virtual void Modo_Leitura(bool readOnly) = 0;
    // May the caller leave the shown person? Asks about unsaved changes and saves on Yes.
    virtual bool Verifica_Alteracoes() = 0;
    // The transient message strip.
    virtual void Mens(const QString& text) = 0;
    // The parameters of the open database (defaults of a new person).
    virtual const db::DbParameters& parameters() const = 0;
    // The images folder of the open database ("" with none open), ending in "/".
    virtual QString imagesFolder() const = 0;
    // Where the dialler is, ending in "/".
    virtual QString programFolder() const = 0;
    // The criterion of the last search, which find-next repeats; held by the window.
    virtual QString& lastCriterion() = 0;

  protected:
    ~ScreenHost() = default;
};

}  // namespace people
