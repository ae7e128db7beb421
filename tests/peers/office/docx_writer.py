#!/usr/bin/env python3
"""Writes the word-processor fixture of the Office server tests with
python-docx (an independent docx writer). The values set here are the ones
the tests expect to read back; keep the two in step.

usage: docx_writer.py OUT.docx [pages N]
  with "pages N" writes N pages of plain paragraphs instead (the
  benchmark's document).
"""
import struct
import sys
import zlib

from docx import Document
from docx.enum.section import WD_ORIENT
from docx.enum.table import WD_ALIGN_VERTICAL
from docx.enum.text import WD_ALIGN_PARAGRAPH, WD_LINE_SPACING, WD_UNDERLINE
from docx.oxml.ns import qn
from docx.shared import Inches, Pt, RGBColor


def png(path, w=4, h=2):
    raw = b"".join(b"\x00" + b"\xff\x00\x00" * w for _ in range(h))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    open(path, "wb").write(data)


def east_asia(run, name):
    run.font.name = name
    run._element.rPr.rFonts.set(qn("w:eastAsia"), name)


def pages(path, n):
    doc = Document()
    for i in range(n * 20):
        doc.add_paragraph("第%d段：这是一段用于测量打开速度的正文文字，包含中文和 English words。" % i)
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
    else:
        main(sys.argv[1])
