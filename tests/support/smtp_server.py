#!/usr/bin/python3
"""A submission server for the mail tests: AUTH PLAIN/LOGIN over implicit TLS (or STARTTLS),
delivering every accepted message into a Maildir folder and writing one JSON line per message
(envelope and file) to a log, so a test can read what reached the server.

Recipients whose local part starts with "refused" are refused with 550."""
import argparse
import json
import os
import signal
import ssl
import sys
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Delivery:
    def __init__(self, maildir, log, uid, gid):
        self.maildir = maildir
        self.log = log
        self.uid = uid
        self.gid = gid
        self.count = 0
        self.lock = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.split("@")[0].lower().startswith("refused"):
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            name = "%d.smtp%d.%d.test" % (int(time.time()), os.getpid(), self.count)
        tmp = os.path.join(self.maildir, "tmp", name)
        with open(tmp, "wb") as f:
            f.write(envelope.original_content.replace(b"\r\n", b"\n"))
        if self.uid >= 0:
            os.chown(tmp, self.uid, self.gid)
        final = os.path.join(self.maildir, "new", name)
        os.rename(tmp, final)
        with self.lock, open(self.log, "a") as f:
            f.write(json.dumps({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                                "file": final}) + "\n")
        return "250 Message accepted for delivery"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password-file", required=True)
    p.add_argument("--maildir", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--uid", type=int, default=-1)
    p.add_argument("--gid", type=int, default=-1)
    p.add_argument("--starttls", action="store_true")
    a = p.parse_args()
    with open(a.password_file) as f:
        password = f.read().strip()

    def authenticate(server, session, envelope, mechanism, data):
        ok = isinstance(data, LoginPassword) and \
            data.login.decode() == a.user and data.password.decode() == password
        # Not handled here: the server answers a refused login with 535 itself.
        return AuthResult(success=ok, handled=False)

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(a.cert, a.key)
    handler = Delivery(a.maildir, a.log, a.uid, a.gid)
    options = dict(hostname="127.0.0.1", port=a.port, authenticator=authenticate,
                   auth_required=True, ready_timeout=10)
    if a.starttls:
        options.update(tls_context=context, require_starttls=True)
    else:
        # The whole connection is TLS: authentication needs no STARTTLS first.
        options.update(ssl_context=context, auth_require_tls=False)
    controller = Controller(handler, **options)
    controller.start()
    print("ready", flush=True)
    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: done.set())
    signal.signal(signal.SIGINT, lambda *_: done.set())
    # Ends with the test that started it, even when that test dies without stopping it.
    while not done.wait(0.2):
        if os.getppid() == 1:
            break
    controller.stop()


if __name__ == "__main__":
    sys.exit(main())
