#!/usr/bin/env python3
"""Writes the presentation fixture of the Office server tests: a small
flat-ODF text description of two slides, converted to pptx (or ppt) by
LibreOffice itself. The values set here are the ones the tests expect to
read back; keep the two in step.

usage: pptx_writer.py OUT.pptx|OUT.ppt [fills | media | media-timing | DESCRIPTION.fodp [TIMING.xml]]
  with "fills" writes one slide of shapes with pattern, gradient and
  texture fills instead (see FILLS); with "media" one slide with a sound
  (see MEDIA), and with "media-timing" the same file with the play
  settings PowerPoint writes for that sound added to its slide, since
  LibreOffice writes none; a flat-ODF file converts that description (its
  "@WAV@" names a short sound), and a timing element given after it
  replaces the first slide's, as another writer would have written it.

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
  <style:style style:name="dp2" style:family="drawing-page"><style:drawing-page-properties draw:fill="solid" draw:fill-color="#ffff00" presentation:visibility="hidden" presentation:display-footer="false" presentation:display-page-number="false" presentation:display-date-time="false"/></style:style>
  <style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="#0000ff" draw:stroke="solid" svg:stroke-color="#00ff00" svg:stroke-width="0.0706cm" draw:auto-grow-height="false"/></style:style>
  <style:style style:name="gr2" style:family="graphic"><style:graphic-properties draw:fill="none" draw:stroke="none" draw:auto-grow-height="false"/></style:style>
  <style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>
  <style:style style:name="T1" style:family="text"><style:text-properties fo:font-size="40pt" fo:font-weight="bold" fo:color="#ff0000" style:font-name="Arial" fo:font-family="Arial" style:font-size-asian="40pt" style:font-weight-asian="bold"/></style:style>
  <style:style style:name="P2" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/></style:style>
  <style:style style:name="T3" style:family="text"><style:text-properties fo:font-size="24pt" fo:font-weight="bold" fo:color="#ffffff" style:font-name="DejaVu Sans" fo:font-family="DejaVu Sans" style:font-size-asian="24pt" style:font-weight-asian="bold"/></style:style>
  <style:style style:name="T2" style:family="text"><style:text-properties fo:font-size="20pt" fo:font-style="italic" style:font-name="DejaVu Sans" fo:font-family="DejaVu Sans" style:font-style-asian="italic" style:font-size-asian="20pt" fo:color="#000000"/></style:style>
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


def _png(w=4, h=4):
    import struct
    import zlib
    raw = b"".join(b"\x00" + b"\xc0\x80\x40" * w for _ in range(h))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def _shape(name, style, x, y):
    return (f'<draw:custom-shape draw:name="{name}" draw:style-name="{style}" svg:x="{x}cm" svg:y="{y}cm" '
            'svg:width="4cm" svg:height="3cm"><draw:enhanced-geometry svg:viewBox="0 0 21600 21600" '
            'draw:type="rectangle"/></draw:custom-shape>')


# One slide "填充": "图案1" red horizontal lines on yellow, "图案2" black
# crossed lines at 45 degrees (LibreOffice writes them as the outlined
# diamond pattern), "渐变1" red at the top to blue at the bottom, "渐变2"
# red on the left to blue on the right, "渐变3" red to red at 40 %
# intensity from the top left corner down, "径向" green in the centre to
# white, "纹理" a tiled picture of its own; and "文字链接", whose click
# goes to the next slide while the words "这里" in its text "点击这里" link
# to https://www.example.com/.
FILLS = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:styles>
  <draw:hatch draw:name="H1" draw:style="single" draw:color="#ff0000" draw:distance="0.1cm" draw:rotation="0"/>
  <draw:hatch draw:name="H2" draw:style="double" draw:color="#000000" draw:distance="0.2cm" draw:rotation="450"/>
  <draw:gradient draw:name="G1" draw:style="linear" draw:start-color="#ff0000" draw:end-color="#0000ff" draw:angle="0deg" draw:border="0%"/>
  <draw:gradient draw:name="G2" draw:style="linear" draw:start-color="#ff0000" draw:end-color="#0000ff" draw:angle="90deg" draw:border="0%"/>
  <draw:gradient draw:name="G3" draw:style="linear" draw:start-color="#ff0000" draw:end-color="#ff0000" draw:start-intensity="100%" draw:end-intensity="40%" draw:angle="45deg" draw:border="0%"/>
  <draw:gradient draw:name="G4" draw:style="radial" draw:start-color="#ffffff" draw:end-color="#00ff00" draw:cx="50%" draw:cy="50%" draw:border="0%"/>
  <draw:fill-image draw:name="Sand"><office:binary-data>@PNG@</office:binary-data></draw:fill-image>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:fill="hatch" draw:fill-hatch-name="H1" draw:fill-hatch-solid="true" draw:fill-color="#ffff00"/></style:style>
  <style:style style:name="gr2" style:family="graphic"><style:graphic-properties draw:fill="hatch" draw:fill-hatch-name="H2"/></style:style>
  <style:style style:name="gr3" style:family="graphic"><style:graphic-properties draw:fill="gradient" draw:fill-gradient-name="G1"/></style:style>
  <style:style style:name="gr4" style:family="graphic"><style:graphic-properties draw:fill="gradient" draw:fill-gradient-name="G2"/></style:style>
  <style:style style:name="gr5" style:family="graphic"><style:graphic-properties draw:fill="gradient" draw:fill-gradient-name="G3"/></style:style>
  <style:style style:name="gr6" style:family="graphic"><style:graphic-properties draw:fill="gradient" draw:fill-gradient-name="G4"/></style:style>
  <style:style style:name="gr7" style:family="graphic"><style:graphic-properties draw:fill="bitmap" draw:fill-image-name="Sand" style:repeat="repeat"/></style:style>
  <style:style style:name="gr8" style:family="graphic"><style:graphic-properties draw:fill="none"/></style:style>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default"/></office:master-styles>
 <office:body><office:presentation>
  <draw:page draw:name="填充" draw:master-page-name="Default">@SHAPES@</draw:page>
 </office:presentation></office:body>
</office:document>
"""


