#!/usr/bin/env python3
"""An exam-site server of the project's own, for the client's tests.

Written from the exam-server protocol's tables, apart from the client's
C++ code: fixed 1040-byte frames; "COMM" frames carry a four-digit code at
bytes 4-7 and a text from byte 8 (zero fill); "FILE" frames carry a type at
4-7, the content length (int32, little-endian) at 8-11 and the target path
at 12-1039, followed by exactly that many content bytes.

It listens on TCP (the client's link, 2012 in the field) and UDP (2013,
where clients broadcast "WHO"). It answers the client's keep-alive 1200
with 5201 and a "WHO" with 1202 and its address; everything else is
scripted by the test on standard input, one command a line:

  comm client=ID code=CODE text=HEX            one COMM frame
  raw client=ID data=HEX [pieces=N,N,..] [pause=MS] [close=1]
  file client=ID type=T target=HEX source=PATH [headpieces=N,N,..] [chunk=N]
  folder client=ID type=T target=HEX source=DIR [async=1]
                                             (async: done at once, "sent" once all is sent)
  stall client=ID type=T target=HEX length=N send=N
  keepalive answer=0|1
  who answer=0|1                               0: a "WHO" is reported, not answered (the
                                             server's program not running); 1: the ones
                                             that came meanwhile are answered, then each
  beat client=ID every=MS                      the server's own keep-alive: 1200 "COMM OK?"
                                             every MS (0 stops it)
  store on=0|1 [pace=MS]                       keep the files clients send (their
                                             targets the server's file store) and answer a
                                             saved-paper request (1303, kind 6003) with the
                                             candidate's "AnswersBak\\ID\\" files as they came,
                                             or 5304 "FILE_ANWS_ERROR" when there are none;
                                             with pace, as over a slow link: MS between
                                             the frames of the saved paper, sent beside
                                             the client's reading (its keep-alive answered);
                                             without on=, the store kept and only the pace set
  udp host=H port=P code=CODE text=HEX
  hold client=ID / resume client=ID          stop / go on reading from it
  listen on=0|1                              stop taking connections (a client that
                                             reconnects is refused) / take them again
  close client=ID
  abort client=ID                            reset the connection (RST), as a server that is gone
  quit

ID is a client number or "last". It reports on standard output, one event
a line (binary values in hex):

  listening tcp=PORT udp=PORT
  connected client=ID
  comm client=ID code=CODE text=HEX size=N
  file client=ID type=T length=N target=HEX sha256=HEX
  udp from=IP:PORT code=CODE text=HEX
  closed client=ID
  saved client=ID files=N                      a saved paper was sent (N files and folders)
  sent client=ID ok=0|1                        an async folder was sent
  done op=OP ok=0|1
"""
import argparse
import hashlib
import os
import socket
import struct
import sys
import threading
import time

FRAME = 1040

out_lock = threading.Lock()


def emit(kind, **fields):
    line = kind + "".join(" %s=%s" % (k, v) for k, v in fields.items())
    with out_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def comm_frame(code, text):
    code = code.encode("ascii")[:4].ljust(4, b"\0")
    return (b"COMM" + code + text[:FRAME - 8]).ljust(FRAME, b"\0")


def file_header(ftype, length, target):
    ftype = ftype.encode("ascii")[:4].ljust(4, b"\0")
    if len(target) > FRAME - 13:
        raise ValueError("target too long")
    return (b"FILE" + ftype + struct.pack("<i", length) + target).ljust(FRAME, b"\0")


def read_code(frame):
    """Bytes 4-7 as digits (the text up to the first zero)."""
    return frame[4:8].split(b"\0", 1)[0].decode("latin-1")


def read_text(frame):
    return frame[8:FRAME].split(b"\0", 1)[0]


def recv_exactly(sock, n):
    data = bytearray()
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return bytes(data)


class Client:
    def __init__(self, number, sock):
        self.number = number
        self.sock = sock
        # Re-entrant: a frame sent in pieces holds it over all of them, so
        # that no other frame (a keep-alive) lands inside it.
        self.send_lock = threading.RLock()
        self.reading = threading.Event()
        self.reading.set()

    def send(self, data):
        with self.send_lock:
            self.sock.sendall(data)


