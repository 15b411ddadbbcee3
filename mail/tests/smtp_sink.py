#!/usr/bin/python3
"""A real SMTP server on loopback for the mail tests and the benchmark.

Listens on 127.0.0.1 at a free port and prints "PORT <n>" on its first line once it accepts.
Every accepted message is written to <folder>/NNNNN.eml (the bytes as received), with
<folder>/NNNNN.json holding what Python's own e-mail parser reads in it (headers decoded, the
text, the attachments), and one line per message is appended to <folder>/envelopes.jsonl:
{"n", "from", "rcpt", "connection"}.
<folder>/connections holds the number of connections opened so far.

Every envelope line also holds "helo" (the name the client gave in EHLO) and "t" (the
server's monotonic clock when the message was accepted, in seconds).

Options:
  --refuse ADDRESS   answers 550 to RCPT TO of that address
  --max-per-connection N
                     after N messages on one connection answers the next MAIL with 421 and
                     closes the connection, as mail servers limit messages per connection
  --fail STEP:K:CODE answers the K-th MAIL, RCPT or DATA (counted over the whole run, from 1)
                     with CODE instead of taking it; a 421 also closes the connection; with
                     "K+" the K-th and every later one
  --drop STEP:K      closes the connection without a word at the K-th MAIL, RCPT or DATA
                     (at DATA: after the whole message came, before it is taken)
  --stall STEP:K     stops answering at the K-th MAIL, RCPT or DATA (the connection stays open)
  --tls-cert FILE --tls-key FILE
                     offers STARTTLS with this certificate (or, with --implicit-tls, speaks TLS
                     from the first byte)
  --auth USER:PASS   requires AUTH (PLAIN or LOGIN, allowed without TLS) with these credentials
  --auth-busy N      answers the first N logins "454 4.7.0 Temporary authentication failure"
  --no-files         records envelopes only (for the benchmark)
  --no-parse         writes the .eml files but not their parsed .json (for the benchmark)
"""
import argparse
import asyncio
import base64
import email
import email.policy
import json
import os
import ssl
import sys
import time

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def parse(raw):
    """What a standard reader makes of the message."""
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    old = email.message_from_bytes(raw)  # undecoded header values
    out = {
        "header_names": list(msg.keys()),
        "from": str(msg.get("From", "")),
        "to": str(msg.get("To", "")),
        "subject": str(msg.get("Subject", "")),
        "subject_raw": old.get("Subject", ""),
        "date": str(msg.get("Date", "")),
        "date_valid": msg.get("Date") is not None and msg["Date"].datetime is not None,
        "message_id": str(msg.get("Message-ID", "")),
        "mime_version": str(msg.get("MIME-Version", "")),
        "content_type": msg.get_content_type(),
        "body": None,
        "attachments": [],
        "defects": [str(d) for d in msg.defects],
    }
    for part in msg.walk():
        out["defects"] += [str(d) for d in part.defects]
        if part.is_multipart():
            continue
        if part.get_filename():
            out["attachments"].append({
                "filename": part.get_filename(),
                "type": part.get_content_type(),
                "data": base64.b64encode(part.get_payload(decode=True)).decode("ascii"),
            })
        elif part.get_content_type() == "text/plain" and out["body"] is None:
            out["body"] = part.get_content()
            out["charset"] = part.get_content_charset()
    return out


