"""The commands for scripts in DOSBox, as a batch file runs them: each run's standard
output redirected to a file in D:\\CMDS, its ERRORLEVEL written down by IF ERRORLEVEL,
its standard error (which COMMAND.COM cannot redirect) read on the screen. The files are
compared from the host once DOSBox has ended.

DOSBox's shell runs only the first program of "A | B", so the profile got is redirected
to a file and imported from standard input redirected from that file. A second program
that holds the file open while a set runs needs two programs at once, which DOS has not:
that case is the other builds' alone."""

import os

FOLDER = "CMDS"
OTHER = b"[Pelno]\r\nLogFile=x\r\n\r\n[default]\r\nKEY_B=30\r\n\r\n"
NEW = b"[Pelno]\r\nLogFile=x\r\n\r\n[newone]\r\nKEY_B=30\r\n\r\n"


def _status(run):
    # DOSBox's shell creates the target of a redirection even when the IF is false: each
    # level that holds appends a line of its own, and the highest line found counts.
    return "if errorlevel 1 echo L1>>%s.ST\nif errorlevel 2 echo L2>>%s.ST\n" % (run, run)


def _run(run, arguments, redirect=""):
    return "D:\\PELNOCFG %s%s >%s.OUT\n" % (arguments, redirect, run) + _status(run)


# The runs whose standard error is not looked at come first; the screen is cleared for
# the two whose message is read, and the pause holds it for the flow.
BATCH = ("cd " + FOLDER + "\n"
         + _run("CHECK", "--check PELNO.INI")
         + _run("GETKEY", "--get=default.KEY_A PELNO.INI")
         + _run("NOKEY", "--get=default.KEY_Q PELNO.INI")
         + _run("SHOOTER", "--get=shooter PELNO.INI")
         + _run("IMPORT", "--import=- OTHER.INI", " <SHOOTER.OUT")
         + _run("SET", "--set=default.KEY_A=Space PELNO.INI")
         + "if exist PELNOCFG.TMP copy PELNO.INI K_SET.TXT >NUL\n"
         # At the editor's limit: the file its last <New> was refused in (saved by the
         # limit runs), and one it made a profile in. An import that replaces a profile there
         # saves it.
         + "copy ..\\OUT_LIM.INI LIMSET.INI >NUL\ncopy ..\\OUT_LIM.INI LIMADD.INI >NUL\n"
         + "copy ..\\OUT_LIM.INI LIMREP.INI >NUL\n"
         + _run("LIMSET", "--set=default.KEY_A=Space LIMSET.INI")
         + _run("LIMADD", "--import=NEW.INI LIMADD.INI")
         + _run("LIMREP", "--import=REPLACE.INI LIMREP.INI")
         + _run("BELOW", "--import=NEW.INI BELOW.INI")
         + "cls\n"
         + _run("BAD", "--check BAD9.INI")
         + _run("WRONG", "--set=default.KEY_A=Space --set=default.KEY_B=Spacebar WRONG.INI")
         + "pause\ncd \\\n")

BAD_LINE_9 = "pelnocfg: BAD9.INI:9: Hexandezimal Value expected or Value to large!"
WRONG_VALUE = "pelnocfg: wrong value \"Spacebar\" for KEY_B"


def prepare(d, fixtures, below_limit):
    """The folder the runs work in, and CMDS.BAT, which RUN.BAT calls after the limit
    runs; below_limit is the file those runs start from, in which <New> makes a profile."""
    folder = os.path.join(d, FOLDER)
    os.makedirs(folder)
    sample = _sample(fixtures)
    for name in ("PELNO.INI", "WRONG.INI"):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(sample)
    with open(os.path.join(folder, "BAD9.INI"), "wb") as f:
        f.write(sample.replace(b"KEY_UP=E048", b"KEY_UP=E0481", 1))
    with open(os.path.join(folder, "OTHER.INI"), "wb") as f:
        f.write(OTHER)
    with open(os.path.join(folder, "REPLACE.INI"), "wb") as f:
        f.write(OTHER)
    with open(os.path.join(folder, "NEW.INI"), "wb") as f:
        f.write(NEW)
    with open(os.path.join(folder, "BELOW.INI"), "wb") as f:
        f.write(below_limit)
    with open(os.path.join(d, "CMDS.BAT"), "wb") as f:
        f.write(("@echo off\n" + BATCH).replace("\n", "\r\n").encode())


