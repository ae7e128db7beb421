#!/usr/bin/env python3
"""Writes the spreadsheet fixture of the Office server tests with openpyxl
(an independent xlsx writer). The values set here are the ones the tests
expect to read back; keep the two in step.

usage: xlsx_writer.py OUT.xlsx [cells N]
  with "cells N" writes a plain sheet of N numbers and texts instead
  (the benchmark's workbook).
"""
import datetime
import sys

from openpyxl import Workbook
from openpyxl.chart import BarChart, LineChart, Reference
from openpyxl.chart.label import DataLabelList
from openpyxl.chart.shapes import GraphicalProperties
from openpyxl.chart.text import RichText, Text
from openpyxl.chart.title import Title
from openpyxl.comments import Comment
from openpyxl.drawing.text import CharacterProperties, Font as TextFont, Paragraph, ParagraphProperties, RegularTextRun
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import Alignment, Border, Font, PatternFill, Protection, Side
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.pagebreak import Break


def text_props(face, size, bold=False, italic=False):
    return CharacterProperties(sz=int(size * 100), b=bold, i=italic, latin=TextFont(typeface=face),
                               ea=TextFont(typeface=face))


def axis_title(text, face, size, bold=False, italic=False):
    props = text_props(face, size, bold, italic)
    return Title(tx=Text(rich=RichText(p=[Paragraph(pPr=ParagraphProperties(defRPr=props),
                                                    r=[RegularTextRun(rPr=props, t=text)])])))


def tick_labels(face, size):
    return RichText(p=[Paragraph(pPr=ParagraphProperties(defRPr=text_props(face, size)))])


def framed(chart, fill, line):
    """The chart area filled and outlined (openpyxl 3.0 writes no chart-space
    shape properties of its own)."""
    write = chart._write

    def _write():
        tree = write()
        shape = GraphicalProperties(solidFill=fill)
        shape.line.solidFill = line
        tree.insert(list(tree).index(tree.find("chart")) + 1, shape.to_tree("spPr"))
        return tree
    chart._write = _write


def big(path, n):
    wb = Workbook()
    ws = wb.active
    ws.title = "数据"
    cols = 10
    for i in range(n):
        r, c = divmod(i, cols)
        ws.cell(row=r + 1, column=c + 1, value=(i * 1.5 if i % 3 else "文本%d" % i))
    wb.save(path)


