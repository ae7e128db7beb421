#!/usr/bin/python3
"""A scripted HTTP server on 127.0.0.1 for the download tests.

Usage: http_peer.py PORT_FILE
Writes the port it listens on to PORT_FILE, serves the routes below and
stops by itself after two minutes.
"""
import base64
import http.server
import sys
import threading

BIG = bytes((i * 7) % 251 for i in range(1024 * 1024))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, location):
        headers = [("Location", location)] if location is not None else []
        self.answer(302, b"moved", headers)

    def do_GET(self):
        here = "http://127.0.0.1:%d" % self.server.server_address[1]
        path = self.path
        if path == "/ok":
            self.answer(200, "中文 body".encode("gbk"))
        elif path == "/big":
            self.answer(200, BIG)
        elif path == "/empty":
            self.answer(200)
        elif path == "/redirect":
            self.redirect(here + "/ok")
        elif path == "/redirect-twice":
            self.redirect(here + "/redirect")
        elif path == "/redirect-404":
            self.redirect(here + "/missing")
        elif path == "/redirect-ftp":
            self.redirect("ftp://127.0.0.1/file.txt")
        elif path == "/redirect-relative":
            self.redirect("/ok")
        elif path == "/redirect-none":
            self.redirect(None)
        elif path == "/secret":
            expected = "Basic " + base64.b64encode(b"user:pw").decode()
            if self.headers.get("Authorization") == expected:
                self.answer(200, b"secret body")
            else:
                self.answer(401, b"denied", [("WWW-Authenticate", 'Basic realm="exam"')])
        elif path == "/broken":
            self.wfile.write(b"THIS IS NOT HTTP\r\n\r\n")
            self.close_connection = True
        elif path == "/short":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.close_connection = True
        else:
            self.answer(404, b"not here")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Timer(120, server.shutdown).start()
    with open(sys.argv[1] + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    import os
    os.rename(sys.argv[1] + ".tmp", sys.argv[1])
    server.serve_forever()


if __name__ == "__main__":
    main()