class Recorder:
    def __init__(self, folder, refuse, store_files, parse_files=True, max_per_connection=0,
                 fail=(), drop=(), stall=()):
        self.folder = folder
        self.max_per_connection = max_per_connection
        # {(STEP, K): CODE}, {(STEP, K)}: what happens at the K-th command of a step; a
        # failure at "K+" happens at the K-th and every one after it.
        self.fail = {(s, int(k.rstrip("+"))): c for s, k, c in fail if not k.endswith("+")}
        self.fail_from = {s: (int(k[:-1]), c) for s, k, c in fail if k.endswith("+")}
        self.drop = {(s, int(k)) for s, k in drop}
        self.stall = {(s, int(k)) for s, k in stall}
        self.seen = {"MAIL": 0, "RCPT": 0, "DATA": 0}
        self.parse_files = parse_files
        self.refuse = {a.lower() for a in refuse}
        self.store_files = store_files
        self.count = 0
        self.connections = 0
        self.log = open(os.path.join(folder, "envelopes.jsonl"), "a", buffering=1)

    def connected(self):
        self.connections += 1
        with open(os.path.join(self.folder, "connections"), "w") as f:
            f.write(str(self.connections))
        return self.connections

    async def misbehave(self, server, step):
        """What the options ask of this command: None to go on, or the status to answer."""
        self.seen[step] += 1
        key = (step, self.seen[step])
        if key in self.stall:
            await asyncio.sleep(3600)
        if key in self.drop:
            server.transport.abort()
            return "421 dropped"
        code = self.fail.get(key)
        if code is None and step in self.fail_from and self.seen[step] >= self.fail_from[step][0]:
            code = self.fail_from[step][1]
        if code is not None:
            if code.startswith("421"):
                asyncio.get_running_loop().call_soon(server.transport.close)
            return "%s 4.3.0 Temporary failure, try again later" % code \
                if code.startswith("4") else "%s 5.7.1 Refused" % code
        return None

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        done = getattr(session, "messages", 0)
        if self.max_per_connection and done >= self.max_per_connection:
            asyncio.get_running_loop().call_soon(server.transport.close)
            return "421 4.7.0 Too many messages for this connection"
        status = await self.misbehave(server, "MAIL")
        if status:
            return status
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        status = await self.misbehave(server, "RCPT")
        if status:
            return status
        if address.lower() in self.refuse:
            return "550 5.1.1 <%s>: Recipient address rejected: User unknown" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        status = await self.misbehave(server, "DATA")
        if status:
            return status
        session.messages = getattr(session, "messages", 0) + 1
        self.count += 1
        n = self.count
        if self.store_files:
            raw = envelope.original_content or envelope.content
            with open(os.path.join(self.folder, "%05d.eml" % n), "wb") as f:
                f.write(raw)
            if self.parse_files:
                with open(os.path.join(self.folder, "%05d.json" % n), "w") as f:
                    json.dump(parse(raw), f)
        self.log.write(json.dumps({"n": n, "from": envelope.mail_from,
                                   "rcpt": envelope.rcpt_tos,
                                   "connection": session.connection_number,
                                   "helo": session.host_name,
                                   "t": time.monotonic()}) + "\n")
        return "250 Message accepted for delivery"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("folder")
    p.add_argument("--refuse", action="append", default=[])
    p.add_argument("--auth")
    p.add_argument("--no-files", action="store_true")
    p.add_argument("--no-parse", action="store_true")
    p.add_argument("--max-per-connection", type=int, default=0)
    p.add_argument("--auth-busy", type=int, default=0)
    p.add_argument("--fail", action="append", default=[])
    p.add_argument("--drop", action="append", default=[])
    p.add_argument("--stall", action="append", default=[])
    p.add_argument("--tls-cert")
    p.add_argument("--tls-key")
    p.add_argument("--implicit-tls", action="store_true")
    a = p.parse_args()
    os.makedirs(a.folder, exist_ok=True)
    recorder = Recorder(a.folder, a.refuse, not a.no_files, not a.no_parse,
                        a.max_per_connection, [f.split(":") for f in a.fail],
                        [d.split(":") for d in a.drop], [s.split(":") for s in a.stall])
    context = None
    if a.tls_cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.tls_cert, a.tls_key)

    busy = [a.auth_busy]

    def authenticator(server, session, envelope, mechanism, auth_data):
        if busy[0] > 0:
            busy[0] -= 1
            return AuthResult(success=False, handled=False,
                              message="454 4.7.0 Temporary authentication failure")
        ok = isinstance(auth_data, LoginPassword) and a.auth is not None and \
            (auth_data.login + b":" + auth_data.password).decode("utf-8") == a.auth
        return AuthResult(success=ok, handled=False)

    def factory():
        kwargs = dict(hostname="localhost", ident="telmora-test-sink")
        if context is not None and not a.implicit_tls:
            kwargs.update(tls_context=context)
        if a.auth:
            kwargs.update(authenticator=authenticator, auth_required=True,
                          auth_require_tls=False)
        s = SMTP(recorder, **kwargs)
        number = recorder.connected()
        orig = s.connection_made

        def made(transport, _orig=orig, _n=number):
            _orig(transport)
            s.session.connection_number = _n
        s.connection_made = made
        return s

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        factory, "127.0.0.1", 0, ssl=context if a.implicit_tls else None))
    port = server.sockets[0].getsockname()[1]
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()
    try:
        loop.run_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
