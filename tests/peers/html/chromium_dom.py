#!/usr/bin/python3
"""A real browser's document object model of a page: headless Chromium.

Loads the page (a copy with a probe script added) in Debian's
chromium with --dump-dom and prints what the probe read, one fact a line:

  EL i TAG name=value ...   every element of document.all in order
  PARENT i TAG p PTAG       element i's parent: its place p in document.all
                            and its tag (the HTML element has none)
  HTML i markup             innerHTML of element i
  COUNT TAG n               getElementsByTagName(TAG).length
  TEXT i text               innerText without white space of element i
                            inside BODY (BODY itself included)
  URL i name url            the href or src property of element i when the
                            element has it and the attribute is written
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

Usage: chromium_dom.py PAGE...

With more than one page, each page's facts follow a line "PAGE path".
"""
import concurrent.futures
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile

PROBE = r"""<script id="velmora-probe">
document.addEventListener('DOMContentLoaded', function () {
  function esc(s) { return String(s).replace(/\\/g, '\\\\').replace(/\t/g, '\\t').replace(/\n/g, '\\n').replace(/\r/g, '\\r'); }
  function hex(rgb) {
    var m = rgb.match(/\d+/g);
    if (!m) return rgb;
    return '#' + m.slice(0, 3).map(function (x) { return ('0' + parseInt(x, 10).toString(16)).slice(-2); }).join('');
  }
  // The probe leaves the document before it looks.
  var me = document.getElementById('velmora-probe');
  me.parentNode.removeChild(me);
  var out = [], els = [], all = document.all;
  for (var i = 0; i < all.length; i++) els.push(all[i]);
  els.forEach(function (e, i) {
    var f = ['EL', i, e.tagName.toUpperCase()];
    for (var k = 0; k < e.attributes.length; k++) f.push(esc(e.attributes[k].name + '=' + e.attributes[k].value));
    out.push(f.join('\t'));
  });
  els.forEach(function (e, i) {
    if (e.parentElement) out.push(['PARENT', i, e.tagName.toUpperCase(), els.indexOf(e.parentElement),
                                   e.parentElement.tagName.toUpperCase()].join('\t'));
    out.push('HTML\t' + i + '\t' + esc(e.innerHTML));
  });
  ['TABLE', 'TBODY', 'TR', 'TD', 'TH', 'FORM', 'INPUT', 'SELECT', 'OPTION', 'FONT', 'MARQUEE', 'IMG', 'A', 'P',
   'DIV', 'SPAN', 'HR', 'EMBED', 'LI', 'BGSOUND', 'TEXTAREA'].forEach(function (t) {
    out.push('COUNT\t' + t + '\t' + document.getElementsByTagName(t).length);
  });
  els.forEach(function (e, i) {
    if (document.body && document.body.contains(e))
      out.push('TEXT\t' + i + '\t' + esc(e.innerText.replace(/[ \t\r\n\f\u00a0]+/g, '')));
  });
  var urls = {A: 'href', AREA: 'href', LINK: 'href', IMG: 'src', EMBED: 'src', IFRAME: 'src', FRAME: 'src',
              SCRIPT: 'src', INPUT: 'src'};
  els.forEach(function (e, i) {
    var name = urls[e.tagName.toUpperCase()];
    if (name && e.hasAttribute(name)) {
      var base = location.href.replace(/[^\/]*$/, '');
      var url = e[name];
      if (url.indexOf(base) == 0) url = 'BASE/' + url.substring(base.length);
      out.push(['URL', i, name, esc(url)].join('\t'));
    }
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
});
</script>
"""


def facts(browser, page_file):
    """The probe's facts of one page, or None."""
    with open(page_file, "rb") as f:
        page = f.read()
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "page.htm")
        # The probe goes at the end of the page; a frameset page ignores
        # anything after its frameset, so there it goes before it (into
        # the HEAD) and looks once the page is read.
        probe = PROBE.encode("ascii")
        frameset = page.lower().find(b"<frameset")
        if frameset >= 0:
            page = page[:frameset] + probe + page[frameset:]
        else:
            page = page + probe
        with open(path, "wb") as f:
            f.write(page)
        run = subprocess.run(
            [browser, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--user-data-dir=" + os.path.join(work, "profile"), "--dump-dom", "file://" + path],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
    dom = run.stdout.decode("utf-8", errors="replace")
    m = re.search(r'<pre id="velmora-facts">(.*?)</pre>', dom, re.S)
    return html.unescape(m.group(1)) + "\n" if m else None


def main():
    browser = shutil.which("chromium")
    if not browser:
        sys.exit(77)
    pages = sys.argv[1:]
    # A few browsers at a time: each page is a browser start of its own.
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(lambda p: facts(browser, p), pages))
    out = ""
    for page, result in zip(pages, results):
        if result is None:
            sys.stderr.write("no facts in the page %s\n" % page)
            sys.exit(1)
        out += ("PAGE\t%s\n" % page if len(pages) > 1 else "") + result
    sys.stdout.buffer.write(out.encode("utf-8"))


if __name__ == "__main__":
    main()