def main(path):
    wb = Workbook()
    ws = wb.active
    ws.title = "成绩"
    ws["A1"] = "姓名"
    ws["B1"] = "分数"
    ws["C1"] = "及格"
    rows = [("张三", 85.5, True), ("李四", 59, False), ("王五", 92, True), ("赵六", 77.25, True)]
    for i, (name, score, ok) in enumerate(rows, start=2):
        ws.cell(row=i, column=1, value=name)
        ws.cell(row=i, column=2, value=score)
        ws.cell(row=i, column=3, value=ok)
    ws["B6"] = "=SUM(B2:B5)"
    ws["B7"] = "=AVERAGE(B2:B5)"
    ws["D2"] = datetime.datetime(2024, 3, 15)
    ws["D2"].number_format = "yyyy-mm-dd"
    ws["D3"] = 0.256
    ws["D3"].number_format = "0.00%"
    ws["D4"] = datetime.time(8, 30)
    ws["D4"].number_format = "hh:mm"

    ws["A1"].font = Font(name="黑体", size=14, bold=True, italic=True, color="FFFF0000")
    ws["B1"].font = Font(name="Arial", size=9, underline="double", strike=True)
    ws["C1"].font = Font(name="宋体", size=12, vertAlign="superscript")
    ws["A1"].fill = PatternFill(fill_type="solid", fgColor="FFFFFF00")
    ws["B1"].fill = PatternFill(fill_type="darkGrid", fgColor="FF0000FF", bgColor="FF00FF00")
    ws["A2"].border = Border(left=Side(style="thin", color="FF0000FF"), top=Side(style="medium"),
                             bottom=Side(style="double", color="FFFF0000"), right=Side(style="dashed"))
    ws["A3"].alignment = Alignment(horizontal="center", vertical="top", wrap_text=True)
    ws["A4"].alignment = Alignment(horizontal="right", shrink_to_fit=True)
    ws["A4"].protection = Protection(locked=False)
    for cell in ("A5", "B5"):
        ws[cell].font = Font(bold=True)
    ws["D1"] = "备注"
    ws["D1"].font = Font(shadow=True, outline=True, vertAlign="subscript", underline="single")
    # A cell boxed in thin red lines, crossed from bottom left to top right.
    red = Side(style="thin", color="FFFF0000")
    ws["D18"].border = Border(left=red, right=red, top=red, bottom=red, diagonal=Side(style="thin"), diagonalUp=True)

    ws.merge_cells("A10:C11")
    # A partly merged row (B12:C12 merged, A12 not) and, below it, names
    # already sorted by score from high to low (but not by name).
    ws.merge_cells("B12:C12")
    for i, (name, score) in enumerate([("王五", 92), ("张三", 85.5), ("赵六", 77.25), ("李四", 59)], start=13):
        ws.cell(row=i, column=1, value=name)
        ws.cell(row=i, column=2, value=score)
    ws["A10"] = "合并"
    ws.column_dimensions["B"].width = 20
    ws.column_dimensions["E"].hidden = True
    ws.row_dimensions[5].height = 30
    ws.row_dimensions[8].hidden = True

    ws.page_setup.orientation = "landscape"
    ws.page_setup.paperSize = 8
    ws.page_setup.blackAndWhite = True
    ws.page_margins.left = 1.0
    ws.page_margins.top = 1.5
    ws.print_options.horizontalCentered = True
    ws.print_options.gridLines = True
    ws.oddHeader.left.text = "左页眉"
    ws.oddHeader.center.text = "成绩表"
    ws.oddFooter.right.text = "第&P页"
    ws.print_area = "A1:D20"
    ws.print_title_rows = "1:2"
    ws.print_title_cols = "A:B"
    ws.row_breaks.append(Break(id=14))

    ws.auto_filter.ref = "A1:C5"
    ws.auto_filter.add_custom_filter if False else None
    from openpyxl.worksheet.filters import CustomFilter, CustomFilters, FilterColumn
    ws.auto_filter.filterColumn.append(FilterColumn(colId=1, customFilters=CustomFilters(
        _and=True, customFilter=[CustomFilter(operator="greaterThan", val="60"),
                                 CustomFilter(operator="lessThanOrEqual", val="90")])))

    ws.conditional_formatting.add("B2:B5", CellIsRule(operator="between", formula=["60", "80"],
                                                      fill=PatternFill(bgColor="FFFFC7CE", fill_type="solid"),
                                                      font=Font(color="FF9C0006", bold=True)))
    ws.conditional_formatting.add("C2:C5", CellIsRule(operator="equal", formula=["TRUE"],
                                                      fill=PatternFill(bgColor="FFFFFF00", fill_type="solid")))
    ws["A2"].comment = Comment("优秀学生", "老师")
    wb.defined_names.append(DefinedName("分数区", attr_text="'成绩'!$B$2:$B$5"))

    chart = BarChart()
    chart.type = "col"
    chart.grouping = "clustered"
    chart.title = "成绩图"
    chart.x_axis.title = axis_title("姓名", "楷体", 12, italic=True)
    chart.y_axis.title = axis_title("分数", "黑体", 14, bold=True)
    chart.x_axis.txPr = tick_labels("Arial", 9)
    chart.y_axis.txPr = tick_labels("宋体", 8)
    chart.x_axis.auto = True
    framed(chart, "FFFF00", "0000FF")
    chart.legend.position = "b"
    data = Reference(ws, min_col=2, min_row=1, max_row=5)
    cats = Reference(ws, min_col=1, min_row=2, max_row=5)
    chart.add_data(data, titles_from_data=True)
    chart.set_categories(cats)
    chart.series[0].dLbls = DataLabelList()
    chart.series[0].dLbls.showVal = True
    ws.add_chart(chart, "F2")

    ws2 = wb.create_sheet("趋势")
    for i in range(1, 6):
        ws2.cell(row=i, column=1, value=i)
        ws2.cell(row=i, column=2, value=i * i)
    ws2.sheet_view.rightToLeft = True
    line = LineChart()
    line.add_data(Reference(ws2, min_col=2, min_row=1, max_row=5), titles_from_data=False)
    line.legend = None
    ws2.add_chart(line, "D2")
    wb.save(path)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[2] == "cells":
        big(sys.argv[1], int(sys.argv[3]))
    else:
        main(sys.argv[1])
