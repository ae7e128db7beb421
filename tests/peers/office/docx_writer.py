#!/usr/bin/env python3
"""Writes the word-processor fixture of the Office server tests with
python-docx (an independent docx writer). The values set here are the ones
the tests expect to read back; keep the two in step.

usage: docx_writer.py OUT.docx [pages N | textbox | gutter-top | effects]
  with "pages N" writes N pages of plain paragraphs instead (the
  benchmark's document); with "textbox" LibreOffice writes a document
  with a floating text box and picture from a flat-ODF description (see
  TEXTBOX), with "gutter-top" one whose gutter is at the top of the page
  (see GUTTER_TOP); with "effects" the font, paragraph and page settings
  that the main document leaves at their defaults (see effects()).
"""
import copy
import struct
import sys
import zlib

from docx import Document
from docx.enum.section import WD_ORIENT
from docx.enum.table import WD_ALIGN_VERTICAL
from docx.enum.text import WD_ALIGN_PARAGRAPH, WD_LINE_SPACING, WD_UNDERLINE
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Inches, Pt, RGBColor


def png_bytes(w=4, h=2):
    raw = b"".join(b"\x00" + b"\xff\x00\x00" * w for _ in range(h))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def png(path, w=4, h=2):
    open(path, "wb").write(png_bytes(w, h))


def east_asia(run, name):
    run.font.name = name
    run._element.rPr.rFonts.set(qn("w:eastAsia"), name)


def pages(path, n):
    doc = Document()
    for i in range(n * 20):
        doc.add_paragraph("第%d段：这是一段用于测量打开速度的正文文字，包含中文和 English words。" % i)
    doc.save(path)


# A body paragraph "正文段落" anchoring a 6 x 2 cm text box "文本框1" at
# (2 cm, 0.5 cm), wrapped on both sides, with two centred paragraphs,
# "框内文字" and "第二行", in 12-point 黑体 (the document's default, so that
# their paragraph marks have it too), the words bold and red; and behind it
# a 3 x 1.5 cm picture "图片1" at (1 cm, 3 cm) in front of the text, not
# wrapped.
TEXTBOX = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="黑体" svg:font-family="黑体"/><style:font-face style:name="宋体" svg:font-family="宋体"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph"><style:text-properties style:font-name="黑体" style:font-name-asian="黑体" fo:font-size="12pt" style:font-size-asian="12pt"/></style:default-style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/><style:text-properties style:font-name="黑体" style:font-name-asian="黑体" fo:font-size="12pt" style:font-size-asian="12pt" fo:font-weight="bold" style:font-weight-asian="bold" fo:color="#ff0000"/></style:style>
  <style:style style:name="fr1" style:family="graphic"><style:graphic-properties style:wrap="parallel" style:vertical-pos="from-top" style:horizontal-pos="from-left" fo:border="0.06pt solid #000000"/></style:style>
  <style:style style:name="fr2" style:family="graphic"><style:graphic-properties style:wrap="run-through" style:run-through="foreground" style:vertical-pos="from-top" style:horizontal-pos="from-left"/></style:style>
 </office:automatic-styles>
 <office:body><office:text>
  <text:p><draw:frame draw:name="文本框1" draw:style-name="fr1" text:anchor-type="paragraph" svg:x="2cm" svg:y="0.5cm" svg:width="6cm" svg:height="2cm" draw:z-index="0"><draw:text-box>
   <text:p text:style-name="P1">框内文字</text:p>
   <text:p text:style-name="P1">第二行</text:p>
  </draw:text-box></draw:frame><draw:frame draw:name="图片1" draw:style-name="fr2" text:anchor-type="paragraph" svg:x="1cm" svg:y="3cm" svg:width="3cm" svg:height="1.5cm" draw:z-index="1"><draw:image><office:binary-data>@PNG@</office:binary-data></draw:image></draw:frame>正文段落</text:p>
 </office:text></office:body>
