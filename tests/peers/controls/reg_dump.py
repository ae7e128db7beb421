#!/usr/bin/env python3
"""Reads a REGEDIT4 ".reg" file (GBK) and prints every key with its values.

  reg_dump.py FILE

One line per key, in file order: the key path, then for each value
" | name=value" (name "@" for the default value; texts as they are, dwords
as "dword:%08x", anything else as its hex text). Written from the export
format, independently of the registry store's own reader.
"""
import sys


def unquote(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            out.append(text[i + 1])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def split_value(line):
    # "name"=data or @=data; the name's quotes may hold escaped quotes.
    if line.startswith("@="):
        return "@", line[2:]
    assert line.startswith('"'), line
    i = 1
    while line[i] != '"':
        i += 2 if line[i] == "\\" else 1
    return unquote(line[1:i]), line[i + 2:]


def main():
    raw = open(sys.argv[1], "rb").read().decode("gbk")
    lines = raw.replace("\r\n", "\n").split("\n")
    assert lines[0] == "REGEDIT4", lines[0]
    keys, current, pending = [], None, ""
    for line in lines[1:]:
        if pending:
            line, pending = pending + line.strip(), ""
        if line.endswith("\\") and "=hex" in line:
            pending = line[:-1]
            continue
        if not line or line.startswith(";"):
            continue
        if line.startswith("["):
            current = [line[1:-1], []]
            keys.append(current)
            continue
        name, data = split_value(line)
        if data.startswith('"'):
            value = unquote(data[1:-1])
        else:
            value = data
        current[1].append("%s=%s" % (name, value))
    for path, values in keys:
        print(path + "".join(" | " + v for v in values))


if __name__ == "__main__":
    main()
