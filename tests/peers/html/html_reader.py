#!/usr/bin/python3
"""A second reader of HTML pages, on Python's html.parser.

Prints, for a page file read in the given encoding, one line per start tag
in source order ("EL", the tag in upper case, then name=value for every
attribute as written, names in lower case, values with entities resolved)
and one line "TEXT" with the page's rendered text without ASCII white space
(the content of HEAD, SCRIPT, STYLE, TITLE, TEXTAREA and comments
left out). Tab, line feed and backslash inside values are written \\t, \\n
and \\\\; a no-break space reads as a blank. HTML, HEAD, BODY and TBODY are
left out, since a browser adds them where a page does not write them.

Usage: html_reader.py PAGE ENCODING
"""
import re
import sys
from html.parser import HTMLParser

HIDDEN = {"head", "script", "style", "title", "textarea", "noscript", "object"}
IMPLIED = {"html", "head", "body", "tbody"}
VOID = {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img", "input",
        "isindex", "link", "meta", "param", "source", "track", "wbr"}


def escape(s):
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


class Reader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lines = []
        self.text = []
        self.hidden = []

    def handle_starttag(self, tag, attrs):
        if tag not in IMPLIED:
            fields = ["EL", tag.upper()]
            for name, value in attrs:
                value = "" if value is None else value.replace("\xa0", " ")
                fields.append(escape(name.lower() + "=" + value))
            self.lines.append("\t".join(fields))
        if tag in HIDDEN and tag not in VOID:
            self.hidden.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if self.hidden and self.hidden[-1] == tag:
            self.hidden.pop()

    def handle_endtag(self, tag):
        if tag in self.hidden:
            while self.hidden and self.hidden.pop() != tag:
                pass
        elif tag == "head":
            self.hidden = [t for t in self.hidden if t != "head"]

    def handle_data(self, data):
        if not self.hidden:
            self.text.append(re.sub(r"[ \t\r\n\f]+", "", data.replace("\xa0", " ")))


def main():
    path, encoding = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        page = f.read().decode(encoding, errors="replace")
    reader = Reader()
    reader.feed(page)
    reader.close()
    out = reader.lines + ["TEXT\t" + escape("".join(reader.text))]
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
