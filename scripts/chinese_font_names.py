#!/usr/bin/python3
"""Writes the Chinese fonts the papers name (宋体, 黑体) into a font folder.

Questions ask for the Windows names of the Chinese fonts, and a person picks
them from the application's font list, which shows each font file's own
family name: a fontconfig alias or a renamed family in fontconfig's cache is
not listed. So every name gets a font file of its own, a copy of a Debian
font whose name table says that name and nothing else (the face itself is
unchanged; copyright and licence stay).

  chinese_font_names.py [--check] FOLDER

Each file is written beside its place and renamed into it; a copy newer than
its source and this script is left alone. Prints a line per font written.
--check writes nothing and exits 1 when a font would be written.
"""
import os
import sys
import tempfile

from fontTools.ttLib import TTFont

# Family name, the file written, its PostScript name, and the Debian font it
# is made from (path, face in a collection).
FONTS = [
    ("宋体", "velmora-songti.ttf", "VelmoraSongTi",
     "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf", 0),
    ("黑体", "velmora-heiti.ttf", "VelmoraHeiTi",
     "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 0),
]

# Windows Unicode records, in English and in simplified Chinese: the list
# shows the same name whichever language the application speaks.
LANGUAGES = (0x409, 0x804)
# Name records kept from the source: copyright, version, licence and its URL.
KEPT = (0, 5, 13, 14)


def rename(font, family, postscript):
    table = font["name"]
    kept = {}
    for record in table.names:
        if record.nameID in KEPT and record.nameID not in kept and record.platformID == 3:
            kept[record.nameID] = record.toUnicode()
    table.names = []
    names = dict(kept)
    names.update({1: family, 2: "Regular", 3: "Velmora: " + postscript, 4: family, 6: postscript})
    for language in LANGUAGES:
        for name_id, text in sorted(names.items()):
            table.setName(text, name_id, 3, 1, language)


def up_to_date(target, source):
    try:
        made = os.stat(target).st_mtime
    except FileNotFoundError:
        return False
    return made >= os.stat(source).st_mtime and made >= os.stat(__file__).st_mtime


def main():
    args = sys.argv[1:]
    check = args[:1] == ["--check"]
    if check:
        args = args[1:]
    if len(args) != 1:
        print("usage: chinese_font_names.py [--check] FOLDER", file=sys.stderr)
        return 2
    folder = args[0]
    failed = False
    for family, file_name, postscript, source, face in FONTS:
        target = os.path.join(folder, file_name)
        if not os.path.exists(source):
            print(f"fonts: {family}: {source} is missing", file=sys.stderr)
            failed = True
            continue
        if up_to_date(target, source):
            continue
        if check:
            return 1
        os.makedirs(folder, exist_ok=True)
        font = TTFont(source, fontNumber=face)
        rename(font, family, postscript)
        handle, partial = tempfile.mkstemp(prefix=".part-", dir=folder)
        os.close(handle)
        try:
            font.save(partial)
            os.chmod(partial, 0o644)
            os.replace(partial, target)
        except BaseException:
            os.unlink(partial)
            raise
        print(f"fonts: {family} written to {target} from {source}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
