#!/usr/bin/env python3
"""HTTP peer of the network tests, on 127.0.0.1 and a port the system picks.

Prints "PORT <n>" once it listens. Paths:
  /echo            answers 200 with the request line, headers and body
  /status?code=C&size=N   answers status C with N bytes of "e"
  /bytes?size=N[&ignore_range=1]  N pattern bytes; honours "Range: bytes=a-" with 206
  /stall           promises 100 bytes, sends 10 and waits (bounded)
  /redirect?n=K    302 to /redirect?n=K-1; /redirect?n=0 answers 200 "done"
  /cut?size=N      promises N bytes, sends half and closes
  /auth            200 for Basic user:secret, else 401
  /dup             two X-Dup headers
  /flaky?size=N    HEAD promises N bytes; GET answers 404
  /goto?to=URL     302 to the URL
Every request's raw body is saved as <save_dir>/body-<n> with its headers in
<save_dir>/headers-<n> (n counts from 1) when --save-dir is given.
"""
import argparse
import base64
import http.server
import os
import socketserver
import ssl
import sys
import threading
import urllib.parse

STALL_BOUND_SECONDS = 30
counter_lock = threading.Lock()
counter = [0]
stop_stalling = threading.Event()


def pattern(size, start=0):
    return bytes((i % 251) for i in range(start, start + size))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            body = b""
            while True:
                line = self.rfile.readline()
                size = int(line.split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length > 0 else b""

    def save(self, body):
        if not self.server.save_dir:
            return
        with counter_lock:
            counter[0] += 1
            n = counter[0]
        with open(os.path.join(self.server.save_dir, "headers-%d" % n), "wb") as f:
            f.write(str(self.headers).encode("latin-1"))
        with open(os.path.join(self.server.save_dir, "body-%d" % n), "wb") as f:
            f.write(body)

    def answer(self, code, body, headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def handle_any(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        body = self.read_body()
        self.save(body)
        path = url.path
        if path == "/echo":
            text = ("%s %s\r\n" % (self.command, self.path)).encode("latin-1")
            text += str(self.headers).encode("latin-1") + body
            self.answer(200, text)
        elif path == "/status":
            self.answer(int(query.get("code", "200")), b"e" * int(query.get("size", "0")))
        elif path == "/bytes":
            size = int(query.get("size", "0"))
            wanted = self.headers.get("Range", "")
            if wanted.startswith("bytes=") and wanted.endswith("-") and not query.get("ignore_range"):
                start = int(wanted[6:-1])
                self.answer(206, pattern(size - start, start),
                            [("Content-Range", "bytes %d-%d/%d" % (start, size - 1, size))])
            else:
                self.answer(200, pattern(size))
        elif path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"s" * 10)
            self.wfile.flush()
            stop_stalling.wait(STALL_BOUND_SECONDS)
            self.close_connection = True
        elif path == "/redirect":
            n = int(query.get("n", "0"))
            if n <= 0:
                self.answer(200, b"done")
            else:
                self.answer(302, b"", [("Location", "/redirect?n=%d" % (n - 1))])
        elif path == "/cut":
            size = int(query.get("size", "0"))
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            self.wfile.write(pattern(size // 2))
            self.wfile.flush()
            self.close_connection = True
        elif path == "/auth":
            expected = "Basic " + base64.b64encode(b"user:secret").decode()
            if self.headers.get("Authorization", "") == expected:
                self.answer(200, b"welcome")
            else:
                self.answer(401, b"denied", [("WWW-Authenticate", 'Basic realm="test"')])
        elif path == "/goto":
            self.answer(302, b"", [("Location", query.get("to", "/"))])
        elif path == "/flaky":
            size = int(query.get("size", "0"))
            if self.command == "HEAD":
                self.send_response(200)
                self.send_header("Content-Length", str(size))
                self.end_headers()
            else:
                self.answer(404, b"gone for now")
        elif path == "/dup":
            self.answer(200, b"dup", [("X-Dup", "first"), ("X-Dup", "second")])
        else:
            self.answer(404, b"no such path")

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = handle_any


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--save-dir", default="")
    parser.add_argument("--cert", default="")
    parser.add_argument("--key", default="")
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    server.save_dir = args.save_dir
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()
    try:
        server.serve_forever()
    finally:
        stop_stalling.set()


if __name__ == "__main__":
    main()
