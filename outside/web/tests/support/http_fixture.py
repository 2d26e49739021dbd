#!/usr/bin/env python3
"""Scripted HTTP(S) server for the web-client tests; listens on 127.0.0.1 only.

usage: http_fixture.py ROUTES LOG [--tls DIR]

ROUTES is a JSON file, read again for every request so that a test can change
it while the server runs. It maps a path (without query) to an answer; a key
"path?name=value&..." matches only requests whose query holds those values
and is chosen before the bare path. An answer is:
  answers    a list of answers given in turn, the last one to every later
             request (instead of the keys below)
  status     HTTP status (200)
  body       answer text (UTF-8); "repeat" sends it that many times
  headers    further answer headers
  chunked    send the body with chunked transfer coding
  length     Content-Length to announce instead of the true one
  delay      seconds to wait before answering at all
  stall      seconds to wait after "stall_after" bytes of the body (default 0)
  location   answer with a redirect there (status 302 unless given)
Unknown paths get 404. Every request is appended to LOG as one JSON line
{method, path, headers (lower-case names), body}.
Every accepted connection adds a line to LOG's neighbour "connections.log",
so a test can show that a server was never even reached.
With --tls the server speaks TLS with DIR/cert.pem and DIR/key.pem, which
the test made (HttpTestServer). Prints "PORT <n>" once listening.
"""
import http.server
import json
import os
import ssl
import sys
import threading
import time
from urllib.parse import parse_qsl

routes_file, log_file = sys.argv[1], sys.argv[2]
connections_file = os.path.join(os.path.dirname(os.path.abspath(log_file)), "connections.log")
log_lock = threading.Lock()
served = {}  # route key -> answers given
served_lock = threading.Lock()


def find_route(routes, raw_path):
    path, _, query = raw_path.partition("?")
    params = dict(parse_qsl(query, keep_blank_values=True))
    for key, route in routes.items():
        key_path, sep, key_query = key.partition("?")
        if sep and key_path == path and all(
                params.get(name) == value for name, value in parse_qsl(key_query, keep_blank_values=True)):
            return key, route
    return path, routes.get(path)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = b""
            while True:
                size = int(self.rfile.readline().strip() or b"0", 16)
                if size == 0:
                    self.rfile.readline()
                    return data
                data += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def answer(self):
        body = self.read_body()
        with log_lock, open(log_file, "a", encoding="utf-8") as log:
            log.write(json.dumps({
                "method": self.command,
                "path": self.path,
                "headers": {k.lower(): v for k, v in self.headers.items()},
                "body": body.decode("utf-8", "replace"),
            }) + "\n")
        try:
            with open(routes_file, encoding="utf-8") as f:
                routes = json.load(f)
        except (OSError, ValueError):
            routes = {}
        key, route = find_route(routes, self.path)
        if route is None:
            route = {"status": 404, "body": "no route"}
        elif "answers" in route:
            with served_lock:
                turn = served.get(key, 0)
                served[key] = turn + 1
            route = route["answers"][min(turn, len(route["answers"]) - 1)]
        time.sleep(route.get("delay", 0))

        payload = route.get("body", "").encode("utf-8") * route.get("repeat", 1)
        status = route.get("status", 302 if "location" in route else 200)
        self.send_response(status)
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)
        if "location" in route:
            self.send_header("Location", route["location"])
        chunked = route.get("chunked", False)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(route.get("length", len(payload))))
        self.end_headers()
        self.wfile.flush()

        stall_after = route.get("stall_after", len(payload))
        pieces = [payload[:stall_after], payload[stall_after:]]
        for i, piece in enumerate(pieces):
            if i == 1 and route.get("stall", 0):
                time.sleep(route["stall"])
            if chunked:
                step = max(1, len(piece) // 3)
                for at in range(0, len(piece), step):
                    part = piece[at:at + step]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
            else:
                self.wfile.write(piece)
            self.wfile.flush()
        if chunked:
            self.wfile.write(b"0\r\n\r\n")
        if "length" in route and route["length"] != len(payload):
            self.close_connection = True

    do_GET = answer
    do_POST = answer


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def get_request(self):
        connection = super().get_request()
        with log_lock, open(connections_file, "a", encoding="utf-8") as log:
            log.write("%s:%d\n" % connection[1])
        return connection


server = Server(("127.0.0.1", 0), Handler)
if len(sys.argv) > 4 and sys.argv[3] == "--tls":
    cert, key = os.path.join(sys.argv[4], "cert.pem"), os.path.join(sys.argv[4], "key.pem")
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)


def exit_with_test():
    # The test holds our stdin; when it ends, however it ends, so do we.
    sys.stdin.read()
    os._exit(0)


threading.Thread(target=exit_with_test, daemon=True).start()
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