class Server:
    def __init__(self, args):
        self.args = args
        self.clients = {}
        self.last = None
        self.lock = threading.Lock()
        self.answer_keepalive = True
        self.answer_who = True
        self.unanswered_who = []  # the peers of WHOs not answered
        self.store = None  # target -> content (None for a folder), in arrival order
        self.store_pace = 0.0
        self.accepted = 0
        self.tcp = self.listening_socket(args.tcp_port)
        self.udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.udp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.udp.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        self.udp.bind(("0.0.0.0", args.udp_port))

    def listening_socket(self, port):
        tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        tcp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        tcp.bind((self.args.host, port))
        tcp.listen(256)
        return tcp

    def listen(self, on):
        if on and self.tcp is None:
            self.tcp = self.listening_socket(self.port)
            threading.Thread(target=self.accept_loop, args=(self.tcp,), daemon=True).start()
        elif not on and self.tcp is not None:
            self.port = self.tcp.getsockname()[1]
            # shutdown wakes the accept loop; close alone would leave it waiting.
            self.tcp.shutdown(socket.SHUT_RDWR)
            self.tcp.close()
            self.tcp = None

    def client(self, ident):
        with self.lock:
            number = self.last if ident == "last" else int(ident)
            return self.clients.get(number)

    def accept_loop(self, tcp):
        while True:
            try:
                sock, _ = tcp.accept()
            except OSError:
                return
            with self.lock:
                self.accepted += 1
                number = self.accepted
            c = Client(number, sock)
            with self.lock:
                self.clients[number] = c
                self.last = number
            emit("connected", client=number)
            threading.Thread(target=self.client_loop, args=(c,), daemon=True).start()

    def client_loop(self, c):
        try:
            while True:
                c.reading.wait()
                frame = recv_exactly(c.sock, FRAME)
                if frame is None:
                    break
                if frame[:4] == b"FILE":
                    ftype = frame[4:8].split(b"\0", 1)[0].decode("latin-1")
                    (length,) = struct.unpack("<i", frame[8:12])
                    target = frame[12:].split(b"\0", 1)[0]
                    content = bytearray()
                    while len(content) < length:
                        c.reading.wait()
                        piece = recv_exactly(c.sock, min(length - len(content), 1 << 16))
                        if piece is None:
                            content = None
                            break
                        content += piece
                    if content is None:
                        break
                    if self.store is not None:
                        self.store[target] = None if target.endswith(b"\\") and not length else bytes(content)
                    emit("file", client=c.number, type=ftype or "-", length=length, target=target.hex() or "-",
                         sha256=hashlib.sha256(content).hexdigest())
                    continue
                code = read_code(frame)
                text = read_text(frame)
                emit("comm", client=c.number, code=code or "-", text=text.hex() or "-", size=len(frame))
                if code == "1200" and self.answer_keepalive:
                    c.send(comm_frame("5201", b"COMM_OK!"))
                if code == "1303" and self.store is not None and frame[8:12] == b"6003":
                    if self.store_pace:
                        threading.Thread(target=self.send_saved, args=(c, frame), daemon=True).start()
                    else:
                        self.send_saved(c, frame)
        except OSError:
            pass
        emit("closed", client=c.number)

    def udp_loop(self):
        while True:
            try:
                data, peer = self.udp.recvfrom(2048)
            except OSError:
                return
            code = read_code(data) if len(data) >= 8 else ""
            text = read_text(data) if len(data) > 8 else b""
            emit("udp", **{"from": "%s:%d" % peer}, code=code or "-", text=text.hex() or "-")
            if code == "9999" and text == b"WHO" and self.args.address:
                with self.lock:
                    if not self.answer_who:
                        self.unanswered_who.append(peer)
                        continue
                self.udp.sendto(comm_frame("1202", self.args.address.encode("ascii")), peer)

    # --- scripted sends -------------------------------------------------------
    def send_pieces(self, c, data, pieces, pause):
        with c.send_lock:
            pos = 0
            for n in pieces:
                c.send(data[pos:pos + n])
                pos += n
                time.sleep(pause)
            if pos < len(data):
                c.send(data[pos:])

    def send_file(self, c, ftype, target, source, headpieces, chunk):
        with open(source, "rb") as f:
            content = f.read()
        header = file_header(ftype, len(content), target)
        with c.send_lock:
            self.send_pieces(c, header, headpieces, 0.05)
            for pos in range(0, len(content), chunk):
                c.send(content[pos:pos + chunk])

    def send_folder(self, c, ftype, target, source):
        for folder, dirs, files in os.walk(source):
            dirs.sort()
            rel = os.path.relpath(folder, source)
            base = target if rel == "." else target + b"\\" + rel.replace(os.sep, "\\").encode("utf-8")
            c.send(file_header(ftype, 0, base + b"\\"))
            for name in sorted(files):
                self.send_file(c, ftype, base + b"\\" + name.encode("utf-8"), os.path.join(folder, name), [],
                               1 << 16)

    def send_saved(self, c, frame):
        """The saved paper: the request names the candidate (text bytes 4-263)
        and the client's folder (264-391, ending in a backslash)."""
        candidate = frame[12:272].split(b"\0", 1)[0]
        folder = frame[272:400].split(b"\0", 1)[0]
        prefix = b"AnswersBak\\" + candidate + b"\\"
        saved = [(t, data) for t, data in self.store.items() if t.startswith(prefix) and len(t) > len(prefix)]
        if not saved:
            c.send(comm_frame("5304", b"FILE_ANWS_ERROR"))
            return
        for n, (target, data) in enumerate(saved):
            if n:
                time.sleep(self.store_pace)
            local = folder + target[len(prefix):]
            if data is None:
                c.send(file_header("6003", 0, local))
            else:
                c.send(file_header("6003", len(data), local) + data)
        emit("saved", client=c.number, files=len(saved))

    def beat(self, c, every):
        c.beat = getattr(c, "beat", 0) + 1
        mine = c.beat

        def loop():
            while c.beat == mine:
                time.sleep(every)
                if c.beat != mine:
                    return
                try:
                    c.send(comm_frame("1200", b"COMM OK?"))
                except OSError:
                    return

        if every > 0:
            threading.Thread(target=loop, daemon=True).start()

    def command(self, line):
        words = line.split()
        if not words:
            return True
        op, fields = words[0], dict(w.split("=", 1) for w in words[1:])
        ok = True
        try:
            if op == "quit":
                return False
            elif op == "store":
                if "on" in fields:
                    self.store = {} if fields["on"] == "1" else None
                self.store_pace = int(fields.get("pace", "0")) / 1000.0
            elif op == "keepalive":
                self.answer_keepalive = fields.get("answer", "1") == "1"
            elif op == "who":
                with self.lock:
                    self.answer_who = fields.get("answer", "1") == "1"
                    waiting = [] if not self.answer_who else self.unanswered_who
                    if self.answer_who:
                        self.unanswered_who = []
                for peer in waiting:
                    if self.args.address:
                        self.udp.sendto(comm_frame("1202", self.args.address.encode("ascii")), peer)
            elif op == "listen":
                self.listen(fields.get("on", "1") == "1")
            elif op == "udp":
                code = fields["code"]
                text = bytes.fromhex(fields.get("text", ""))
                self.udp.sendto(comm_frame(code, text), (fields.get("host", "127.0.0.1"), int(fields["port"])))
            else:
                c = self.client(fields.get("client", "last"))
                if c is None:
                    raise KeyError("no such client")
                if op == "comm":
                    c.send(comm_frame(fields["code"], bytes.fromhex(fields.get("text", ""))))
                elif op == "raw":
                    pieces = [int(n) for n in fields.get("pieces", "").split(",") if n]
                    self.send_pieces(c, bytes.fromhex(fields["data"]), pieces,
                                     int(fields.get("pause", "50")) / 1000.0)
                    if fields.get("close") == "1":
                        c.sock.shutdown(socket.SHUT_RDWR)
                elif op == "file":
                    pieces = [int(n) for n in fields.get("headpieces", "").split(",") if n]
                    self.send_file(c, fields["type"], bytes.fromhex(fields["target"]), fields["source"], pieces,
                                   int(fields.get("chunk", "1040")))
                elif op == "folder" and fields.get("async") == "1":
                    def send(args=(c, fields["type"], bytes.fromhex(fields["target"]), fields["source"])):
                        try:
                            self.send_folder(*args)
                            emit("sent", client=c.number, ok=1)
                        except OSError:
                            emit("sent", client=c.number, ok=0)
                    threading.Thread(target=send, daemon=True).start()
                elif op == "folder":
                    self.send_folder(c, fields["type"], bytes.fromhex(fields["target"]), fields["source"])
                elif op == "stall":
                    with c.send_lock:
                        c.send(file_header(fields["type"], int(fields["length"]), bytes.fromhex(fields["target"])))
                        c.send(b"s" * int(fields["send"]))
                elif op == "beat":
                    self.beat(c, int(fields["every"]) / 1000.0)
                elif op == "hold":
                    c.reading.clear()
                elif op == "resume":
                    c.reading.set()
                elif op == "close":
                    c.sock.shutdown(socket.SHUT_RDWR)
                elif op == "abort":
                    c.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    c.sock.close()
                else:
                    ok = False
        except (OSError, KeyError, ValueError) as e:
            sys.stderr.write("exam_server: %s: %s\n" % (line, e))
            ok = False
        emit("done", op=op, ok=int(ok))
        return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--tcp-port", type=int, default=2012)
    parser.add_argument("--udp-port", type=int, default=2013)
    parser.add_argument("--address", default="127.0.0.1", help="the address a WHO is answered with")
    args = parser.parse_args()
    server = Server(args)
    threading.Thread(target=server.accept_loop, args=(server.tcp,), daemon=True).start()
    threading.Thread(target=server.udp_loop, daemon=True).start()
    emit("listening", tcp=server.tcp.getsockname()[1], udp=server.udp.getsockname()[1])
    for line in sys.stdin:
        if not server.command(line.strip()):
            break


if __name__ == "__main__":
    main()