</office:document>
"""


# An A4 page with 2 cm margins and a 1 cm gutter at the top (the top margin
# is given with the gutter in it, as LibreOffice keeps it; the docx gets
# <w:gutterAtTop/> in its settings), text in 12-point type, no grid.
# LibreOffice reads the document setting only with the "ooo" prefix bound.
GUTTER_TOP = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0" xmlns:ooo="http://openoffice.org/2004/office"
 xmlns:loext="urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:settings><config:config-item-set config:name="ooo:configuration-settings">
  <config:config-item config:name="GutterAtTop" config:type="boolean">true</config:config-item>
 </config:config-item-set></office:settings>
 <office:styles>
  <style:default-style style:family="paragraph"><style:text-properties fo:font-size="12pt" style:font-size-asian="12pt"/></style:default-style>
 </office:styles>
 <office:automatic-styles>
  <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"
   fo:margin-top="3cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm" loext:margin-gutter="1cm"/></style:page-layout>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"/></office:master-styles>
 <office:body><office:text><text:p>装订线在上</text:p></office:text></office:body>
</office:document>
"""


def with_libreoffice(path, fodt):
    """LibreOffice's docx of a flat-ODF description."""
    import os
    import shutil
    import tempfile

    import soffice_convert

    work = tempfile.mkdtemp(prefix="docx-writer-")
    try:
        src = os.path.join(work, "document.fodt")
        open(src, "w", encoding="utf-8").write(fodt)
        shutil.copyfile(soffice_convert.convert(src, "docx", work), path)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def textbox(path):
    import base64
    with_libreoffice(path, TEXTBOX.replace("@PNG@", base64.b64encode(png_bytes()).decode()))


def prop(parent, tag, **attrs):
    """Appends <w:tag w:name="value" ...> to parent (python-docx has no
    setter for these settings)."""
    e = OxmlElement(tag)
    for name, value in attrs.items():
        e.set(qn("w:" + name), value)
    parent.append(e)
    return e


def effects(path):
    """Settings the main document leaves at their defaults, on python-docx's
    own Letter page (12240 x 15840 twips, no paper code):
    - paragraph 1 "效果一", one run in 14-point 楷体, blue (0000FF):
      subscript, outline, engraved (imprint), all capitals, double
      strike-through, single underline in blue, dot emphasis marks,
      spacing 2 pt, raised 3 pt, kerning from 10 pt, width 150 %, the
      shimmer animation; the paragraph distributed, indents of 2 / 1 /
      0.5 characters (first line, left, right), 0.5 line before and 1 line
      after, automatic space before, exactly 18 pt between lines, right
      indent not adjusted, shaded 25 % blue on yellow;
    - paragraph 2 "隐藏文字", hidden;
    - the page: text centred vertically, a line grid, two columns,
      numbers from 3, the gutter on the right; mirrored margins and
      different odd and even headers (document settings).
    """
    doc = Document()
    p = doc.add_paragraph()
    r = p.add_run("效果一")
    r.font.size = Pt(14)
    east_asia(r, "楷体")
    r.font.color.rgb = RGBColor(0x00, 0x00, 0xFF)
    f = r.font
    f.subscript = True
    f.outline = True
    f.imprint = True
    f.all_caps = True
    f.double_strike = True
    f.underline = WD_UNDERLINE.SINGLE
    rPr = r._element.rPr
    rPr.find(qn("w:u")).set(qn("w:color"), "0000FF")
    prop(rPr, "w:spacing", val="40")
    prop(rPr, "w:w", val="150")
    prop(rPr, "w:kern", val="20")
    prop(rPr, "w:position", val="6")
    prop(rPr, "w:effect", val="shimmer")
    prop(rPr, "w:em", val="dot")
    p.alignment = WD_ALIGN_PARAGRAPH.DISTRIBUTE
    pPr = p._p.get_or_add_pPr()
    prop(pPr, "w:shd", val="pct25", color="0000FF", fill="FFFF00")
    prop(pPr, "w:adjustRightInd", val="0")
    prop(pPr, "w:spacing", beforeLines="50", beforeAutospacing="1", afterLines="100", line="360", lineRule="exact")
    prop(pPr, "w:ind", firstLineChars="200", leftChars="100", rightChars="50")

    doc.add_paragraph().add_run("隐藏文字").font.hidden = True

    sect = doc.sections[0]._sectPr
    for old in sect.findall(qn("w:cols")) + sect.findall(qn("w:docGrid")):
        sect.remove(old)
    prop(sect, "w:cols", num="2", space="425")
    prop(sect, "w:pgNumType", start="3")
    prop(sect, "w:vAlign", val="center")
    prop(sect, "w:rtlGutter")
    prop(sect, "w:docGrid", type="lines", linePitch="312")
    settings = doc.settings.element
    prop(settings, "w:mirrorMargins")
    doc.settings.odd_and_even_pages_header_footer = True
    doc.save(path)


