#!/usr/bin/env python3
"""Writes the presentation fixture of the Office server tests: a small
flat-ODF text description of two slides, converted to pptx (or ppt) by
LibreOffice itself. The values set here are the ones the tests expect to
read back; keep the two in step.

usage: pptx_writer.py OUT.pptx|OUT.ppt

The conversion goes through soffice_convert.py, which keeps converted files
in a cache keyed by the description's bytes.
"""
import os
import shutil
import sys
import tempfile

import soffice_convert

FODP = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" xmlns:smil="urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0"
 xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0" xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:anim="urn:oasis:names:tc:opendocument:xmlns:animation:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <style:page-layout style:name="PM1"><style:page-layout-properties fo:margin-top="0cm" fo:margin-bottom="0cm" fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width="25.4cm" fo:page-height="19.05cm" style:print-orientation="landscape"/></style:page-layout>
  <style:style style:name="dp1" style:family="drawing-page"><style:drawing-page-properties presentation:transition-speed="slow" smil:type="fade" smil:subtype="crossfade" presentation:display-footer="false" presentation:display-page-number="false" presentation:display-date-time="false"/></style:style>
  <style:style style:name="dp2" style:family="drawing-page"><style:drawing-page-properties draw:fill="solid" draw:fill-color="#ffff00" presentation:display-footer="false" presentation:display-page-number="false" presentation:display-date-time="false"/></style:style>
  <style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="#0000ff" draw:stroke="solid" svg:stroke-color="#00ff00" svg:stroke-width="0.0706cm" draw:auto-grow-height="false"/></style:style>
  <style:style style:name="gr2" style:family="graphic"><style:graphic-properties draw:fill="none" draw:stroke="none" draw:auto-grow-height="false"/></style:style>
  <style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>
  <style:style style:name="T1" style:family="text"><style:text-properties fo:font-size="40pt" fo:font-weight="bold" fo:color="#ff0000" style:font-name="Arial" fo:font-family="Arial" style:font-size-asian="40pt" style:font-weight-asian="bold"/></style:style>
  <style:style style:name="P2" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/></style:style>
  <style:style style:name="T3" style:family="text"><style:text-properties fo:font-size="24pt" fo:font-weight="bold" fo:color="#ffffff" style:font-size-asian="24pt" style:font-weight-asian="bold"/></style:style>
  <style:style style:name="T2" style:family="text"><style:text-properties fo:font-size="20pt" fo:font-style="italic" style:font-style-asian="italic" style:font-size-asian="20pt" fo:color="#000000"/></style:style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="PM1"/></office:master-styles>
 <office:body><office:presentation>
  <draw:page draw:name="封面" draw:master-page-name="Default" draw:style-name="dp1">
   <draw:frame draw:name="标题框" draw:style-name="gr2" svg:x="2cm" svg:y="1cm" svg:width="20cm" svg:height="3cm">
    <draw:text-box><text:p text:style-name="P1"><text:span text:style-name="T1">演示标题</text:span></text:p><text:p><text:span text:style-name="T2">第二段</text:span></text:p></draw:text-box>
   </draw:frame>
   <draw:custom-shape draw:name="矩形" draw:style-name="gr1" svg:x="2cm" svg:y="5cm" svg:width="5cm" svg:height="2cm">
    <office:event-listeners><presentation:event-listener script:event-name="dom:click" presentation:action="next-page"/></office:event-listeners>
    <text:p text:style-name="P2"><text:span text:style-name="T3">下一页</text:span></text:p>
    <draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:type="rectangle" draw:enhanced-path="M 0 0 L 21600 0 21600 21600 0 21600 0 0 Z N"/>
   </draw:custom-shape>
  </draw:page>
  <draw:page draw:name="第二页" draw:master-page-name="Default" draw:style-name="dp2">
   <draw:custom-shape draw:name="椭圆" draw:style-name="gr1" xml:id="ellipse" draw:id="ellipse" svg:x="10cm" svg:y="4cm" svg:width="4cm" svg:height="3cm">
    <draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:type="ellipse" draw:enhanced-path="U 10800 10800 10800 10800 0 360 Z N"/>
   </draw:custom-shape>
   <draw:frame draw:name="表格" svg:x="2cm" svg:y="10cm" svg:width="8cm" svg:height="2cm">
    <table:table><table:table-column table:number-columns-repeated="2"/>
     <table:table-row><table:table-cell><text:p>甲</text:p></table:table-cell><table:table-cell><text:p>乙</text:p></table:table-cell></table:table-row>
     <table:table-row><table:table-cell><text:p>丙</text:p></table:table-cell><table:table-cell><text:p>丁</text:p></table:table-cell></table:table-row>
    </table:table>
   </draw:frame>
   <anim:par presentation:node-type="timing-root"><anim:seq presentation:node-type="main-sequence"><anim:par smil:begin="next"><anim:par smil:begin="0s">
    <anim:par smil:begin="0s" smil:fill="hold" presentation:node-type="on-click" presentation:preset-class="entrance" presentation:preset-id="ooo-entrance-fly-in" presentation:preset-sub-type="from-left">
     <anim:set smil:begin="0s" smil:dur="0.001s" smil:fill="hold" smil:targetElement="ellipse" smil:attributeName="visibility" smil:to="visible"/>
     <anim:animate smil:dur="0.5s" smil:fill="hold" smil:targetElement="ellipse" smil:attributeName="x" smil:values="0-width/2;x" smil:keyTimes="0;1" presentation:additive="base"/>
     <anim:animate smil:dur="0.5s" smil:fill="hold" smil:targetElement="ellipse" smil:attributeName="y" smil:values="y;y" smil:keyTimes="0;1" presentation:additive="base"/>
    </anim:par>
   </anim:par></anim:par></anim:seq></anim:par>
  </draw:page>
 </office:presentation></office:body>
</office:document>
"""


def main(out):
    fmt = os.path.splitext(out)[1][1:].lower()
    work = tempfile.mkdtemp(prefix="pptx-writer-")
    try:
        src = os.path.join(work, "slides.fodp")
        open(src, "w", encoding="utf-8").write(FODP)
        shutil.copyfile(soffice_convert.convert(src, fmt, work), out)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1])
