#!/usr/bin/python3
"""A real SMTP server on loopback for the mail tests and the benchmark.

Listens on 127.0.0.1 at a free port and prints "PORT <n>" on its first line once it accepts.
Every accepted message is written to <folder>/NNNNN.eml (the bytes as received), with
<folder>/NNNNN.json holding what Python's own e-mail parser reads in it (headers decoded, the
text, the attachments), and one line per message is appended to <folder>/envelopes.jsonl:
{"n", "from", "rcpt", "connection"}.
<folder>/connections holds the number of connections opened so far.

Options:
  --refuse ADDRESS   answers 550 to RCPT TO of that address
  --auth USER:PASS   requires AUTH (PLAIN or LOGIN, allowed without TLS) with these credentials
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
import sys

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
    def __init__(self, folder, refuse, store_files, parse_files=True):
        self.folder = folder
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

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refuse:
            return "550 5.1.1 <%s>: Recipient address rejected: User unknown" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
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
                                   "connection": session.connection_number}) + "\n")
        return "250 Message accepted for delivery"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("folder")
    p.add_argument("--refuse", action="append", default=[])
    p.add_argument("--auth")
    p.add_argument("--no-files", action="store_true")
    p.add_argument("--no-parse", action="store_true")
    a = p.parse_args()
    os.makedirs(a.folder, exist_ok=True)
    recorder = Recorder(a.folder, a.refuse, not a.no_files, not a.no_parse)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and a.auth is not None and \
            (auth_data.login + b":" + auth_data.password).decode("utf-8") == a.auth
        return AuthResult(success=ok, handled=False)

    def factory():
        kwargs = dict(hostname="localhost", ident="telmora-test-sink")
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
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
    port = server.sockets[0].getsockname()[1]
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()
    try:
        loop.run_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
