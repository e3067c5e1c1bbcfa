"""Stand-in authorisation server for the OAuth tests, on 127.0.0.1.

/authorize checks the client, the loopback redirect, the S256 challenge and
the state, then redirects with a code (or the error of the case). /token
checks the grant, the code, the verifier's SHA-256, the client and the
secret, then answers the JSON of the case. The case is read from the JSON
file named on the command line at every request. Prints its port first.
"""
import base64
import hashlib
import http.server
import json
import secrets
import sys
import urllib.parse

CASE_FILE = sys.argv[1]
codes = {}


def load_case():
    with open(CASE_FILE, encoding="utf-8") as f:
        return json.load(f)


def b64url_sha256(text):
    digest = hashlib.sha256(text.encode("ascii")).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode("ascii")


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body, content_type="application/json", headers=()):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        case = load_case()
        url = urllib.parse.urlsplit(self.path)
        if url.path != "/authorize":
            return self.answer(404, "{}")
        q = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
        redirect = q.get("redirect_uri", "")
        checks = [
            q.get("response_type") == "code",
            q.get("client_id") == case["client_id"],
            redirect.startswith("http://127.0.0.1:") or redirect.startswith("https://127.0.0.1:"),
            redirect.endswith("/"),
            q.get("code_challenge_method") == "S256",
            len(q.get("code_challenge", "")) == 43,
            len(q.get("state", "")) >= 16,
            q.get("scope", "") == case.get("scope", ""),
        ]
        if not all(checks):
            return self.answer(400, '{"error":"invalid_request"}')
        state = q["state"]
        if case.get("wrong_state"):
            state = "not-" + state
        if case.get("error"):
            location = redirect + "?error=" + case["error"] + "&error_description=" + case.get(
                "error_description", "") + "&state=" + state
        else:
            code = "" if case.get("empty_code") else "code-" + secrets.token_hex(8)
            codes[code] = (q["code_challenge"], redirect)
            location = redirect + "?code=" + code + "&state=" + urllib.parse.quote(state)
        self.answer(302, "", "text/plain", [("Location", location)])

    def do_POST(self):
        case = load_case()
        length = int(self.headers.get("Content-Length", "0"))
        form = dict(urllib.parse.parse_qsl(self.rfile.read(length).decode("ascii"), keep_blank_values=True))
        if self.path != "/token" or self.headers.get("Accept") != "application/json":
            return self.answer(400, '{"error":"invalid_request"}')
        ok = form.get("client_id") == case["client_id"] and form.get("client_secret") == case.get("client_secret")
        grant = form.get("grant_type")
        if grant == "authorization_code":
            challenge, redirect = codes.pop(form.get("code"), (None, None))
            ok = ok and challenge is not None and b64url_sha256(form.get("code_verifier", "")) == challenge
            ok = ok and form.get("redirect_uri") == redirect
        elif grant == "refresh_token":
            ok = ok and form.get("refresh_token") == case.get("refresh_token")
        else:
            ok = False
        if not ok:
            return self.answer(400, '{"error":"invalid_grant"}')
        self.answer(case.get("status", 200), case["answer"])


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
