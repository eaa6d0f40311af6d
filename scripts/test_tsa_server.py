#!/usr/bin/env python3
"""A throwaway RFC 3161 time-stamp server on 127.0.0.1 for tests and demonstrations.

Usage: test_tsa_server.py <tsa folder made by make_test_tsa.sh> [port]

Listens on 127.0.0.1 (port 0: one the system picks), prints the port on a line of its own
and answers POSTs to /TSAServer.aspx with `openssl ts -reply`. Paths that act up on purpose,
for the tests of a client's checks:
  /reject     the request is refused (the TSA accepts SHA-512 imprints only)
  /mismatch   a valid token, but for another imprint and another nonce
  /tampered   the right token with its time changed after signing (its signature fails)
  /error      HTTP 500
  /garbage    HTTP 200 with a body that is no time-stamp response
"""
import http.server
import os
import subprocess
import sys
import tempfile

MAX_QUERY = 64 * 1024


def make_handler(folder):
    config = os.path.join(folder, "tsa.cnf")

    def reply(query, section):
        with tempfile.TemporaryDirectory() as work:
            query_file = os.path.join(work, "query.tsq")
            reply_file = os.path.join(work, "reply.tsr")
            with open(query_file, "wb") as f:
                f.write(query)
            command = ["openssl", "ts", "-reply", "-config", config, "-queryfile", query_file, "-out", reply_file]
            if section:
                command[3:3] = ["-section", section]
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with open(reply_file, "rb") as f:
                return f.read()

    def tampered(reply_der):
        # The first GeneralizedTime is the token's genTime: change its last digit of seconds.
        at = reply_der.find(b"\x18\x0f")
        if at < 0:
            raise ValueError("no time in the reply")
        changed = bytearray(reply_der)
        digit = at + 2 + 13
        changed[digit] = ord("0") + (changed[digit] - ord("0") + 1) % 10
        return bytes(changed)

    def other_query():
        with tempfile.TemporaryDirectory() as work:
            data = os.path.join(work, "other.bin")
            with open(data, "wb") as f:
                f.write(os.urandom(32))
            return subprocess.run(["openssl", "ts", "-query", "-data", data, "-sha256", "-cert"],
                                  check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, format, *args):
            pass

        def answer(self, status, body, content_type="application/timestamp-reply"):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            if length <= 0 or length > MAX_QUERY:
                return self.answer(400, b"bad request", "text/plain")
            query = self.rfile.read(length)
            try:
                if self.path == "/TSAServer.aspx":
                    self.answer(200, reply(query, None))
                elif self.path == "/reject":
                    self.answer(200, reply(query, "tsa_reject"))
                elif self.path == "/tampered":
                    self.answer(200, tampered(reply(query, None)))
                elif self.path == "/mismatch":
                    self.answer(200, reply(other_query(), None))
                elif self.path == "/error":
                    self.answer(500, b"internal error", "text/plain")
                elif self.path == "/garbage":
                    self.answer(200, b"this is not a time-stamp response")
                else:
                    self.answer(404, b"not found", "text/plain")
            except subprocess.CalledProcessError:
                self.answer(500, b"openssl failed", "text/plain")

        def do_GET(self):
            self.answer(405, b"POST only", "text/plain")

    return Handler


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 0
    server = http.server.HTTPServer(("127.0.0.1", port), make_handler(os.path.abspath(sys.argv[1])))
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
