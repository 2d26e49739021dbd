#!/usr/bin/python3
"""The SMTP sink of the test servers: accepts every message and keeps it.

Serves SMTP (STARTTLS offered, not required) and SMTPS on sockets servers.py
has bound already and hands over by descriptor number. AUTH PLAIN and LOGIN
check the users Dovecot knows (a passwd-file per login, read at each AUTH, so
users the tests add are known at once); AUTH is allowed without TLS and is not
required, so tests can see what a client sends either way.

Each message becomes two files in the spool folder: NNNNNNNN.eml (the data as
received) and NNNNNNNN.json (envelope, login, TLS), the .json renamed into
place last. A message is on disk before the client gets its 250.
"""

import argparse
import asyncio
import json
import logging
import os
import socket
import ssl
import sys
import time

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def password_of(users_dir, login):
    """The password in <users_dir>/<login>, Dovecot's passwd-file of that user.
    Logins are case-insensitive, as Dovecot makes them."""
    login = login.lower()
    name = login.decode("utf-8", "replace")
    if not name or "/" in name or name.startswith("."):
        return None
    try:
        with open(os.path.join(users_dir, name), "rb") as f:
            fields = f.readline().rstrip(b"\n").split(b":")
    except OSError:
        return None
    if len(fields) >= 2 and fields[0] == login and fields[1].startswith(b"{PLAIN}"):
        return fields[1][len(b"{PLAIN}"):]
    return None


class Spool:
    def __init__(self, folder):
        self.folder = folder
        numbers = [int(n.split(".")[0]) for n in os.listdir(folder)
                   if n.endswith(".json") and n.split(".")[0].isdigit()]
        self.next = max(numbers, default=0) + 1

    def save(self, record, data):
        name = "%08d" % self.next
        self.next += 1
        record["message"] = name + ".eml"
        for suffix, content in ((".eml", data), (".json", json.dumps(record, indent=1).encode())):
            tmp = os.path.join(self.folder, ".tmp-" + name + suffix)
            with open(tmp, "wb") as f:
                f.write(content)
            os.rename(tmp, os.path.join(self.folder, name + suffix))
        return name


class Handler:
    def __init__(self, spool, listener):
        self.spool = spool
        self.listener = listener

    async def handle_DATA(self, server, session, envelope):
        login = session.auth_data if session.authenticated else None
        record = {
            "listener": self.listener,
            "tls": self.listener == "smtps" or session.ssl is not None,
            "login": login,
            "mail_from": envelope.mail_from,
            "rcpt_to": list(envelope.rcpt_tos),
            "received": time.strftime("%Y-%m-%dT%H:%M:%S%z"),
        }
        name = self.spool.save(record, envelope.original_content or envelope.content or b"")
        logging.info("%s: %s from %s to %d recipient(s), login %s, %s", name, self.listener,
                     envelope.mail_from, len(envelope.rcpt_tos), login, "TLS" if record["tls"] else "plain")
        return "250 2.0.0 Message accepted"


def make_authenticator(users_dir):
    def authenticate(server, session, envelope, mechanism, auth_data):
        # aiosmtpd 1.4.3 sends no reply at all for a failure marked handled:
        # the client would wait forever.
        refused = AuthResult(success=False, handled=False)
        if not isinstance(auth_data, LoginPassword):
            return refused
        expected = password_of(users_dir, auth_data.login)
        if expected is None or expected != auth_data.password:
            return refused
        return AuthResult(success=True, auth_data=auth_data.login.decode("utf-8", "replace"))
    return authenticate


async def serve(args):
    loop = asyncio.get_running_loop()
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    spool = Spool(args.spool)
    authenticator = make_authenticator(args.users)

    def factory(listener, tls_context):
        def make():
            return SMTP(Handler(spool, listener), hostname="localhost", ident="Orvana test sink",
                        tls_context=tls_context, require_starttls=False,
                        auth_required=False, auth_require_tls=False,
                        authenticator=authenticator, enable_SMTPUTF8=True, loop=loop)
        return make

    plain = socket.socket(fileno=args.smtp_fd)
    implicit = socket.socket(fileno=args.smtps_fd)
    plain.listen(64)
    implicit.listen(64)
    await loop.create_server(factory("smtp", context), sock=plain)
    await loop.create_server(factory("smtps", None), sock=implicit, ssl=context)
    with open(args.ready, "w") as f:
        f.write("%d\n" % os.getpid())
    await asyncio.Event().wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--smtp-fd", type=int, required=True)
    parser.add_argument("--smtps-fd", type=int, required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--users", required=True)
    parser.add_argument("--spool", required=True)
    parser.add_argument("--ready", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    logging.basicConfig(filename=args.log, level=logging.INFO,
                        format="%(asctime)s %(name)s %(levelname)s %(message)s")
    # aiosmtpd logs each command line at INFO, AUTH credentials included.
    logging.getLogger("mail.log").setLevel(logging.WARNING)
    try:
        asyncio.run(serve(args))
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
