#!/usr/bin/python3
"""Independent references for the files-and-paths tests.

fs_peer.py ntpath FILE      lines "cwd<TAB>path": ntpath.normpath(ntpath.join(cwd, path))
fs_peer.py posixpath FILE   lines "path": posixpath.normpath(path)
fs_peer.py ntfs-order FILE  lines "name": the names in NTFS listing order
                            (UTF-16 code units after upper-casing)
fs_peer.py mtime PATH       the last write time of PATH as a FILETIME
fs_peer.py filetime FILE    lines "seconds nanoseconds": the FILETIME
All texts are UTF-8.
"""
import datetime
import ntpath
import os
import posixpath
import sys

EPOCH_DIFF = (datetime.datetime(1970, 1, 1) - datetime.datetime(1601, 1, 1)) // datetime.timedelta(microseconds=1) * 10


def lines(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f]


def main():
    mode, arg = sys.argv[1], sys.argv[2]
    out = []
    if mode == "ntpath":
        for line in lines(arg):
            cwd, _, path = line.partition("\t")
            out.append(ntpath.normpath(ntpath.join(cwd, path)))
    elif mode == "posixpath":
        out = [posixpath.normpath(p) for p in lines(arg)]
    elif mode == "ntfs-order":
        out = sorted(lines(arg), key=lambda s: s.upper().encode("utf-16-be"))
    elif mode == "mtime":
        out.append(str(os.stat(arg).st_mtime_ns // 100 + EPOCH_DIFF))
    elif mode == "filetime":
        for line in lines(arg):
            s, ns = (int(x) for x in line.split())
            t = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=s, microseconds=ns // 1000)
            ticks = (t - datetime.datetime(1601, 1, 1)) // datetime.timedelta(microseconds=1) * 10 + (ns % 1000) // 100
            out.append(str(ticks))
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


main()
