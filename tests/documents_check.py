#!/usr/bin/env python3
"""The numbers, places and keys that more than one document gives, held equal to each
other and, where the program has them as constants, to its sources: the terminal size
(80x23 everywhere but on DOS, whose screen is 80x25), the DOS program's profile limit
and its 64 KB, the 386, the places the file is looked for, the backup's names, the
Ctrl keys, the most profiles the other builds hold. Each document is the one its users read: README.md and the manual page for
Linux, the Windows zip's README.txt, the DOS zip's PELNOCFG.TXT.

usage: documents_check.py SOURCE_DIR"""

import os
import re
import sys


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        return f.read()


def manual_text(source):
    """The manual page's words as a reader sees them: the escapes that stand for a
    character made that character, requests and font changes dropped, lines joined."""
    words = []
    for line in source.splitlines():
        if line.startswith(".") and not line.startswith((".B ", ".I ", ".BR ", ".RB ", ".IR ", ".RI ")):
            continue
        line = re.sub(r"^\.[A-Z]+ ", "", line)
        line = line.replace("\\e", "\\").replace("\\-", "-").replace('"', "")
        line = re.sub(r"\\f[BIRP]", "", line)
        words.append(line)
    return " ".join(words)


def in_order(text, names):
    """Whether text names each of names as a whole (not as a part of a longer path), each
    after the one before it."""
    at = 0
    for name in names:
        match = re.compile(r"(?<![\w/\\$.])" + re.escape(name) + r"(?![\w/\\])").search(text, at)
        if match is None:
            return False
        at = match.end()
    return True


def constant(text, pattern, what):
    match = re.search(pattern, text)
    if match is None:
        raise SystemExit("documents check: the sources have no %s (%s)" % (what, pattern))
    return match.group(1)


