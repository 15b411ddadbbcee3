#pragma once
// A failure of a run or of one message, in words for the user (Portuguese), with the server's
// answer when there was one, and what kind of failure it is, so the run knows whether to try
// the same message again, leave one person out, or stop.
#include <QString>

namespace mail {

struct MailError {
    enum class Kind {
        Permanent,    // nothing more can be sent this way: the run stops
        Temporary,    // a 4xx answer or a connection that went away: try again shortly
        Recipient,    // one recipient refused for good (5xx at RCPT): leave that person out
        Unreachable,  // no connection could be made to the server
        Stalled,      // the server stopped answering
        Cancelled,    // the user stopped the run
    };
    MailError() = default;
    explicit MailError(QString text, Kind k = Kind::Permanent)
        : description(std::move(text)), kind(k) {}

    QString description;
    Kind kind = Kind::Permanent;
    QString recipient;  // Recipient: the address refused
    QString reply;      // the server's answer, when there was one
    // The connection had carried other messages first: most likely the server's own end of
    // it (a limit of messages per connection), worth a new one at once.
    bool afterOthers = false;
};

}  // namespace mail
