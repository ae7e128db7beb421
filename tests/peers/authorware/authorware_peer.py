#!/usr/bin/env python3
"""Test peer for the Authorware grader, written from the export's format
(standard library only).

  authorware_peer.py piece <answer folder> <base> good|bad
      writes <base>.xml (GBK, as Authorware's XML export lays it out:
      positional icon attributes, a calculation script left open around the
      export's marker) and the internal media folder beside it, for the
      grader's rule table; "bad" has every checked setting wrong.
  authorware_peer.py rewrite <in> <out> [<in> <out> ...]
      an independent rewrite of export files around the marker.
"""
import os
import sys

MARKER = b"pebbleisagreatcat"


def rewrite(data: bytes) -> bytes:
    """Cuts each marker with the four bytes before it and the plain text
    after it, then closes the character data section that was left open."""
    zero = data.find(b"\0")
    text, rest_bytes = (data, b"") if zero < 0 else (data[:zero], data[zero:])
    out = bytearray()
    while True:
        p = text.find(MARKER)
        if p < 0:
            out += text
            break
        out += text[:max(p - 4, 0)]
        tail = text[p + len(MARKER):]
        while True:  # further markers right behind (at 0 or after four bytes)
            q = tail.find(MARKER)
            if q in (0, 4):
                tail = tail[q + len(MARKER):]
                continue
            cut = len(tail)
            for ch in (b"\n", b"]", b">", b"<"):
                k = tail.find(ch)
                if 0 <= k < cut:
                    cut = k
            tail = tail[cut:]
            break
        i = 0
        while i < len(tail) and tail[i:i + 1] in (b"\n", b"\r", b"\0"):
            i += 1
        if i < len(tail):
            def at(k):
                return tail[k:k + 1] if k < len(tail) else b"\0"
            a, b, c = at(i), at(i + 1), at(i + 2)
            if a != b"]":
                tail = tail[:i] + b"]]>" + tail[i:]
            elif b == b"]":
                if c != b">":
                    tail = tail[:i + 2] + b">" + tail[i + 2:]
            elif c != b">":
                tail = tail[:i + 1] + b"]>" + tail[i + 1:]
            else:
                tail = tail[:i] + b"]]>" + tail[i:]
        text = tail
    return bytes(out) + rest_bytes


def q(s):
    return s.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;")


def element(name, attrs, children="", text=None):
    a = "".join(' %s="%s"' % (k, q(v)) for k, v in attrs)
    if not children and text is None:
        return "<%s%s/>\n" % (name, a)
    return "<%s%s>%s%s</%s>\n" % (name, a, text or "", children, name)


def icon(ident, kind, title, props=(), children="", text=None):
    attrs = [("id", ident), ("type", str(kind)), ("parent", "0"), ("title", title)] + list(props)
    return element("icon", attrs, children, text)


def piece(folder, base, good):
    g = lambda yes, no: yes if good else no
    media = os.path.join(folder, base + " (Internal Media)")
    os.makedirs(media, exist_ok=True)
    rtf = ("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 %s;}}"
           "{\\colortbl ;\\red255\\green%s\\blue0;}\\pard\\fs%s\\fi0 Hello\\'c4\\'e3\\'ba\\'c3}"
           % (g("宋体", "黑体"), g("0", "9"), g("24", "20")))
    with open(os.path.join(media, "t1.rtf"), "wb") as f:
        f.write(rtf.encode("gbk"))
    with open(os.path.join(media, "pic1.bmp"), "wb") as f:
        f.write(b"BM" + bytes(g(98, 50)))
    with open(os.path.join(folder, "pic1.bmp"), "wb") as f:
        f.write(b"BM" + bytes(98))
    with open(os.path.join(folder, base + ".a7p"), "wb") as f:
        f.write(b"piece")

    style = ("frame:1,frameForeColor:%s,fillForeColor:%s,drawMode:%s,frameWidth:%s,frameHeight:2,arrow:0,"
             % (g("255", "0"), g("65535", "255"), g("透明", "不透明"), g("2", "3")))
    display = icon("1", 1, "标题", [
        ("AWIconTransition", g("[内部] 马赛克效果", "[内部] 百叶窗")),
        ("AWPositioning", g("#onPath", "#onScreen")), ("AWBaseX", "10"), ("AWErasePrevious", g("1", "0")),
    ], children=(
        element("subicon", [("type", "#rect"), ("id", "4"), ("rect", "rect(10,20,110,220)"),
                            ("attributes", style)]) +
        element("subicon", [("type", "#rtf"), ("id", "3"), ("x", "0"), ("file", "t1.rtf")]) +
        element("subicon", [("type", "#bitmap"), ("id", "5"), ("filename", "pic1.bmp"),
                            ("attributes", "drawMode:%s," % g("matte", "copy"))])))
    script = g("score := 10\r\nanswer := \"Yes\"", "score := 5")
    calc = ('<icon id="2" type="8" parent="0" title="计算"><![CDATA[%s\r\nabcdpebbleisagreatcat junk left\n'
            '</icon>\n' % script)
    response = icon("11", 6, "按钮1", [("AWResponseType", "#button"), ("AWHotKey", g("a", "b")),
                                        ("AWPerpetual", g("1", "0")), ("AWEraseWhen", "#afterNext")])
    interaction = icon("10", 4, "交互", [("AWIntBranching", g("#tryAgain", "#exit"))], children=response)
    group = icon("6", 6, "群组", children=interaction + icon("9", 1, "深处", []))
    wait = icon("7", 7, "等待", [("AWWaitClick", g("1", "0")), ("AWTimeLimit", g("5", "7"))])
    motion = icon("8", 2, "移动", [
        ("AWMotionType", "#directToLine"), ("AWMotionObject", g("1", "7")), ("AWDestX", "100"),
        ("AWEndX", "100"), ("AWPositionGridPoints", "rect(0,0,40,40)"), ("AWMotionTiming", "#time"),
        ("AWTiming", g("#waitUntilDone", "#concurrent"))])
    body = display + calc + group + wait + motion
    doc = ('<?xml version="1.0" encoding="GBK"?>\n<piece>\n'
           + element("file", [("AWBackgroundColor", g("16777215", "0")), ("AWTitleBar", g("1", "0")),
                              ("AWMenuBar", "0")])
           + "<icons>\n" + body + "</icons>\n</piece>\n")
    with open(os.path.join(folder, base + ".xml"), "wb") as f:
        f.write(doc.encode("gbk"))


def main(argv):
    if argv[1] == "piece":
        piece(argv[2], argv[3], argv[4] == "good")
    elif argv[1] == "rewrite":
        for src, dst in zip(argv[2::2], argv[3::2]):
            with open(src, "rb") as f:
                data = f.read()
            with open(dst, "wb") as f:
                f.write(rewrite(data))
    else:
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
