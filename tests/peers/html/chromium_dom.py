#!/usr/bin/python3
"""A real browser's document object model of a page: headless Chromium.

Loads the page (a copy with a probe script added at its end) in Debian's
chromium with --dump-dom and prints what the probe read, one fact a line:

  EL i TAG name=value ...   every element of document.all in order
  COUNT TAG n               getElementsByTagName(TAG).length
  TEXT i text               innerText of element i without white space
  ROWS t n c1 c2 ...        table t: rows.length, and per row the cells as
                            colSpan x rowSpan, comma-separated
  FORM f n TAG ...          form f: elements.length and their tags
  BGCOLOR i #rrggbb         element i with a bgcolor: its computed background
  COLOR i #rrggbb           FONT i with a color: its computed colour
  STYLE i property value    inline style properties of element i
  BOX i left top w h        a layer (absolutely placed element): offsetLeft,
                            offsetTop, clientWidth, clientHeight

Fields are separated by tabs; tab, line feed, carriage return and backslash
inside them are written \\t, \\n, \\r and \\\\. Exits 77 when chromium is not
installed.

Usage: chromium_dom.py PAGE
"""
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile

PROBE = r"""
<script id="velmora-probe">
(function () {
  function esc(s) { return String(s).replace(/\\/g, '\\\\').replace(/\t/g, '\\t').replace(/\n/g, '\\n').replace(/\r/g, '\\r'); }
  function hex(rgb) {
    var m = rgb.match(/\d+/g);
    if (!m) return rgb;
    return '#' + m.slice(0, 3).map(function (x) { return ('0' + parseInt(x, 10).toString(16)).slice(-2); }).join('');
  }
  var out = [], els = [], all = document.all;
  for (var i = 0; i < all.length; i++) if (all[i].id != 'velmora-probe') els.push(all[i]);
  els.forEach(function (e, i) {
    var f = ['EL', i, e.tagName.toUpperCase()];
    for (var k = 0; k < e.attributes.length; k++) f.push(esc(e.attributes[k].name + '=' + e.attributes[k].value));
    out.push(f.join('\t'));
  });
  ['TABLE', 'TBODY', 'TR', 'TD', 'TH', 'FORM', 'INPUT', 'SELECT', 'OPTION', 'FONT', 'MARQUEE', 'IMG', 'A', 'P',
   'DIV', 'SPAN', 'HR', 'EMBED', 'LI', 'BGSOUND', 'TEXTAREA'].forEach(function (t) {
    out.push('COUNT\t' + t + '\t' + document.getElementsByTagName(t).length);
  });
  var texts = ['P', 'TD', 'TH', 'FONT', 'A', 'LI', 'H1', 'B', 'I', 'U', 'SPAN', 'CAPTION', 'BUTTON', 'DIV', 'TITLE'];
  els.forEach(function (e, i) {
    if (texts.indexOf(e.tagName) >= 0) out.push('TEXT\t' + i + '\t' + esc(e.innerText.replace(/[ \t\r\n\f\u00a0]+/g, '')));
  });
  Array.prototype.forEach.call(document.getElementsByTagName('TABLE'), function (t, ti) {
    var f = ['ROWS', ti, t.rows.length];
    for (var r = 0; r < t.rows.length; r++) {
      var cells = t.rows[r].cells, c = [];
      for (var j = 0; j < cells.length; j++) c.push(cells[j].colSpan + 'x' + cells[j].rowSpan);
      f.push(c.join(','));
    }
    out.push(f.join('\t'));
  });
  Array.prototype.forEach.call(document.forms, function (fm, fi) {
    var f = ['FORM', fi, fm.elements.length];
    for (var j = 0; j < fm.elements.length; j++) f.push(fm.elements[j].tagName);
    out.push(f.join('\t'));
  });
  els.forEach(function (e, i) {
    if (e.hasAttribute('bgcolor')) out.push('BGCOLOR\t' + i + '\t' + hex(getComputedStyle(e).backgroundColor));
    if (e.tagName == 'FONT' && e.hasAttribute('color')) out.push('COLOR\t' + i + '\t' + hex(getComputedStyle(e).color));
    if (e.hasAttribute('style'))
      ['marginLeft', 'left', 'top', 'width', 'height', 'letterSpacing', 'position', 'visibility', 'zIndex'].forEach(function (p) {
        if (e.style[p]) out.push('STYLE\t' + i + '\t' + p + '\t' + esc(e.style[p]));
      });
    if (e.hasAttribute('style') && (e.style.position == 'absolute' || e.style.position == 'fixed'))
      out.push(['BOX', i, e.offsetLeft, e.offsetTop, e.clientWidth, e.clientHeight].join('\t'));
  });
  var pre = document.createElement('pre');
  pre.id = 'velmora-facts';
  pre.textContent = out.join('\n');
  document.documentElement.appendChild(pre);
})();
</script>
"""


def main():
    browser = shutil.which("chromium")
    if not browser:
        sys.exit(77)
    with open(sys.argv[1], "rb") as f:
        page = f.read()
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "page.htm")
        with open(path, "wb") as f:
            f.write(page + PROBE.encode("ascii"))
        run = subprocess.run(
            [browser, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--user-data-dir=" + os.path.join(work, "profile"), "--dump-dom", "file://" + path],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
    dom = run.stdout.decode("utf-8", errors="replace")
    m = re.search(r'<pre id="velmora-facts">(.*?)</pre>', dom, re.S)
    if not m:
        sys.stderr.write("no facts in the page\n")
        sys.exit(1)
    sys.stdout.buffer.write((html.unescape(m.group(1)) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
