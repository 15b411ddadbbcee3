#pragma once
// What the database layer shows to the user. The application hands in its UI seam through this,
// so this folder needs no widgets; tests hand in a recorder.
#include <QString>

namespace db {

class Feedback {
  public:
    virtual ~Feedback() = default;
    // A message box with an OK button and the program title.
    virtual void message(const QString& text) = 0;
    // The busy mouse pointer on (true) or back to normal (false).
    virtual void busy(bool on) { (void)on; }
    // A long piece of work at open (bringing an older file up to date): what is being done and
    // how far, done of total steps; called with done == total at the end.
    virtual void progress(const QString& what, int done, int total) {
        (void)what;
        (void)done;
        (void)total;
    }
};

}  // namespace db
