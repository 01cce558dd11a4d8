#!/usr/bin/env python3
"""The DOS zip as a user meets it: its files copied onto a FAT floppy image (mkfs.vfat
and mtools, no mount), the image imgmount-ed in DOSBox as drive A:, the program run
from there and its manual read back with TYPE.

usage: dos_zip_check.py DOS_ZIP GLYPHS_COM
PELNOCFG /? must write its usage to standard output (redirected to a file) and end."""

import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dos"))
from dosbox import DosBox  # noqa: E402

TITLE = "Pelno Configuration Utility"

BATCH = "@echo off\r\nGLYPHS\r\nA:\r\nPELNOCFG /? > C:\\USAGE.TXT\r\nTYPE PELNOCFG.TXT > C:\\TYPED.TXT\r\nC:\r\nexit\r\n"


def main():
    archive, glyphs = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="pelnocfg-doszip-")
    c = os.path.join(work, "c")
    os.makedirs(c)
    with zipfile.ZipFile(archive) as z:
        names = sorted(z.namelist())
        if names != ["LICENSE.TXT", "PELNOCFG.COM", "PELNOCFG.TXT"]:
            print("the DOS zip holds", names)
            return 1
        z.extractall(os.path.join(work, "zip"))
    card = os.path.join(work, "card.img")
    subprocess.run(["mkfs.vfat", "-C", card, "1440"], check=True, capture_output=True)
    subprocess.run(["mcopy", "-i", card] + [os.path.join(work, "zip", n) for n in names] + ["::/"], check=True)
    shutil.copy(glyphs, os.path.join(c, "GLYPHS.COM"))
    with open(os.path.join(c, "RUN.BAT"), "wb") as f:
        f.write(BATCH.encode())
    log = open(os.path.join(work, "dosbox.log"), "w")
    box = DosBox(work, ["mount c %s" % c, "imgmount a %s -t floppy" % card, "c:"], "RUN.BAT", log)
    problems = []
    try:
        # GLYPHS.COM shows its glyphs and waits for a key: the window is there to type into.
        box.wait_for(lambda s: _learned(box))
        box.keys("space")
        box.finish(60)
    except Exception as error:  # the screen never came: say what it showed
        problems.append(str(error))
        box.finish(1)

    def read(name):
        path = os.path.join(c, name)
        return open(path, "rb").read() if os.path.exists(path) else None

    manual = open(os.path.join(work, "zip", "PELNOCFG.TXT"), "rb").read()
    if read("TYPED.TXT") != manual:
        problems.append("TYPE A:\\PELNOCFG.TXT does not give the manual byte for byte")
    usage = read("USAGE.TXT") or b""
    if b"-win32" not in usage or TITLE.encode() in usage:
        problems.append("PELNOCFG /? wrote no usage to standard output: %r" % usage[:300])
    for problem in problems:
        print("FAILED:", problem)
    if problems:
        print("work folder kept:", work)
        return 1
    shutil.rmtree(work)
    print("the DOS zip's program runs from a FAT image in DOSBox and shows its usage")
    return 0


def _learned(box):
    try:
        box.learn_glyphs()
        return len(box.glyphs) > 200
    except RuntimeError:
        return False


if __name__ == "__main__":
    sys.exit(main())
