#!/usr/bin/python3
"""Independent fixtures and references for the Windows-operation grader tests.

hestlor_peer.py crc FILE            the CRC-32 of FILE (zlib) as upper-case hex
                                    without leading zeros
hestlor_peer.py reg OUT ROOT SPEC   writes a registry store file (REGEDIT4, GBK,
                                    CR LF) for the root key ROOT from the lines of SPEC:
                                    "key|type|name|value", type one of sz, expand,
                                    dword (decimal), dword_be (decimal, stored big-endian), binary (hex bytes), multi
                                    (texts separated by ";")
hestlor_peer.py lnk OUT TARGET      writes a shell link (.lnk) to the local
                                    path TARGET, from the published layout
hestlor_peer.py dbx OUT SPEC        writes a mail-client message store (.dbx):
                                    the file header, then every message of
                                    SPEC (RFC 822 text, messages separated by a
                                    line "----") in 512-byte blocks, each with
                                    its 16-byte block header
hestlor_peer.py wab OUT SPEC        writes an address book (.wab): the file
                                    signature, then one record per SPEC line
                                    "name|address|telephone|pc" with its texts
                                    in UTF-16LE, as the address book keeps them
hestlor_peer.py encoded TEXT        TEXT (a file name) as the MIME encoded word
                                    of its GB2312 bytes, =?gb2312?B?...?=
All texts on the command line and in SPEC are UTF-8.
"""
import base64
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
        elif kind == "dword_be":
            entry += "=hex(5):" + hex_list(struct.pack(">I", int(value)))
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


DBX_HEADER_SIZE = 0x24BC
DBX_BLOCK = 0x200


def write_dbx(out, spec):
    messages = open(spec, encoding="utf-8").read().split("\n----\n")
    data = bytearray(DBX_HEADER_SIZE)
    data[0:16] = bytes.fromhex("cfad12fec5fd746f66e3d11193ee0000")  # folder file
    data[16:20] = struct.pack("<I", len(messages))
    for text in messages:
        body = text.replace("\n", "\r\n").encode("gbk")
        for at in range(0, len(body), DBX_BLOCK - 16):
            piece = body[at:at + DBX_BLOCK - 16]
            offset = len(data)
            last = at + DBX_BLOCK - 16 >= len(body)
            header = struct.pack("<IIII", offset, DBX_BLOCK - 16, len(piece), 0 if last else offset + DBX_BLOCK)
            data += header + piece + bytes(DBX_BLOCK - 16 - len(piece))
    with open(out, "wb") as f:
        f.write(bytes(data))


def write_wab(out, spec):
    data = bytearray(bytes.fromhex("9ccbcb8d1375d2119158 00c04f7956a4".replace(" ", "")))
    data += bytes(0x200 - len(data))
    for line in open(spec, encoding="utf-8").read().splitlines():
        if not line.strip():
            continue
        record = b""
        for text in line.split("|"):
            raw = text.encode("utf-16-le") + b"\0\0"
            record += struct.pack("<I", len(raw)) + raw
        data += struct.pack("<II", 0x12345678, len(record)) + record
    with open(out, "wb") as f:
        f.write(bytes(data))


def main():
    mode = sys.argv[1]
    if mode == "crc":
        with open(sys.argv[2], "rb") as f:
            print("%X" % (zlib.crc32(f.read()) & 0xFFFFFFFF))
    elif mode == "reg":
        write_reg(sys.argv[2], sys.argv[3], sys.argv[4])
    elif mode == "lnk":
        write_lnk(sys.argv[2], sys.argv[3])
    elif mode == "dbx":
        write_dbx(sys.argv[2], sys.argv[3])
    elif mode == "wab":
        write_wab(sys.argv[2], sys.argv[3])
    elif mode == "encoded":
        print("=?gb2312?B?" + base64.b64encode(sys.argv[2].encode("gb2312")).decode("ascii") + "?=")
    else:
        raise SystemExit("unknown mode " + mode)


if __name__ == "__main__":
    main()
