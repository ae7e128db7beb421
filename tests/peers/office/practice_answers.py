#!/usr/bin/env python3
"""Writes a candidate's answers to the spreadsheet and word-processing
questions of the bundled practice paper 办公01 (samples/practice) with
openpyxl and python-docx, independent writers of the two formats.

usage: practice_answers.py OUT.xlsx OUT.docx
  OUT.xlsx: the sheet 成绩 with 张三 in A2 and 85.5 in B2;
  OUT.docx: one paragraph in 黑体 (Latin and East Asian font).
"""
import sys

from docx import Document
from docx.oxml.ns import qn
from openpyxl import Workbook


def main(xlsx, docx):
    wb = Workbook()
    ws = wb.active
    ws.title = "成绩"
    ws["A1"] = "姓名"
    ws["B1"] = "分数"
    ws["A2"] = "张三"
    ws["B2"] = 85.5
    wb.save(xlsx)

    doc = Document()
    run = doc.add_paragraph().add_run("计算机基础练习：第一段文字。")
    run.font.name = "黑体"
    run._element.rPr.rFonts.set(qn("w:eastAsia"), "黑体")
    doc.save(docx)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
