#!/usr/bin/python3
"""zip_peer.py: Python's zipfile as the independent reader and writer of zip
archives. Texts on the command line and on output are GBK, as the system's.

  zip_peer.py read ZIP
      one line per member in archive order: NAME<TAB>HEX-OF-DATA (folders:
      NAME<TAB>DIR); names with the UTF-8 flag are decoded as UTF-8, others
      as the GBK bytes Windows tools store. Exit 3 when a member's CRC fails.
  zip_peer.py write ZIP NAME=TEXT ...
      writes the archive with those members, deflated; a NAME ending in "/"
      is a folder; a name given as "gbk:NAME" is stored as raw GBK bytes
      without the UTF-8 flag.
"""
import os
import sys
import zipfile


def arg(i):
    return os.fsencode(sys.argv[i]).decode("gbk")


def out(text):
    sys.stdout.buffer.write(text.encode("gbk"))


class RawGbkInfo(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        return self.filename.encode("gbk"), self.flag_bits & ~0x800


def read(path):
    with zipfile.ZipFile(path) as z:
        if z.testzip() is not None:
            return 3
        for info in z.infolist():
            name = info.filename
            if not info.flag_bits & 0x800:
                name = name.encode("cp437").decode("gbk")
            if info.is_dir():
                out(f"{name}\tDIR\n")
            else:
                out(f"{name}\t{z.read(info).hex()}\n")
    return 0


def write(path, members):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for member in members:
            name, _, text = member.partition("=")
            raw = name.startswith("gbk:")
            if raw:
                name = name[4:]
            info = RawGbkInfo(name) if raw else zipfile.ZipInfo(name)
            info.compress_type = zipfile.ZIP_DEFLATED
            if name.endswith("/"):
                info.external_attr = 0o40755 << 16 | 0x10
                z.writestr(info, b"")
            else:
                info.external_attr = 0o644 << 16
                z.writestr(info, text.encode("gbk"))
    return 0


def main():
    if sys.argv[1] == "read":
        return read(sys.argv[2])
    if sys.argv[1] == "write":
        return write(sys.argv[2], [arg(i) for i in range(3, len(sys.argv))])
    return 2


if __name__ == "__main__":
    sys.exit(main())
