#!/usr/bin/python3
"""Writes an answer sheet (.HLA) with Python's own XML writer.

  hla_writer.py DESCRIPTION.json OUT MASK

DESCRIPTION.json (UTF-8):
  {"student": "0001", "encoding": "gb2312",
   "areas": [{"attrs": {"TopicIndex": "3", ...},
              "rows": [{"attrs": {"分数": "4", "内容": ",0,1,"},
                        "analysis": {"权1": "5", ...}}]}]}
  "encoding" is the document's declared encoding (default gb2312); an
  area's optional "strip" becomes its 题目显示 child (the picture strip's
  file name); a row's "analysis" becomes its 成绩分析 child. The play counters follow the areas
  as the exam screen writes them.

Every byte of the serialised document is XORed with MASK (0 leaves the
file plain).
"""
import json
import sys
import xml.etree.ElementTree as ET


def build(description):
    root = ET.Element("ALLXML", {"StudentID": description.get("student", ""), "TestFlag": "", "QusID": ""})
    for area in description.get("areas", []):
        a = ET.SubElement(root, "控件驱动", area.get("attrs", {}))
        if "strip" in area:
            ET.SubElement(a, "题目显示").text = area["strip"]
        for row in area.get("rows", []):
            r = ET.SubElement(a, "控件行驱动", row.get("attrs", {}))
            if "analysis" in row:
                ET.SubElement(r, "成绩分析", row["analysis"])
    play = ET.SubElement(root, "播放控制")
    for area in description.get("areas", []):
        attrs = area.get("attrs", {})
        ET.SubElement(play, "播放信息", {"TopicIndex": attrs.get("TopicIndex", ""),
                                       "TopicSubIndex": attrs.get("TopicSubIndex", ""), "播放次数": "0"})
    return ET.tostring(root, encoding=description.get("encoding", "gb2312"), xml_declaration=True)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        description = json.load(f)
    mask = int(argv[3], 0)
    data = build(description)
    with open(argv[2], "wb") as f:
        f.write(bytes(b ^ mask for b in data))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
