#!/usr/bin/env python3
"""Lists the Internet shortcuts below a favourites folder.

  url_files.py FOLDER

One line per ".url" file (any case), sorted by path: the path relative to
FOLDER with "/" separators (printed in GBK), "|", and the value of key URL in section
InternetShortcut as Python's configparser reads the file (no interpolation;
"<no URL>" when the section or key is missing). Folders print as their
relative path followed by "/". Written from the INI form, independently of
the system's own writer.
"""
import configparser
import os
import sys


def main():
    root = sys.argv[1]
    out = []
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        if rel != ".":
            out.append(rel + "/")
        for name in files:
            if not name.lower().endswith(".url"):
                continue
            parser = configparser.ConfigParser(interpolation=None)
            with open(os.path.join(folder, name), encoding="gbk") as f:
                parser.read_file(f)
            try:
                url = parser["InternetShortcut"]["URL"]
            except KeyError:
                url = "<no URL>"
            out.append(os.path.normpath(os.path.join(rel, name)) + "|" + url)
    # GBK, as the system's own texts are.
    sys.stdout.buffer.write("".join(line + "\n" for line in sorted(out)).encode("gbk"))


if __name__ == "__main__":
    main()
