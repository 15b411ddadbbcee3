#pragma once
// The main window on a server database follows what other desks do (db/live.h): the person on
// screen read again when another desk changed it and nothing is typed here, the counter and the
// selection following people added and deleted elsewhere, the choosers and an open reference
// editor their lists, the photo shown; and the status bar says how many other desks have the
// database open.
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

#include "db/live.h"

class QLabel;

namespace shell {

class frmEntrada;

class LiveDesk : public QObject {
    Q_OBJECT
  public:
    explicit LiveDesk(frmEntrada& w);
    ~LiveDesk() override;

    // The status bar's words for n other desks (-1: not known).
    static QString othersText(int n);
    // The listener of the database open now; null for a file or none.
    db::LiveChanges* listener() const { return live_.get(); }

  private:
    // Listens to the database open now, once per database; detach forgets it (it closes).
    void attach();
    void detach();
    void heard(const QList<db::LiveChange>& changes);
    // Does what was heard as soon as the screen allows it (nothing typed, no window over it).
    void apply();
    bool screenBusy() const;
    void followPeople();
    void countDesks();
    void showDesks(int n);

    frmEntrada& w_;
    std::unique_ptr<db::LiveChanges> live_;
    const void* attachedTo_ = nullptr;
    QString sharedFolder_;  // the photo folder whose photos the server keeps
    QLabel* lblOutrosComputadores_ = nullptr;
    QTimer retry_;
    QTimer desks_;
    bool recount_ = false;
    bool reload_ = false;
    bool photos_ = false;
};

}  // namespace shell
