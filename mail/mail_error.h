#pragma once
// A failure of a run, in words for the user (Portuguese), with the server's answer when there
// was one.
#include <QString>

namespace mail {

struct MailError {
    QString description;
};

}  // namespace mail
