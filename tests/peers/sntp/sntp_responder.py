#!/usr/bin/env python3
"""A small SNTP server for the client's Internet probe tests.

    sntp_responder.py PATTERN PORTFILE [ADDRESS [PORT]]

Binds UDP ADDRESS:PORT (127.0.0.1 and a free port by default) and writes the
bound port to PORTFILE (atomically, through a rename). Each request takes
the next character of PATTERN: "1" answers it with a well-formed server-mode
reply echoing the request's transmit stamp, "0" stays silent. Every request
adds one line with that character to PORTFILE + ".log". The program ends
when the pattern is used up.
"""
import os
import socket
import sys


def reply_to(request):
    reply = bytearray(48)
    reply[0] = (0 << 6) | (4 << 3) | 4  # no leap warning, version 4, server mode
    reply[1] = 1                          # stratum 1
    reply[24:32] = request[40:48]         # origin = the client's transmit stamp
    reply[32:40] = request[40:48]
    reply[40:48] = request[40:48]
    return bytes(reply)


def main():
    pattern, portfile = sys.argv[1], sys.argv[2]
    address = sys.argv[3] if len(sys.argv) > 3 else "127.0.0.1"
    port = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((address, port))
    with open(portfile + ".log", "w"):
        pass
    with open(portfile + ".tmp", "w") as f:
        f.write(str(s.getsockname()[1]))
    os.rename(portfile + ".tmp", portfile)
    for bit in pattern:
        data, peer = s.recvfrom(512)
        with open(portfile + ".log", "a") as log:
            log.write(bit + "\n")
        if bit == "1" and len(data) >= 48:
            s.sendto(reply_to(data), peer)


if __name__ == "__main__":
    main()
