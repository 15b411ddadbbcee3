#pragma once
// Messages handed to an SMTP server through libcurl, over one connection kept for a whole run
// (libcurl reuses it from one message to the next and says QUIT when the sender goes).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "mail/account.h"

namespace mail {

class SmtpSender {
  public:
    // keepAlive is called now and then while a message travels, so a window can repaint.
    SmtpSender(const Account& account, const QString& password,
               std::function<void()> keepAlive = {});
    ~SmtpSender();
    SmtpSender(const SmtpSender&) = delete;
    SmtpSender& operator=(const SmtpSender&) = delete;

    // Sends one message from the account's sender to the envelope recipients (To, Cc and Bcc
    // alike). Throws MailError, in Portuguese with the server's last answer, when the server
    // does not accept it.
    void send(const QStringList& recipients, const QByteArray& message);

    // The address libcurl talks to ("smtp://host:587"), for messages.
    QString url() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> d;
};

}  // namespace mail
