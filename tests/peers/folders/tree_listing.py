#!/usr/bin/env python3
"""Lists a folder tree of any depth, walked by descriptors (never by path
texts, so paths past PATH_MAX are no obstacle), one line per entry, sorted:

  F <relative path> <size> <sha256>   a regular file
  L <relative path>                   a symbolic link (never followed)
  O <relative path>                   anything else but a folder

Folders themselves are not listed (an empty folder leaves no line).
Usage: tree_listing.py TOP
"""
import hashlib
import os
import stat
import sys


def main(top):
    lines = []
    # Pending folders as (descriptor, relative path): each is listed and
    # closed before its children are entered, so few stay open at once.
    pending = [(os.open(top, os.O_RDONLY | os.O_DIRECTORY), "")]
    while pending:
        fd, rel = pending.pop()
        try:
            for name in os.listdir(fd):
                path = rel + "/" + name if rel else name
                st = os.stat(name, dir_fd=fd, follow_symlinks=False)
                if stat.S_ISDIR(st.st_mode):
                    flags = os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW
                    pending.append((os.open(name, flags, dir_fd=fd), path))
                elif stat.S_ISLNK(st.st_mode):
                    lines.append("L " + path)
                elif stat.S_ISREG(st.st_mode):
                    digest = hashlib.sha256()
                    f = os.open(name, os.O_RDONLY | os.O_NOFOLLOW, dir_fd=fd)
                    with os.fdopen(f, "rb") as data:
                        for piece in iter(lambda: data.read(1 << 16), b""):
                            digest.update(piece)
                    lines.append("F %s %d %s" % (path, st.st_size, digest.hexdigest()))
                else:
                    lines.append("O " + path)
        finally:
            os.close(fd)
    sys.stdout.write("".join(line + "\n" for line in sorted(lines)))


if __name__ == "__main__":
    main(sys.argv[1])
