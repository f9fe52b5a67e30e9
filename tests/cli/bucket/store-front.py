#!/usr/bin/python3
"""A front for the tests' object store: forwards every request to it, over TLS when asked,
and answers chosen PUT requests with a fault instead, drops connections or holds PUTs back.

    store-front.py BACKEND [--tls CERT KEY] [--fault STATUS CODE] [--first N | --keys TEXT]
                   [--drop-after N] [--hold-while FILE [--hold-method METHOD]] [--log FILE]

With --fault, the first N PUT requests (--first), or every PUT whose path holds TEXT (--keys),
get STATUS with an S3 error document of CODE (503 SlowDown, 500 InternalError, 429 ...) and
never reach the store. With --drop-after, the first N PUT requests go through and from then
on every request, of any method, has its connection closed without an answer, as a store
that went away leaves it. With --hold-while, a PUT (or a request of METHOD) waits after it
has been read, before it goes on, for as long as FILE exists. Prints its own endpoint once it
listens, and ends with its parent. Each request is logged on stderr as "METHOD PATH STATUS";
with --log, FILE gets "START SECONDS METHOD PATH" once a request is read and "END SECONDS
METHOD PATH STATUS" (the status DROP for a dropped one) once it is answered, SECONDS on
CLOCK_MONOTONIC.
"""

import ctypes
import http.client
import os
import socket
import http.server
import signal
import ssl
import sys
import threading
import time
import urllib.parse

args = sys.argv[1:]
backend = urllib.parse.urlsplit(args.pop(0))
tls = fault = first = keys = drop_after = hold_while = log_file = None
hold_method = "PUT"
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
    elif option == "--drop-after":
        drop_after = int(args.pop(0))
    elif option == "--hold-while":
        hold_while = args.pop(0)
    elif option == "--hold-method":
        hold_method = args.pop(0)
    elif option == "--log":
        log_file = open(args.pop(0), "a", buffering=1)
    else:
        sys.exit("store-front: unknown option " + option)

lock = threading.Lock()
faults_left = [first if first is not None else 0]
puts_passed = [0]


def log(*words):
    if log_file is None:
        return
    line = " ".join(str(word) for word in words) + "\n"
    with lock:
        log_file.write(line)


def dropped(method):
    """Whether this request is dropped; a PUT that is not counts toward --drop-after."""
    if drop_after is None:
        return False
    with lock:
        if puts_passed[0] >= drop_after:
            return True
        if method == "PUT":
            puts_passed[0] += 1
    return False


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
        log("START", "%.6f" % time.monotonic(), self.command, self.path)
        if dropped(self.command):
            log("END", "%.6f" % time.monotonic(), self.command, self.path, "DROP")
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
        if hold_while is not None and self.command == hold_method:
            while os.path.exists(hold_while):
                time.sleep(0.01)
        if faulty(self.command, self.path):
            status, code = fault
            answer = ("<?xml version='1.0' encoding='UTF-8'?>\n<Error><Code>%s</Code>"
                      "<Message>injected by the test</Message></Error>" % code).encode()
            self.send_response(status)
            self.send_header("Content-Type", "application/xml")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)
            log("END", "%.6f" % time.monotonic(), self.command, self.path, status)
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
        self.wfile.flush()
        log("END", "%.6f" % time.monotonic(), self.command, self.path, answer.status)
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