def flow_commands(box, check):
    # The messages of the failed check and of the wrong value, on the screen at the pause.
    screen = box.wait_text(BAD_LINE_9, 60)
    check(screen.find(WRONG_VALUE) is not None, "the wrong value is named on the screen", screen)
    box.keys("space")


def check_results(d, fixtures, below_limit, check):
    folder = os.path.join(d, FOLDER)

    def read(name):
        path = os.path.join(folder, name)
        return open(path, "rb").read() if os.path.exists(path) else None

    def level(run):
        lines = (read(run + ".ST") or b"").split()
        return 2 if b"L2" in lines else 1 if b"L1" in lines else 0

    sample = _sample(fixtures)
    with open(os.path.join(fixtures, "e2e", "sample_space.expected"), "rb") as f:
        with_space = f.read()
    start = with_space.find(b"[shooter]\r\n")
    shooter = with_space[start:with_space.find(b"\r\n[", start) + 2]
    cases = [
        ("CHECK", 0, b"PELNO.INI: 3 profiles, no errors\r\n"),
        ("BAD", 1, b""),
        ("GETKEY", 0, b"KEY_A=1E\r\n"),
        ("NOKEY", 2, b""),
        ("SHOOTER", 0, shooter),
        ("IMPORT", 0, b"added shooter\r\n"),
        ("SET", 0, b""),
        ("WRONG", 2, b""),
        ("LIMSET", 0, b""),
        ("LIMADD", 1, b""),
        ("LIMREP", 0, b"replaced default\r\n"),
        ("BELOW", 0, b"added newone\r\n"),
    ]
    for run, status, output in cases:
        check(level(run) == status, "%s: ERRORLEVEL %d, not %d" % (run, level(run), status))
        check(read(run + ".OUT") == output, "%s's output: %r" % (run, read(run + ".OUT")))
    check(read("PELNO.INI") == with_space, "the set leaves the editor's bytes: %r" % read("PELNO.INI"))
    check(read("OTHER.INI") == OTHER + shooter, "the profile got is added byte for byte: %r" % read("OTHER.INI"))
    check(read("WRONG.INI") == sample and read("BAD9.INI") is not None, "a wrong value writes nothing")
    at_limit = read(os.path.join("..", "OUT_LIM.INI")) or b""
    start = at_limit.find(b"[default]\r\n")
    default = at_limit[start:at_limit.find(b"\r\n[", start) + 2]
    check(at_limit != b"" and read("LIMSET.INI") == at_limit.replace(default, _set_key_a(default), 1),
          "a set saves the file at the editor's limit")
    check(at_limit != b"" and read("LIMREP.INI") == at_limit.replace(default, OTHER[OTHER.find(b"[default]"):], 1),
          "an import replaces a profile in the file at the editor's limit")
    check(read("LIMADD.INI") == at_limit, "an import refused at the limit leaves the file as it was")
    check(read("BELOW.INI") == below_limit + NEW[NEW.find(b"[newone]"):],
          "an import adds a profile where the editor's <New> makes one")
    left = sorted(n for n in os.listdir(folder) if n.startswith("K_") or n.upper() == "PELNOCFG.TMP")
    check(left == [], "no backup left behind by the commands: %s" % left)


def _set_key_a(section):
    """The section with KEY_A set to Space (39), in the place a save writes it."""
    lines = section.split(b"\r\n")
    return b"\r\n".join(b"KEY_A=39" if line.startswith(b"KEY_A=") else line for line in lines)


def _sample(fixtures):
    with open(os.path.join(fixtures, "..", "..", "examples", "pelno.ini"), "rb") as f:
        return f.read()
