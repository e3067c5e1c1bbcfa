#!/usr/bin/env python3
"""A loopback SMTP peer for the e-mail tests.

Listens on 127.0.0.1 on a port the system picks and prints it on one line.
Every accepted message is stored in the output folder as <n>.eml (its
bytes) and <n>.env (the sender, then one recipient a line), written last. It stops when its standard input closes, so it never
outlives the test that started it.

  --mode plain|starttls|implicit   TLS offered (certificate made in --folder)
  --folder DIR                      where messages and the certificate go
  --user NAME --password TEXT      AUTH required for a send (over TLS)
"""

import argparse
import asyncio
import os
import ssl
import subprocess
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

REFUSED = "reject@example.com"


def make_certificate(folder):
    cert = os.path.join(folder, "cert.pem")
    key = os.path.join(folder, "key.pem")
    if not os.path.exists(cert):
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
             "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    return context


class Handler:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address == REFUSED:
            return "550 5.1.1 No such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        path = os.path.join(self.folder, "%d" % self.count)
        with open(path + ".eml", "wb") as out:
            out.write(envelope.original_content)
        with open(path + ".tmp", "w") as out:
            out.write("\n".join([envelope.mail_from] + envelope.rcpt_tos) + "\n")
        os.rename(path + ".tmp", path + ".env")
        return "250 Message accepted for delivery"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", default="plain", choices=["plain", "starttls", "implicit"])
    parser.add_argument("--folder", required=True)
    parser.add_argument("--user")
    parser.add_argument("--password")
    args = parser.parse_args()

    context = make_certificate(args.folder) if args.mode != "plain" else None
    handler = Handler(args.folder)

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and args.user is not None
              and auth_data.login == args.user.encode("utf-8")
              and auth_data.password == args.password.encode("utf-8"))
        return AuthResult(success=ok, handled=False)

    def factory():
        return SMTP(handler, hostname="localhost",
                    tls_context=context if args.mode == "starttls" else None,
                    authenticator=authenticate if args.user else None,
                    auth_required=bool(args.user),
                    auth_require_tls=args.mode != "implicit")

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        factory, host="127.0.0.1", port=0, ssl=context if args.mode == "implicit" else None))
    print(server.sockets[0].getsockname()[1], flush=True)

    def on_input():
        if not os.read(sys.stdin.fileno(), 4096):
            loop.stop()

    loop.add_reader(sys.stdin.fileno(), on_input)
    loop.run_forever()
    server.close()


if __name__ == "__main__":
    main()