def fills_description():
    import base64
    shapes = "".join(_shape(n, st, x, y) for n, st, x, y in [
        ("图案1", "gr1", 1, 1), ("图案2", "gr2", 6, 1), ("纹理", "gr7", 11, 1), ("渐变1", "gr3", 1, 5),
        ("渐变2", "gr4", 6, 5), ("渐变3", "gr5", 11, 5), ("径向", "gr6", 16, 5)])
    shapes += ('<draw:custom-shape draw:name="文字链接" draw:style-name="gr8" svg:x="1cm" svg:y="10cm" svg:width="8cm" '
               'svg:height="2cm"><office:event-listeners><presentation:event-listener script:event-name="dom:click" '
               'presentation:action="next-page"/></office:event-listeners><text:p>点击<text:a '
               'xlink:href="https://www.example.com/" xlink:type="simple">这里</text:a></text:p>'
               '<draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:type="rectangle"/></draw:custom-shape>')
    return FILLS.replace("@PNG@", base64.b64encode(_png()).decode()).replace("@SHAPES@", shapes)


# One slide with the sound "声音" (a second of a square wave), linked.
MEDIA = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:master-styles><style:master-page style:name="Default"/></office:master-styles>
 <office:body><office:presentation>
  <draw:page draw:name="声音页" draw:master-page-name="Default">
   <draw:frame draw:name="声音" svg:x="2cm" svg:y="2cm" svg:width="3cm" svg:height="3cm"><draw:plugin xlink:href="@WAV@" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad" draw:mime-type="application/vnd.sun.star.media"/></draw:frame>
  </draw:page>
 </office:presentation></office:body>
