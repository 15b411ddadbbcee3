#pragma once
// The progress of a long command on the error stream: a line every tenth of the way, made of a
// text with %1 (done) and %2 (total), e.g. "%1 de %2 registros copiados...".
#include <QString>
#include <cstdio>

#include "db/chunked.h"

namespace tools {

class TenthsProgress : public db::WorkObserver {
  public:
    explicit TenthsProgress(QString text) : text_(std::move(text)) {}
    void progress(qint64 done, qint64 total) override {
        const int tenth = total > 0 ? int(done * 10 / total) : 10;
        if (tenth == last_) return;
        last_ = tenth;
        std::fputs((text_.arg(done).arg(total) + QLatin1Char('\n')).toLocal8Bit().constData(),
                   stderr);
    }

  private:
    QString text_;
    int last_ = -1;
};

}  // namespace tools
