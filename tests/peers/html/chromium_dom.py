#!/usr/bin/python3
"""A real browser's document object model of a page: headless Chromium.

Loads the page unmodified in Debian's chromium (headless, scripting on),
driven over its DevTools pipe; once the page is loaded, a probe runs in
it (Runtime.evaluate) and prints what it read, one fact a line:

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
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

PROBE = r"""(function () {
  function esc(s) { return String(s).replace(/\\/g, '\\\\').replace(/\t/g, '\\t').replace(/\n/g, '\\n').replace(/\r/g, '\\r'); }
  function hex(rgb) {
    var m = rgb.match(/\d+/g);
    if (!m) return rgb;
    return '#' + m.slice(0, 3).map(function (x) { return ('0' + parseInt(x, 10).toString(16)).slice(-2); }).join('');
  }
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
  return out.join('\n');
})()
"""


PLACE_PIPE = "import os, sys; os.dup2(int(sys.argv[1]), 3); os.dup2(int(sys.argv[2]), 4); os.execv(sys.argv[3], sys.argv[3:])"


class Pipe:
    """Chromium's DevTools pipe: JSON messages ended by a NUL byte, commands
    on the browser's descriptor 3, answers and events on its descriptor 4."""

    def __init__(self, browser, profile):
        to_browser, self.write_end = os.pipe()
        self.read_end, from_browser = os.pipe()
        # The browser finds the pipe on descriptors 3 and 4: a small
        # program puts it there and becomes the browser.
        command = [browser, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                   "--remote-debugging-pipe", "--user-data-dir=" + profile, "about:blank"]
        self.process = subprocess.Popen(
            [sys.executable, "-c", PLACE_PIPE, str(to_browser), str(from_browser)] + command,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=open(os.environ.get("CHROMIUM_LOG", os.devnull), "ab"),
            pass_fds=(to_browser, from_browser))
        os.close(to_browser)
        os.close(from_browser)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def message(self, deadline):
        while b"\0" not in self.buffer:
            ready, _, _ = select.select([self.read_end], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                raise TimeoutError("chromium did not answer")
            chunk = os.read(self.read_end, 65536)
            if not chunk:
                raise EOFError("chromium closed its pipe")
            self.buffer += chunk
        raw, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(raw.decode("utf-8"))

    def call(self, method, params=None, session=None, deadline=None):
        self.next_id += 1
        command = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            command["sessionId"] = session
        os.write(self.write_end, json.dumps(command).encode("utf-8") + b"\0")
        deadline = deadline or time.monotonic() + 120
        while True:
            m = self.message(deadline)
            if m.get("id") == self.next_id:
                if "error" in m:
                    raise RuntimeError("%s: %s" % (method, m["error"]))
                return m.get("result", {})
            self.events.append(m)

    def wait_event(self, method, session, deadline):
        while True:
            for i, m in enumerate(self.events):
                if m.get("method") == method and m.get("sessionId") == session:
                    del self.events[i]
                    return m
            self.events.append(self.message(deadline))

    def close(self):
        try:
            self.call("Browser.close", deadline=time.monotonic() + 10)
        except (OSError, EOFError, TimeoutError, RuntimeError):
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.write_end)
        os.close(self.read_end)


def facts(browser, page_file):
    """The probe's facts of one page, or None."""
    with tempfile.TemporaryDirectory() as work:
        pipe = Pipe(browser, os.path.join(work, "profile"))
        try:
            deadline = time.monotonic() + 120
            target = pipe.call("Target.createTarget", {"url": "about:blank"})["targetId"]
            session = pipe.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
            pipe.call("Page.enable", session=session)
            pipe.call("Page.navigate", {"url": "file://" + os.path.abspath(page_file)}, session=session)
            pipe.wait_event("Page.loadEventFired", session, deadline)
            result = pipe.call("Runtime.evaluate", {"expression": PROBE, "returnByValue": True}, session=session)
        except (OSError, EOFError, TimeoutError, RuntimeError, KeyError) as e:
            sys.stderr.write("%s: %s\n" % (page_file, e))
            return None
        finally:
            pipe.close()
    value = result.get("result", {}).get("value")
    return value + "\n" if isinstance(value, str) else None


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