</office:document>
"""

# The timing PowerPoint writes for a sound that plays when the slide is
# shown, loops until stopped, hides while not playing and stops after 3
# slides (ECMA-376 part 1, 19.5: a playFrom command, a media node).
MEDIA_TIMING = """<p:timing><p:tnLst><p:par><p:cTn id="1" dur="indefinite" restart="never" nodeType="tmRoot"><p:childTnLst>
<p:seq concurrent="1" nextAc="seek"><p:cTn id="2" dur="indefinite" nodeType="mainSeq"><p:childTnLst><p:par><p:cTn id="3" fill="hold">
<p:stCondLst><p:cond delay="indefinite"/><p:cond evt="onBegin" delay="0"><p:tn val="2"/></p:cond></p:stCondLst><p:childTnLst>
<p:par><p:cTn id="4" fill="hold"><p:stCondLst><p:cond delay="0"/></p:stCondLst><p:childTnLst><p:par>
<p:cTn id="5" presetID="1" presetClass="mediacall" presetSubtype="0" fill="hold" nodeType="afterEffect"><p:stCondLst><p:cond delay="0"/></p:stCondLst>
<p:childTnLst><p:cmd type="call" cmd="playFrom(0.0)"><p:cBhvr><p:cTn id="6" dur="1000" fill="hold"/><p:tgtEl><p:spTgt spid="@ID@"/></p:tgtEl></p:cBhvr></p:cmd>
</p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn>
<p:prevCondLst><p:cond evt="onPrev" delay="0"><p:tgtEl><p:sldTgt/></p:tgtEl></p:cond></p:prevCondLst>
<p:nextCondLst><p:cond evt="onNext" delay="0"><p:tgtEl><p:sldTgt/></p:tgtEl></p:cond></p:nextCondLst></p:seq>
<p:audio><p:cMediaNode numSld="3" showWhenStopped="0"><p:cTn id="7" repeatCount="indefinite" fill="hold" display="0"><p:stCondLst><p:cond delay="indefinite"/></p:stCondLst></p:cTn>
<p:tgtEl><p:spTgt spid="@ID@"/></p:tgtEl></p:cMediaNode></p:audio>
</p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>"""


def _wav(path):
    import struct
    import wave
    w = wave.open(path, "wb")
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(8000)
    w.writeframes(b"".join(struct.pack("<h", 3000 if (i // 20) % 2 else -3000) for i in range(8000)))
    w.close()


def _put_timing(path, timing):
    """Puts timing (a function of the first slide's XML giving the timing
    element) in place of the first slide's own."""
    import re
    import zipfile
    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    slide = parts["ppt/slides/slide1.xml"].decode("utf-8")
    element = timing(slide).replace("\n", "")
    slide = re.sub(r"<p:timing>.*</p:timing>", "", slide, flags=re.S)
    slide = slide.replace("</p:cSld>", "</p:cSld>" + element, 1)
    parts["ppt/slides/slide1.xml"] = slide.encode("utf-8")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)


def _add_media_timing(path):
    import re
    _put_timing(path, lambda slide: MEDIA_TIMING.replace(
        "@ID@", re.search(r'<p:pic><p:nvPicPr><p:cNvPr id="(\d+)"', slide).group(1)))


def main(out, kind="", timing=""):
    fmt = os.path.splitext(out)[1][1:].lower()
    work = tempfile.mkdtemp(prefix="pptx-writer-")
    try:
        src = os.path.join(work, "slides.fodp")
        # The sound sits in the temporary folder so that the description,
        # and so the cache key, does not change between runs.
        wav = os.path.join(tempfile.gettempdir(), "velmora-pptx-writer-beep.wav")
        if not os.path.exists(wav):
            # Written beside and renamed: a parallel writer sees all of it or none.
            _wav(wav + ".%d" % os.getpid())
            os.replace(wav + ".%d" % os.getpid(), wav)
        if kind.startswith("media"):
            description = MEDIA
        elif kind.endswith(".fodp"):
            with open(kind, encoding="utf-8") as f:
                description = f.read()
        else:
            description = fills_description() if kind == "fills" else FODP
        open(src, "w", encoding="utf-8").write(description.replace("@WAV@", "file://" + wav))
        shutil.copyfile(soffice_convert.convert(src, fmt, work), out)
        if kind == "media-timing":
            _add_media_timing(out)
        if timing:
            with open(timing, encoding="utf-8") as f:
                element = f.read()
            _put_timing(out, lambda slide: element)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(*sys.argv[1:4])