def main(path):
    doc = Document()
    p = doc.add_paragraph()
    r = p.add_run("标题一")
    r.bold = True
    r.font.size = Pt(16)
    east_asia(r, "黑体")
    p.alignment = WD_ALIGN_PARAGRAPH.CENTER
    p.paragraph_format.space_after = Pt(12)

    p = doc.add_paragraph("正文 ")
    r = p.add_run("斜体")
    r.italic = True
    r.font.color.rgb = RGBColor(0xFF, 0x00, 0x00)
    r.font.underline = WD_UNDERLINE.DOUBLE
    r.font.strike = True
    r.font.superscript = True
    p.add_run(" end").font.small_caps = True
    f = p.paragraph_format
    f.first_line_indent = Pt(21)
    f.left_indent = Pt(10)
    f.right_indent = Pt(5)
    f.space_before = Pt(6)
    f.line_spacing_rule = WD_LINE_SPACING.ONE_POINT_FIVE
    p.alignment = WD_ALIGN_PARAGRAPH.RIGHT

    p = doc.add_paragraph("行距")
    p.paragraph_format.line_spacing = Pt(20)
    p.runs[0].font.size = Pt(9)
    p.runs[0].font.shadow = True
    p.runs[0].font.emboss = True

    table = doc.add_table(rows=2, cols=3)
    table.style = "Table Grid"
    for r_ in range(2):
        for c in range(3):
            table.cell(r_, c).text = "格%d%d" % (r_ + 1, c + 1)
    table.cell(0, 0).vertical_alignment = WD_ALIGN_VERTICAL.CENTER
    table.cell(1, 2).paragraphs[0].alignment = WD_ALIGN_PARAGRAPH.CENTER
    # C2 in italic 楷体, its cell mark too, as Word formats a selected cell.
    c2 = table.cell(1, 2).paragraphs[0]
    east_asia(c2.runs[0], "楷体")
    c2.runs[0].italic = True
    c2._p.get_or_add_pPr().append(copy.deepcopy(c2.runs[0]._element.rPr))
    table.rows[1].height = Pt(30)

    png(path + ".png")
    doc.add_paragraph().add_run().add_picture(path + ".png", width=Inches(1), height=Inches(0.5))

    s = doc.sections[0]
    s.orientation = WD_ORIENT.LANDSCAPE
    s.page_width, s.page_height = Inches(11.69), Inches(8.27)
    s.top_margin = Inches(1)
    s.bottom_margin = Inches(0.75)
    s.left_margin = Inches(1.25)
    s.right_margin = Inches(1.5)
    s.gutter = Inches(0.5)
    s.header_distance = Inches(0.4)
    s.footer_distance = Inches(0.3)
    s.different_first_page_header_footer = True
    s.header.paragraphs[0].text = "页眉文字"
    s.footer.paragraphs[0].text = "页脚"
    doc.save(path)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[2] == "pages":
        pages(sys.argv[1], int(sys.argv[3]))
    elif len(sys.argv) == 3 and sys.argv[2] == "textbox":
        textbox(sys.argv[1])
    elif len(sys.argv) == 3 and sys.argv[2] == "gutter-top":
        with_libreoffice(sys.argv[1], GUTTER_TOP)
    elif len(sys.argv) == 3 and sys.argv[2] == "effects":
        effects(sys.argv[1])
    else:
        main(sys.argv[1])
