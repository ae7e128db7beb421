#!/usr/bin/python3
"""Reads an answer sheet (.HLA) with Python's own XML parser.

  hla_reader.py SHEET MASK

Every byte is XORed with MASK, the text is parsed by xml.etree (which
honours the declared encoding) and each answer area is printed, one item a
line, as UTF-8:
  <TopicIndex>/<TopicSubIndex> TAB <attribute> TAB <JSON value>
  <TopicIndex>/<TopicSubIndex> TAB text TAB <JSON value>   (free-text answer)
  <TopicIndex>/<TopicSubIndex>/<序号> TAB <attribute> TAB <JSON value>
  play TAB <TopicIndex>/<TopicSubIndex> TAB <播放次数>
Exit status 1 when the file is no answer sheet.
"""
import json
import re
import sys
import xml.etree.ElementTree as ET


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "rb") as f:
        mask = int(argv[2], 0)
        data = bytes(b ^ mask for b in f.read())
    # expat takes no multi-byte encodings: decode as declared, then parse
    # the text without its declaration.
    declared = re.match(rb'<\?xml[^>]*?encoding=["\']([A-Za-z0-9_-]+)["\'][^>]*\?>', data)
    try:
        text = data.decode(declared.group(1).decode() if declared else "utf-8")
        if declared:
            text = text[len(declared.group(0)):]
        root = ET.fromstring(text)
    except (ET.ParseError, UnicodeDecodeError, LookupError) as e:
        print("not xml:", e, file=sys.stderr)
        return 1
    if root.tag != "ALLXML":
        print("root is", root.tag, file=sys.stderr)
        return 1
    out = []
    for area in root.findall("控件驱动"):
        key = area.get("TopicIndex", "") + "/" + area.get("TopicSubIndex", "")
        for name, value in sorted(area.attrib.items()):
            out.append(f"{key}\t{name}\t{json.dumps(value, ensure_ascii=False)}")
        out.append(f"{key}\ttext\t{json.dumps(area.text or '', ensure_ascii=False)}")
        for row in area.findall("控件行驱动"):
            rkey = key + "/" + row.get("序号", "")
            for name, value in sorted(row.attrib.items()):
                out.append(f"{rkey}\t{name}\t{json.dumps(value, ensure_ascii=False)}")
    for info in root.findall("播放控制/播放信息"):
        out.append(f"play\t{info.get('TopicIndex')}/{info.get('TopicSubIndex')}\t{info.get('播放次数')}")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
