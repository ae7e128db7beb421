"""Picks a font for Chinese text through LibreOffice's own Format > Character
dialog, as a person does, and saves the document as Word 2007-365.

Usage: character_dialog.py PIPE FONT OUT.docx

Connects to the LibreOffice listening on PIPE (started with
--accept=pipe,name=PIPE;urp; and a display, so that dialogs run), types
中文 into a new Writer document, selects it, opens the dialog
(.uno:FontDialog) and types FONT into its Asian font field when the dialog
shows one, otherwise into the one font field it shows; then OK, and the
document is stored at OUT.docx. The dialog is driven through LibreOffice's
own UI test interface (org.libreoffice.uitest.UITest), by the widget names
of its page (cui/ui/charnamepage.ui). Prints "field=<name>" for the field
typed into. LibreOffice is asked to end at the close.
Exits 0 once the document is stored.
"""
import os
import sys
import time

import uno
from com.sun.star.beans import PropertyValue


def props(**values):
    out = []
    for name, value in values.items():
        p = PropertyValue()
        p.Name = name
        p.Value = value
        out.append(p)
    return tuple(out)


def state(ui_object):
    return {p.Name: p.Value for p in ui_object.getState()}


def until(what, seconds):
    deadline = time.time() + seconds
    while True:
        try:
            got = what()
        except Exception:
            got = None
        if got:
            return got
        if time.time() > deadline:
            raise SystemExit("timed out")
        time.sleep(0.1)


def main():
    # The arguments' bytes as UTF-8, whatever the locale says.
    pipe, font, out = (os.fsencode(a).decode("utf-8") for a in sys.argv[1:4])
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    ctx = until(lambda: resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe), 180)
    smgr = ctx.ServiceManager
    desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    try:
        doc = desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, ())
        text = doc.Text
        text.insertString(text.getEnd(), "中文", False)
        doc.CurrentController.select(text)
        ui = smgr.createInstanceWithContext("org.libreoffice.uitest.UITest", ctx)
        ui.executeDialog(".uno:FontDialog")
        dialog = until(lambda: (lambda w: w if "CharNamePage" in w.getChildren() else None)(ui.getTopFocusWindow()), 60)
        asian = state(dialog.getChild("edCJKFontName")).get("ReallyVisible") == "true"
        field = "edCJKFontName" if asian else "edWestFontName"
        dialog.getChild(field).executeAction("SET", props(TEXT=font))
        dialog.getChild("ok").executeAction("CLICK", ())
        doc.storeToURL(uno.systemPathToFileUrl(out), props(FilterName="MS Word 2007 XML"))
        doc.close(True)
        print("field=" + field, flush=True)
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass  # the bridge goes with LibreOffice


if __name__ == "__main__":
    main()
    # The bridge to a LibreOffice that has ended may crash the interpreter's
    # own clean-up: the work is done, leave without it.
    os._exit(0)
