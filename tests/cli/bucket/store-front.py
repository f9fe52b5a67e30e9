#!/usr/bin/python3
"""A front for the tests' object store: forwards every request to it, over TLS when asked,
and answers chosen PUT requests with a fault instead.

    store-front.py BACKEND [--tls CERT KEY] [--fault STATUS CODE] [--first N | --keys TEXT]

With --fault, the first N PUT requests (--first), or every PUT whose path holds TEXT (--keys),
get STATUS with an S3 error document of CODE (503 SlowDown, 500 InternalError, 429 ...) and
never reach the store. Prints its own endpoint once it listens, and ends with its parent.
Each request is logged on stderr as "METHOD PATH STATUS".
"""

import ctypes
import http.client
import http.server
import signal
import ssl
import sys
import threading
import urllib.parse

args = sys.argv[1:]
backend = urllib.parse.urlsplit(args.pop(0))
tls = fault = first = keys = None
while args:
    option = args.pop(0)
    if option == "--tls":
        tls = (args.pop(0), args.pop(0))
    elif option == "--fault":
        fault = (int(args.pop(0)), args.pop(0))
    elif option == "--first":
        first = int(args.pop(0))
    elif option == "--keys":
        keys = args.pop(0)
    else:
        sys.exit("store-front: unknown option " + option)

lock = threading.Lock()
faults_left = [first if first is not None else 0]


def faulty(method, path):
    if fault is None or method != "PUT":
        return False
    if keys is not None:
        return keys in urllib.parse.unquote(path)
    with lock:
        if faults_left[0] > 0:
            faults_left[0] -= 1
            return True
    return False


class Front(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def forward(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else None
        if faulty(self.command, self.path):
            status, code = fault
            answer = ("<?xml version='1.0' encoding='UTF-8'?>\n<Error><Code>%s</Code>"
                      "<Message>injected by the test</Message></Error>" % code).encode()
            self.send_response(status)
            self.send_header("Content-Type", "application/xml")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)
            return
        connection = http.client.HTTPConnection(backend.hostname, backend.port, timeout=60)
        # The Host header goes through as signed.
        connection.putrequest(self.command, self.path, skip_host=True,
                              skip_accept_encoding=True)
        for name, value in self.headers.items():
            connection.putheader(name, value)
        connection.endheaders(body)
        answer = connection.getresponse()
        data = answer.read()
        self.send_response(answer.status)
        for name, value in answer.getheaders():
            if name.lower() not in ("content-length", "connection", "transfer-encoding"):
                self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)
        connection.close()

    do_GET = do_PUT = do_HEAD = do_POST = do_DELETE = forward

    def log_request(self, code="-", size="-"):
        sys.stderr.write("%s %s %s\n" % (self.command, self.path, code))
        sys.stderr.flush()


def main():
    ctypes.CDLL(None).prctl(1, int(signal.SIGTERM), 0, 0, 0)  # end with the parent
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Front)
    server.daemon_threads = True
    scheme = "http"
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*tls)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        scheme = "https"
    print("%s://127.0.0.1:%d" % (scheme, server.server_address[1]), flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    server.serve_forever()


if __name__ == "__main__":
    main()
