#!/usr/bin/python3
"""Independent fixtures and references for the Windows-operation grader tests.

hestlor_peer.py crc FILE            the CRC-32 of FILE (zlib) as upper-case hex
                                    without leading zeros
hestlor_peer.py reg OUT ROOT SPEC   writes a registry store file (REGEDIT4, GBK,
                                    CR LF) for the root key ROOT from the lines of SPEC:
                                    "key|type|name|value", type one of sz, expand,
                                    dword (decimal), binary (hex bytes), multi
                                    (texts separated by ";")
hestlor_peer.py lnk OUT TARGET      writes a shell link (.lnk) to the local
                                    path TARGET, from the published layout
All texts on the command line and in SPEC are UTF-8.
"""
import struct
import sys
import zlib


def reg_text(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def hex_list(data):
    return ",".join("%02x" % b for b in data)


def write_reg(out, root, spec):
    keys = {}
    for line in open(spec, encoding="utf-8").read().splitlines():
        if not line.strip():
            continue
        key, kind, name, value = line.split("|", 3)
        entry = '@' if name == "" else reg_text(name)
        if kind == "sz":
            entry += "=" + reg_text(value)
        elif kind == "expand":
            entry += "=hex(2):" + hex_list(value.encode("gbk") + b"\0")
        elif kind == "dword":
            entry += "=dword:%08x" % int(value)
        elif kind == "binary":
            entry += "=hex:" + hex_list(bytes.fromhex(value))
        elif kind == "multi":
            data = b"".join(t.encode("gbk") + b"\0" for t in value.split(";")) + b"\0"
            entry += "=hex(7):" + hex_list(data)
        else:
            raise SystemExit("unknown type " + kind)
        keys.setdefault(key, []).append(entry)
    text = "REGEDIT4\r\n\r\n"
    for key in sorted(keys, key=str.upper):
        # Every level of the key, so that the store sees the parents too.
        text += "[" + root + "\\" + key + "]\r\n" + "".join(e + "\r\n" for e in keys[key]) + "\r\n"
    with open(out, "wb") as f:
        f.write(text.encode("gbk"))


def write_lnk(out, target):
    path = target.encode("gbk") + b"\0"
    volume = struct.pack("<IIII", 0x11, 3, 0x1234ABCD, 0x10) + b"\0"
    header_size = 0x1C
    local_offset = header_size + len(volume)
    suffix_offset = local_offset + len(path)
    info_size = suffix_offset + 1
    link_info = struct.pack("<IIIIIII", info_size, header_size, 1, header_size, local_offset, 0, suffix_offset)
    link_info += volume + path + b"\0"
    clsid = bytes.fromhex("0114020000000000c000000000000046")
    header = struct.pack("<I16sII", 0x4C, clsid, 0x02, 0x20) + b"\0" * 24
    header += struct.pack("<IiIHHII", 0, 0, 1, 0, 0, 0, 0)
    assert len(header) == 0x4C
    with open(out, "wb") as f:
        f.write(header + link_info + b"\0\0\0\0")


def main():
    mode = sys.argv[1]
    if mode == "crc":
        with open(sys.argv[2], "rb") as f:
            print("%X" % (zlib.crc32(f.read()) & 0xFFFFFFFF))
    elif mode == "reg":
        write_reg(sys.argv[2], sys.argv[3], sys.argv[4])
    elif mode == "lnk":
        write_lnk(sys.argv[2], sys.argv[3])
    else:
        raise SystemExit("unknown mode " + mode)


if __name__ == "__main__":
    main()
