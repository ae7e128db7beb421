#!/usr/bin/python3
"""An independent reader and writer of the web-mail mailbox file.

  mailbox_peer.py read FILE MASK
  mailbox_peer.py seed FILE MASK ENCODING      (ENCODING: UTF-8, GB2312 or none)

The file is an XML document with every byte XORed with MASK. The root holds,
by position, the folder group (attribute count; Collectbox, Draftbox,
Sendbox, Deletebox, GarMailbox), the log group (Send, Save, Delete, Read,
Download, Moveto, ComDelete) and Account (login, mail, keyword).

read prints, as UTF-8, one "key value" line per item:
  count <count>
  folder<k> <tag> empty=<empty or ->
  F<k>.<i> <letter tag> <child tags, comma-joined>
  F<k>.<i>.<child> <text>[ {attr=value,...}]
  L<k> <block tag>
  L<k>.<i> <entry tag> <child tags>
  L<k>.<i>.<child> <text>[ {attrs}]
  account <child tags>
  account.<child> <text>
Exit status 1 when the file is not such a document.

seed writes a seed mailbox: an unread and a read inbox letter, a junk
letter, Draftbox and Sendbox marked empty, seven empty log blocks and the
account "zhang" / "exam.cn" / "123".
"""
import re
import sys
import xml.etree.ElementTree as ET


def text_of(e):
    return (e.text or "").replace("\n", "\\n")


def attrs_of(e):
    if not e.attrib:
        return ""
    return " {" + ",".join(f"{k}={v}" for k, v in sorted(e.attrib.items())) + "}"


def dump_letters(out, prefix, parent):
    for i, letter in enumerate(list(parent), 1):
        key = f"{prefix}.{i}"
        out.append(f"{key} {letter.tag} {','.join(c.tag for c in letter)}")
        for c in letter:
            out.append(f"{key}.{c.tag} {text_of(c)}{attrs_of(c)}")


def read(path, mask):
    with open(path, "rb") as f:
        data = bytes(b ^ mask for b in f.read())
    declared = re.match(rb'<\?xml[^>]*?encoding=["\']([A-Za-z0-9_-]+)["\'][^>]*\?>', data)
    try:
        text = data.decode(declared.group(1).decode() if declared else "utf-8")
        if declared:
            text = text[len(declared.group(0)):]
        root = ET.fromstring(text)
    except (ET.ParseError, UnicodeDecodeError, LookupError) as e:
        print("not xml:", e, file=sys.stderr)
        return 1
    parts = list(root)
    if len(parts) < 3:
        print("the root has", len(parts), "children", file=sys.stderr)
        return 1
    folders, logs, account = parts[0], parts[1], parts[2]
    out = [f"count {folders.get('count', '-')}"]
    for k, folder in enumerate(list(folders), 1):
        out.append(f"folder{k} {folder.tag} empty={folder.get('empty', '-')}")
        dump_letters(out, f"F{k}", folder)
    for k, block in enumerate(list(logs), 1):
        out.append(f"L{k} {block.tag}")
        dump_letters(out, f"L{k}", block)
    out.append(f"account {','.join(c.tag for c in account)}")
    for c in account:
        out.append(f"account.{c.tag} {text_of(c)}")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
    return 0


def letter(parent, tag, fields):
    e = ET.SubElement(parent, tag)
    for name, value, attrs in fields:
        c = ET.SubElement(e, name, attrs)
        c.text = value


def seed(path, mask, encoding):
    root = ET.Element("MailboxManger")
    folders = ET.SubElement(root, "Folders", {"count": "10101005"})
    inbox = ET.SubElement(folders, "Collectbox")
    common = [("collector", "zhang@exam.cn", {}), ("content", "第一行\n第二行 <&>", {}), ("CC", "", {}),
              ("MCC", "", {})]
    letter(inbox, "Collect", [("id", "10101001", {}), ("item", "会议通知", {})] + common + [
        ("attachment1", "议程.doc", {"p": "C:\\mail\\", "pathname": "议程.doc"}),
        ("attachment2", "", {"pathname": ""}), ("attachment3", "", {"pathname": ""}),
        ("time", "24-05-06 09:30:00", {}), ("sender", "li@exam.cn", {}), ("read", "未读", {})])
    letter(inbox, "Collect", [("id", "10101002", {}), ("item", "Re: 计划", {})] + common + [
        ("attachment1", "", {}), ("attachment2", "", {}), ("attachment3", "", {}),
        ("time", "24-05-07 10:00:00", {}), ("sender", "wang@exam.cn", {}), ("read", "已读", {})])
    ET.SubElement(folders, "Draftbox", {"empty": "空"})
    ET.SubElement(folders, "Sendbox", {"empty": "空"})
    ET.SubElement(folders, "Deletebox")
    junk = ET.SubElement(folders, "GarMailbox")
    letter(junk, "Garmail", [("id", "10101003", {}), ("item", "中奖", {})] + common + [
        ("attachment1", "a.exe", {"p": "C:\\x\\", "pathname": "a.exe"}), ("attachment2", "", {}),
        ("attachment3", "", {}), ("time", "24-05-08 11:00:00", {}), ("sender", "spam@x.cn", {}),
        ("read", "未读", {})])
    logs = ET.SubElement(root, "Logs")
    for name in ["Send", "Save", "Delete", "Read", "Download", "Moveto", "ComDelete"]:
        ET.SubElement(logs, name)
    account = ET.SubElement(root, "Account")
    for name, value in [("login", "zhang"), ("mail", "exam.cn"), ("keyword", "123")]:
        ET.SubElement(account, name).text = value
    body = ET.tostring(root, encoding="unicode")
    if encoding == "none":
        data = ('<?xml version="1.0"?>\r\n' + body).encode("utf-8")
    else:
        data = (f'<?xml version="1.0" encoding="{encoding}"?>\r\n' + body).encode(
            "gbk" if encoding.upper() == "GB2312" else encoding)
    with open(path, "wb") as f:
        f.write(bytes(b ^ mask for b in data))
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "read":
        return read(argv[2], int(argv[3], 0))
    if len(argv) == 5 and argv[1] == "seed":
        return seed(argv[2], int(argv[3], 0), argv[4])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
