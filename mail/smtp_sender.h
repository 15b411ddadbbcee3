#pragma once
// Messages handed to an SMTP server through libcurl. A connection is kept from one message to
// the next; when the server ends it (a limit of messages per connection, a 421, a drop) the
// next message opens a new one, and once the server's limit is known, connections are renewed
// before reaching it. A message in flight can be stopped at any moment through a CancelFlag,
// and a server that stays silent too long is given up.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "mail/account.h"

namespace mail {

class CancelFlag;

struct SenderOptions {
    int stallSeconds = 60;               // silence after which the server is given up
    const CancelFlag* cancel = nullptr;  // looked at several times a second
    QByteArray ehloName;                 // empty: ehloNameFor() the server
};

class SmtpSender {
  public:
    SmtpSender(const Account& account, const QString& password, SenderOptions options = {});
    ~SmtpSender();
    SmtpSender(const SmtpSender&) = delete;
    SmtpSender& operator=(const SmtpSender&) = delete;

    // Sends one message from the account's sender to the envelope recipients (To, Cc and Bcc
    // alike). handedOver is called once the whole message is on its way to the server: from
    // then on, until the answer, the server may have taken it. Throws MailError (its kind says
    // what to do next) when the server does not take the message.
    void send(const QStringList& recipients, const QByteArray& message,
              const std::function<void()>& handedOver = {});

    // The next message goes over a new connection.
    void reconnect();
    // Connections opened so far, and the messages the server allows on one (0: not known).
    int connectionsOpened() const;
    int messagesPerConnection() const;

    // The address libcurl talks to ("smtp://host:587/name"), and the name given in EHLO.
    QString url() const;
    QByteArray ehloName() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> d;
};

// The name for EHLO: the machine's full name (one with a dot) when it has one; else the
// address literal of the local address ("[192.0.2.7]", "[IPv6:2001:db8::7]").
QByteArray chooseEhloName(const QString& fullName, const QString& localAddress);
// The same for a connection to server:port from this machine.
QByteArray ehloNameFor(const QString& server, int port);

}  // namespace mail
