#!/usr/bin/env python3
"""Converts a file with LibreOffice itself (soffice --headless --convert-to)
for the tests' fixtures, and keeps each result in a cache folder keyed by the
source's bytes, the target filter and the installed LibreOffice. A test case
runs in a process of its own, so without the cache every case would start
LibreOffice again for the same fixture (seconds each, minutes on two cores).

usage: soffice_convert.py SOURCE FILTER OUTDIR
  FILTER as soffice takes it ("pptx", "doc", "txt:Text (encoded):UTF8");
  writes OUTDIR/<source stem>.<extension of the filter>, as soffice does.
Cache folder: $VELMORA_SOFFICE_CACHE ("off" turns the cache off), else
$XDG_CACHE_HOME/velmora/soffice, else ~/.cache/velmora/soffice.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile


def _cache_folder():
    chosen = os.environ.get("VELMORA_SOFFICE_CACHE")
    if chosen:
        return None if chosen == "off" else chosen
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "velmora", "soffice")


def _office_identity():
    # The installed suite's version file (its content names the build);
    # a new LibreOffice makes new cache entries.
    for rc in ("/usr/lib/libreoffice/program/versionrc", "/usr/lib/libreoffice/program/bootstraprc"):
        try:
            with open(rc, "rb") as f:
                return f.read()
        except OSError:
            pass
    found = shutil.which("soffice") or "soffice"
    try:
        st = os.stat(os.path.realpath(found))
        return f"{found}:{st.st_size}:{st.st_mtime_ns}".encode()
    except OSError:
        return found.encode()


def _run_soffice(source, filt, outdir):
    work = tempfile.mkdtemp(prefix="soffice-convert-")
    try:
        subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless",
                        "--convert-to", filt, "--outdir", outdir, source], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=600)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def convert(source, filt, outdir):
    """Converts source into outdir; returns the converted file's path."""
    ext = filt.split(":", 1)[0]
    stem = os.path.splitext(os.path.basename(source))[0]
    target = os.path.join(outdir, stem + "." + ext)
    os.makedirs(outdir, exist_ok=True)
    cache = _cache_folder()
    key = None
    if cache:
        h = hashlib.sha256()
        with open(source, "rb") as f:
            h.update(f.read())
        h.update(b"\0" + filt.encode() + b"\0" + _office_identity())
        key = os.path.join(cache, h.hexdigest() + "." + ext)
        if os.path.isfile(key):
            shutil.copyfile(key, target)
            return target
    _run_soffice(source, filt, outdir)
    if not os.path.isfile(target):
        raise RuntimeError(f"soffice wrote no {target}")
    if key:
        # Written beside and renamed: a parallel test sees a whole entry or none.
        os.makedirs(cache, exist_ok=True)
        fd, part = tempfile.mkstemp(dir=cache, suffix=".part")
        os.close(fd)
        shutil.copyfile(target, part)
        os.replace(part, key)
    return target


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    try:
        convert(sys.argv[1], sys.argv[2], sys.argv[3])
    except (OSError, RuntimeError, subprocess.SubprocessError) as e:
        sys.exit(f"soffice_convert: {e}")
