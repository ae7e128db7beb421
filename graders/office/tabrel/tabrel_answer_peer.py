#!/usr/bin/env python3
"""Writes a candidate's spreadsheet answer that misses what the Tabrel
end-to-end rules ask (openpyxl, an independent xlsx writer): the sheet
"成绩" exists, but its values, formula, font, page setup, borders and
chart differ from tests/peers/office/xlsx_writer.py.

usage: tabrel_answer_peer.py OUT.xlsx
"""
import sys

from openpyxl import Workbook
from openpyxl.chart import LineChart, Reference
from openpyxl.styles import Border, Font, Side


def main(path):
    wb = Workbook()
    ws = wb.active
    ws.title = "成绩"
    ws["A1"] = "姓名"
    ws["B1"] = "分数"
    for i, (name, score) in enumerate([("李四", 60), ("张三", 70), ("王五", 80), ("赵六", 90)], start=2):
        ws.cell(row=i, column=1, value=name)
        ws.cell(row=i, column=2, value=score)
    ws["B6"] = "=SUM(B2:B4)"
    ws["A1"].font = Font(name="宋体", size=11)
    ws["A2"].border = Border(left=Side(style="double"))
    ws.page_setup.paperSize = 9
    ws.page_setup.orientation = "portrait"
    chart = LineChart()
    chart.title = "趋势图"
    chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=5), titles_from_data=True)
    ws.add_chart(chart, "F2")
    wb.save(path)


if __name__ == "__main__":
    main(sys.argv[1])
