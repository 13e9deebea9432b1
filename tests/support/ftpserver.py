#!/usr/bin/python3
"""A telemetry FTP server on 127.0.0.1 for the tests and benchmarks.

Prints "PORT <n>" on its first line once it listens, then serves until its
standard input closes. Users (all passwords end in "-Secret-9"):

  farmer  read-write, home --files; its listings add every --extra-name
          (names without a file: RETR answers 550, as for a file another
          client took after the listing)
  reader  read-only (DELE and STOR refused), home --files
  empty   read-write, home --empty
  broken  every listing fails with a 550 reply, home --files

--silent instead listens, accepts and never answers.
--tls DIR offers TLS (AUTH TLS) with a self-signed certificate made in DIR.
--log FILE appends every command received (PASS arguments left out).
--busy-name NAME answers RETR of that file with "450 ... busy" (a transient
refusal, as a server that is still writing the file gives).
"""

import argparse
import errno
import logging
import os
import socket
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

PASSWORD = "-Secret-9"


def watch_stdin(stop):
    # Ends the process when the test that started it goes away.
    try:
        while sys.stdin.buffer.read(1):
            pass
    finally:
        stop()


def serve_silent():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    threading.Thread(target=watch_stdin, args=(lambda: os._exit(0),), daemon=True).start()
    held = []
    while True:
        conn, _ = listener.accept()
        held.append(conn)  # never answered, never closed


def make_certificate(folder):
    from OpenSSL import crypto
    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.get_subject().CN = "127.0.0.1"
    cert.set_serial_number(1)
    cert.gmtime_adj_notBefore(0)
    cert.gmtime_adj_notAfter(86400)
    cert.set_issuer(cert.get_subject())
    cert.set_pubkey(key)
    cert.sign(key, "sha256")
    path = os.path.join(folder, "server.pem")
    with open(path, "wb") as f:
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
        f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
    return path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--files")
    parser.add_argument("--empty")
    parser.add_argument("--extra-name", action="append", default=[])
    parser.add_argument("--busy-name", action="append", default=[])
    parser.add_argument("--log")
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--tls")
    args = parser.parse_args()
    logging.basicConfig(level=logging.WARNING)
    if args.silent:
        serve_silent()
        return

    extra = list(args.extra_name)
    busy = set(args.busy_name)
    log_path = args.log

    class TelemetryFS(AbstractedFS):
        def listdir(self, path):
            user = self.cmd_channel.username
            if user == "broken":
                raise OSError(errno.EACCES, "Permission denied")
            names = list(super().listdir(path))
            if user == "farmer" and os.path.realpath(path) == os.path.realpath(self.root):
                names += extra
            return names

    base = FTPHandler
    if args.tls:
        from pyftpdlib.handlers import TLS_FTPHandler
        base = TLS_FTPHandler
        base.certfile = make_certificate(args.tls)

    class Handler(base):
        abstracted_fs = TelemetryFS
        passive_ports = None

        def pre_process_command(self, line, cmd, arg):
            if log_path:
                with open(log_path, "a", encoding="utf-8", newline="") as f:
                    shown = "" if cmd == "PASS" else (arg or "")
                    f.write("%s %s\n" % (cmd, shown.replace("\r", "\\r").replace("\n", "\\n")))
            return super().pre_process_command(line, cmd, arg)

        def ftp_RETR(self, file):
            if os.path.basename(file) in busy:
                self.respond("450 %s is busy, try again later." % os.path.basename(file))
                return
            return super().ftp_RETR(file)

    authorizer = DummyAuthorizer()
    authorizer.add_user("farmer", "rw" + PASSWORD, args.files, perm="elradfmwMT")
    authorizer.add_user("reader", "ro" + PASSWORD, args.files, perm="elr")
    authorizer.add_user("empty", "empty" + PASSWORD, args.empty, perm="elradfmw")
    authorizer.add_user("broken", "broken" + PASSWORD, args.files, perm="elr")
    Handler.authorizer = authorizer
    Handler.banner = "Telemetry test server ready."

    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    threading.Thread(target=watch_stdin, args=(lambda: os._exit(0),), daemon=True).start()
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
