#!/usr/bin/env python3
"""Writes damaged and hostile Office packages for the readers' bad-input
tests, with Python's own zipfile (independent of the readers' libzip).

usage: bad_packages.py OUTDIR KIND   (KIND: xlsx, docx or pptx)
Writes into OUTDIR: not_zip, no_content_types, no_main_part, missing_part,
entity_bomb, deep_nesting, huge_declared, broken_xml.
"""
import os
import struct
import sys
import zipfile

CT = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
      'content-types"><Default Extension="xml" ContentType="application/xml"/></Types>')
MAIN = {"xlsx": "xl/workbook.xml", "docx": "word/document.xml", "pptx": "ppt/presentation.xml"}
ROOT_RELS = ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
             'officeDocument" Target="%s"/></Relationships>')
BOMB = ('<?xml version="1.0"?><!DOCTYPE r [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">'
        '<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">'
        '<!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"><!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">]><r>&f;&f;&f;</r>')


def package(path, kind, main_text, extra=None, content_types=True):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        if content_types:
            z.writestr("[Content_Types].xml", CT)
        z.writestr("_rels/.rels", ROOT_RELS % MAIN[kind])
        if main_text is not None:
            z.writestr(MAIN[kind], main_text)
        for name, text in (extra or {}).items():
            z.writestr(name, text)


def main(out, kind):
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)
    with open(p("not_zip"), "wb") as f:
        f.write(b"PK\x03\x04 this is not really a zip file" * 10)
    package(p("no_content_types"), kind, "<x/>", content_types=False)
    package(p("no_main_part"), kind, None)
    missing = {
        "xlsx": '<workbook xmlns:r="r"><sheets><sheet name="S" sheetId="1" r:id="rId9"/></sheets></workbook>',
        "docx": '<document><body><p><r><t>x</t></r></p></body></document>',
        "pptx": '<presentation xmlns:r="r"><sldIdLst><sldId id="256" r:id="rId9"/></sldIdLst></presentation>',
    }[kind]
    rels_name = {"xlsx": "xl/_rels/workbook.xml.rels", "docx": "word/_rels/document.xml.rels",
                 "pptx": "ppt/_rels/presentation.xml.rels"}[kind]
    target = {"xlsx": ("worksheet", "worksheets/sheet1.xml"), "docx": ("styles", "styles.xml"),
              "pptx": ("slide", "slides/slide1.xml")}[kind]
    rels = ('<Relationships><Relationship Id="rId9" Type="http://x/%s" Target="%s"/></Relationships>' % target)
    package(p("missing_part"), kind, missing, {rels_name: rels})
    if kind == "docx":  # a document names a missing part only through its styles: make the body itself bad
        package(p("missing_part"), kind, None, {rels_name: rels})
    package(p("entity_bomb"), kind, BOMB)
    package(p("deep_nesting"), kind, "<a>" * 20000 + "</a>" * 20000)
    package(p("broken_xml"), kind, "<a><b></a>")
    # A part whose sizes claim 2 GB: written small, then both headers patched.
    package(p("huge_declared"), kind, "<x/>")
    data = bytearray(open(p("huge_declared"), "rb").read())
    name = MAIN[kind].encode()
    i = 0
    while True:
        i = data.find(b"PK\x03\x04", i)
        if i < 0:
            break
        n = struct.unpack_from("<H", data, i + 26)[0]
        if data[i + 30:i + 30 + n] == name:
            struct.pack_into("<I", data, i + 22, 0x80000000)
        i += 4
    i = 0
    while True:
        i = data.find(b"PK\x01\x02", i)
        if i < 0:
            break
        n = struct.unpack_from("<H", data, i + 28)[0]
        if data[i + 46:i + 46 + n] == name:
            struct.pack_into("<I", data, i + 24, 0x80000000)
        i += 4
    open(p("huge_declared"), "wb").write(bytes(data))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
