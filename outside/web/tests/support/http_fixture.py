#!/usr/bin/env python3
"""Scripted HTTP(S) server for the web-client tests; listens on 127.0.0.1 only.

usage: http_fixture.py ROUTES LOG [--tls DIR [KIND]]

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
With --tls a test CA (DIR/ca.pem, the file to trust) and a server certificate
of KIND are made in DIR: "trusted" (the test CA's, for localhost and
127.0.0.1), "other-ca" (the same names from another CA), "other-host" (the
test CA's, for another host name only) or "expired" (the test CA's, ended
days ago). Prints "PORT <n>" once listening.
"""
import datetime
import http.server
import ipaddress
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


def make_certificates(folder, kind):
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

    now = datetime.datetime.utcnow()
    day = datetime.timedelta(days=1)

    def name(text):
        return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, text)])

    def authority(title):
        key = ec.generate_private_key(ec.SECP256R1())
        cert = (x509.CertificateBuilder().subject_name(name(title)).issuer_name(name(title))
                .public_key(key.public_key()).serial_number(x509.random_serial_number())
                .not_valid_before(now - day).not_valid_after(now + 2 * day)
                .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
                .sign(key, hashes.SHA256()))
        return key, cert

    def server(ca_key, ca_cert, hosts, ips, start, end):
        key = ec.generate_private_key(ec.SECP256R1())
        names = [x509.DNSName(h) for h in hosts] + [x509.IPAddress(ipaddress.ip_address(i)) for i in ips]
        cert = (x509.CertificateBuilder().subject_name(name(hosts[0])).issuer_name(ca_cert.subject)
                .public_key(key.public_key()).serial_number(x509.random_serial_number())
                .not_valid_before(start).not_valid_after(end)
                .add_extension(x509.SubjectAlternativeName(names), critical=False)
                .add_extension(x509.BasicConstraints(ca=False, path_length=None), critical=True)
                .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
                .sign(ca_key, hashes.SHA256()))
        return key, cert

    # A name of its own, so that the CAs of several servers can be trusted together.
    ca_key, ca_cert = authority("Orvana web test CA " + os.urandom(6).hex())
    local = (["localhost"], ["127.0.0.1"])
    if kind == "trusted":
        key, cert = server(ca_key, ca_cert, *local, now - day, now + 2 * day)
    elif kind == "other-ca":
        other_key, other_cert = authority("Another CA")
        key, cert = server(other_key, other_cert, *local, now - day, now + 2 * day)
    elif kind == "other-host":
        key, cert = server(ca_key, ca_cert, ["other.example"], [], now - day, now + 2 * day)
    elif kind == "expired":
        key, cert = server(ca_key, ca_cert, *local, now - 10 * day, now - 5 * day)
    else:
        raise SystemExit("unknown certificate kind " + kind)

    paths = {name: os.path.join(folder, name) for name in ("ca.pem", "cert.pem", "key.pem")}
    with open(paths["ca.pem"], "wb") as f:
        f.write(ca_cert.public_bytes(serialization.Encoding.PEM))
    with open(paths["cert.pem"], "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(paths["key.pem"], "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    return paths["cert.pem"], paths["key.pem"]


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def get_request(self):
        connection = super().get_request()
        with log_lock, open(connections_file, "a", encoding="utf-8") as log:
            log.write("%s:%d\n" % connection[1])
        return connection


server = Server(("127.0.0.1", 0), Handler)
if len(sys.argv) > 4 and sys.argv[3] == "--tls":
    cert, key = make_certificates(sys.argv[4], sys.argv[5] if len(sys.argv) > 5 else "trusted")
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