def main():
    root = sys.argv[1]
    problems = []

    def expect(condition, message):
        if not condition:
            problems.append(message)

    # What the sources say.
    screen = read(root, "src/platform/screen.h")
    columns = int(constant(screen, r"SCREEN_COLUMNS = (\d+);", "screen width"))
    rows = int(constant(screen, r"SCREEN_ROWS = (\d+);", "screen height"))
    fewest = constant(read(root, "src/platform/terminal/termpaint.h"), r"MIN_SHOWN_ROWS = SCREEN_ROWS - (\d+);",
                      "fewest rows a terminal may have")
    smallest = "%dx%d" % (columns, rows - int(fewest))
    dos_screen = "%dx%d" % (columns, rows)
    places = re.findall(r'"((?:[^"\\]|\\.)*)"', constant(read(root, "src/config/configplace.cpp"),
                                                        r"configSearchPaths\[[A-Z_]+\] = \{([^}]*)\}",
                                                        "search places"))
    places = [place.replace("\\\\", "\\") for place in places]
    card_parts = re.findall(r'"([^"]*)"', constant(read(root, "src/platform/posix/cardsearch.cpp"),
                                                   r"CARD_FILE_PARTS\[\] = \{([^}]*)\}", "card path"))
    card = "/".join(card_parts)
    media = re.findall(r'"(/[a-z/]+)"', constant(read(root, "src/platform/posix/cardsearch.cpp"),
                                                 r"(?s)std::vector<std::string> defaultMediaRoots\(\) \{(.*?)\n\}",
                                                 "media folders"))
    media_roots = [root_ + "$USER" if root_.endswith("/") else root_ for root_ in media]
    start = read(root, "src/platform/dos/start.cpp")
    cpu_message = constant(start, r'\.ascii "(Error: [^"]*386[^"]*)\\r\\n\$"', "processor message")
    writing_name = constant(read(root, "src/platform/dos/textfile.cpp"), r'WRITING_NAME\[\] = "([^"]+)"',
                            "name of a file being written on DOS")
    com_limit = int(constant(read(root, "cmake/check-com-size.cmake"), r"GREATER (\d+)\)", ".COM size limit"))
    expect(com_limit + 256 == 64 * 1024, "a .COM's limit (%d) is not 64 KB less its 256-byte PSP" % com_limit)

    readme = read(root, "README.md")
    manual = manual_text(read(root, "doc/pelnocfg.1"))
    building = read(root, "doc/building.md")
    windows = read(root, "packaging/windows/README.txt")
    dos = read(root, "packaging/dos/PELNOCFG.TXT")
    hosted = {"README.md": readme, "doc/pelnocfg.1": manual, "the Windows README.txt": windows}
    everyone = dict(hosted, **{"the DOS manual PELNOCFG.TXT": dos})

    # The terminal's size: the smallest the hosted programs take, and the two sizes whose
    # screens the documents describe; DOS has its own screen.
    for name, text in hosted.items():
        expect("at least %s" % smallest in text, "%s does not say the terminal must be at least %s" % (name, smallest))
        for size in re.findall(r"\b\d+x\d+\b", text):
            expect(size in (smallest, "%dx%d" % (columns, rows - int(fewest) + 1)),
                   "%s gives a terminal size of %s (the program takes %s and more)" % (name, size, smallest))
    for size in re.findall(r"\b\d+x\d+\b", dos):
        expect(size == dos_screen, "the DOS manual gives a screen of %s; DOS has %s" % (size, dos_screen))

    # The DOS program's profile limit, its memory, its processor.
    limits = {}
    for name, text in (("README.md", readme), ("doc/building.md", building), ("the DOS manual", dos)):
        found = set(re.findall(r"at most\s+(\d[\d,]*)\s+profiles", text))
        expect(len(found) == 1, "%s gives the DOS program's profile limit as %s" % (name, sorted(found) or "nothing"))
        limits[name] = found
        expect("64 KB" in text, "%s does not say that the DOS program's data is one 64 KB segment" % name)
        expect("386" in text, "%s does not say that the DOS program needs a 386" % name)
    expect(len(set().union(*limits.values())) == 1, "the profile limits differ: %s" % limits)
    # The most profiles the Linux and Windows programs hold.
    ceiling = "{:,}".format(int(constant(read(root, "src/config/configuration.h"), r"PROFILE_CEILING = (\d+);",
                                         "most profiles a table holds")))
    for name in ("README.md", "doc/pelnocfg.1"):
        expect(ceiling in hosted[name], "%s does not give the most profiles a file holds, %s" % (name, ceiling))
    expect(cpu_message in dos, "the DOS manual does not quote %r" % cpu_message)
    expect(cpu_message in building, "doc/building.md does not quote %r" % cpu_message)
    expect("at most 64 KB" in building, "doc/building.md does not say that a .COM holds at most 64 KB")

    # The places the file is looked for, in their order.
    for name, text in everyone.items():
        dos_like = "DOS" in name
        spelled = [place.upper() for place in places] if dos_like else places
        expect(in_order(text, spelled), "%s does not name the places looked in, in their order: %s" % (name, spelled))
    for name in ("README.md", "doc/pelnocfg.1"):
        text = hosted[name]
        expect(card in text, "%s does not name the card's %s" % (name, card))
        expect(in_order(text, media_roots), "%s does not name the media folders %s in their order" % (name, media_roots))
    expect(card.replace("/", "\\") in windows, "the Windows README.txt does not name the card's %s" % card)
    expect("drive letter" in windows, "the Windows README.txt does not say that every drive letter is looked at")
    expect("drive letter" in readme, "README.md does not say that Windows looks at every drive letter")

    # The backup and the file a save on DOS writes first.
    for name, text in everyone.items():
        backup = "PELNOCFG.TMP" if "DOS" in name else "pelnocfg.tmp"
        expect(backup in text, "%s does not name the backup %s" % (name, backup))
    expect(writing_name in dos, "the DOS manual does not name %s, which a save writes first" % writing_name)

    # The Ctrl keys, and what Save drops.
    ctrl = "Ctrl-A, Ctrl-B, Ctrl-C, Ctrl-D and Ctrl-E act as Up, Down, Left, Right"
    for name, text in everyone.items():
        flat = " ".join(text.split())
        expect(ctrl in flat, "%s does not say: %s" % (name, ctrl))
        expect(re.search(r"comments, blank lines and keys [a-z ]+ (do|does) not know are dropped", flat),
               "%s does not say that Save drops comments and unknown keys" % name)

    for problem in problems:
        print("documents check:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
