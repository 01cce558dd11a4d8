#!/usr/bin/env python3
"""End to end in DOSBox: PELNOCFG.COM in an emulated PC, keys typed through the emulated
keyboard controller, the screen read from the DOSBox window. One DOSBox session runs a
batch of program runs; each flow is checked on the screen as it goes and in the files
the batch leaves in the mounted folder.

usage: dos_e2e.py DOS_BUILD_DIR FIXTURE_DIR VERSION"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.dont_write_bytecode = True  # nothing written into the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from dosbox import DosBox  # noqa: E402
import dos_commands  # noqa: E402
import scenario  # noqa: E402

# The one set of expected texts and screens, and the runs every harness plays, which the
# C++ harnesses read too.
EXPECTED = os.path.join(HERE, "..", "support", "expected")


def expected_file(name):
    with open(os.path.join(EXPECTED, name), encoding="utf-8") as f:
        return f.read()


TEXTS = scenario.expected_texts()
TYPICAL = scenario.Scenario("typical", TEXTS)
NEW_PROFILE = scenario.Scenario("new_profile", TEXTS)
CONTROL_KEYS = scenario.Scenario("control_keys", TEXTS)
TITLE = TEXTS["title"]
LIST_HELP = TEXTS["list_help"]
CREATE_HELP = TEXTS["create_help"]
NAME_HELP = TEXTS["name_help"]
KEY_HELP = TEXTS["key_help"]
PRESS_ANY = TEXTS["press_any_key"]
BANNER_EXIT = TEXTS["banner_exit"]
# The banner's rows; the second is not compared.
BANNER = expected_file("banner.txt").splitlines()
BANNER[1] = None

failures = []


def check(condition, what, screen=None):
    if not condition:
        failures.append(what + ("\n" + screen.text() if screen is not None else ""))


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode()


def big_ini(profiles):
    """A file of profiles with all 18 keys each, in the form the program writes."""
    lines = ["[Pelno]", "LogFile=pelno.log", ""]
    for n in range(profiles):
        lines += ["[%s]" % ("default" if n == 0 else "p%03d" % n), "ScreenScale=Jitter", "ScreenUpdate=60FPS"]
        for key, code in zip(["UP", "DOWN", "LEFT", "RIGHT", "A", "B", "X", "Y", "L", "R", "START", "SELECT"],
                             range(12)):
            lines.append("KEY_%s=%s" % (key, "E0%02X" % (0x10 + (n + code) % 0x60) if code % 3 == 0
                                        else "%02X" % (0x10 + (n + code) % 0x60)))
        lines += ["TPMScroll=FALSE", "TPMTap=TRUE", "TPMRight=KEY_SELECT", "TPMLeft=KEY_UP", ""]
    return ("\r\n".join(lines) + "\r\n").encode()


CD_INI = b"[Pelno]\r\nLogFile=cd.log\r\n\r\n[default]\r\nKEY_A=1E\r\n\r\n[oncd]\r\nKEY_B=30\r\n\r\n"

BATCH = r"""@echo off
GLYPHS
copy TYPICAL.INI PELNO.INI >NUL
PELNOCFG
if errorlevel 1 copy MARK.TXT L1.TXT >NUL
PELNOCFG
if errorlevel 1 copy MARK.TXT L2.TXT >NUL
copy PELNO.INI OUT_TYP.INI >NUL
if exist PELNOCFG.TMP copy MARK.TXT K2.TXT >NUL
copy TYPICAL.INI PELNO.INI >NUL
PELNOCFG
if errorlevel 1 copy MARK.TXT L3.TXT >NUL
if exist PELNOCFG.TMP copy MARK.TXT K3.TXT >NUL
copy PELNO.INI OUT_DS.INI >NUL
copy TYPICAL.INI PELNO.INI >NUL
PELNOCFG
if errorlevel 1 copy MARK.TXT L18.TXT >NUL
if exist PELNOCFG.TMP copy MARK.TXT K18.TXT >NUL
copy PELNO.INI OUT_NEW.INI >NUL
copy TYPICAL.INI PELNO.INI >NUL
PELNOCFG
if errorlevel 1 copy MARK.TXT L19.TXT >NUL
if exist PELNOCFG.TMP copy MARK.TXT K19.TXT >NUL
copy TYPICAL.INI PELNO.INI >NUL
PELNOCFG
if errorlevel 1 copy MARK.TXT L4.TXT >NUL
PELNOCFG -win32
if errorlevel 1 copy MARK.TXT L5.TXT >NUL
copy SAMPLE.INI PELNO.INI >NUL
PELNOCFG
if errorlevel 1 copy MARK.TXT L17.TXT >NUL
copy PELNO.INI OUT_SMP.INI >NUL
cd EMPTY
D:\PELNOCFG
if exist PELNOCFG.TMP copy D:\MARK.TXT D:\K17.TXT >NUL
D:\PELNOCFG NOSUCH.INI
if exist PELNOCFG.TMP copy D:\MARK.TXT D:\K18.TXT >NUL
copy D:\BOM.INI BOM.INI >NUL
D:\PELNOCFG BOM.INI
if exist PELNOCFG.TMP copy D:\MARK.TXT D:\K19.TXT >NUL
copy BOM.INI D:\OUT_BOM.INI >NUL
cd \
copy ERROR7.INI PELNO.INI >NUL
PELNOCFG
if errorlevel 1 copy MARK.TXT L6.TXT >NUL
copy PELNOCFG.TMP OUT_ERR.TMP >NUL
copy TYPICAL.INI PELNOCFG.TMP >NUL
PELNOCFG PELNOCFG.TMP
PELNOCFG .\PELNOCFG.TMP
copy PELNOCFG.TMP OUT_SAME.TMP >NUL
copy BIG.INI PELNO.INI >NUL
PELNOCFG
if errorlevel 1 copy MARK.TXT L7.TXT >NUL
copy PELNO.INI OUT_BIG.INI >NUL
if exist PELNOCFG.TMP copy MARK.TXT K7.TXT >NUL
LOADFIX -{no_stage_kb} >NUL
PELNOCFG
if errorlevel 1 copy MARK.TXT L15.TXT >NUL
LOADFIX -f >NUL
copy PELNO.INI OUT_LF0.INI >NUL
LOADFIX -{one_stage_kb} >NUL
PELNOCFG
if errorlevel 1 copy MARK.TXT L16.TXT >NUL
LOADFIX -f >NUL
copy PELNO.INI OUT_LF1.INI >NUL
copy HUGE.INI PELNO.INI >NUL
PELNOCFG
if errorlevel 1 copy MARK.TXT L9.TXT >NUL
copy LIMIT.INI PELNO.INI >NUL
{limit_runs}copy PELNO.INI OUT_LIM.INI >NUL
imgmount f {floppy} -t floppy >NUL
f:
D:\PELNOCFG
if errorlevel 1 copy D:\MARK.TXT D:\L13.TXT >NUL
if exist PELNOCFG.TMP copy D:\MARK.TXT D:\K14.TXT >NUL
copy D:\MARK.TXT FULL.TXT >NUL
D:\PELNOCFG
if errorlevel 1 copy D:\MARK.TXT D:\L14.TXT >NUL
copy PELNO.INI D:\OUT_FULL.INI >NUL
mount h {full} >NUL
h:
D:\PELNOCFG
copy PELNO.INI D:\OUT_DF1.INI >NUL
del PELNOCFG.TMP
D:\PELNOCFG
copy PELNO.INI D:\OUT_DF2.INI >NUL
copy PELNOCFG.TMP D:\OUT_DF.TMP >NUL
d:
copy BIG.INI PELNO.INI >NUL
mount -u c >NUL
mount c {cd} -t cdrom >NUL
PELNOCFG
if errorlevel 1 copy MARK.TXT L8.TXT >NUL
copy PELNOCFG.TMP OUT_CD.TMP >NUL
PELNOCFG /? >HELP.TXT
if errorlevel 1 copy MARK.TXT L10.TXT >NUL
PELNOCFG --version >VERSION.TXT
PELNOCFG /?
PELNOCFG /x
if not errorlevel 2 copy MARK.TXT L11.TXT >NUL
if errorlevel 3 copy MARK.TXT L11.TXT >NUL
pause
imgmount e {card} -t floppy >NUL
e:
cd \DATA\PELNO
\PELNOCFG PELNO.INI
if errorlevel 1 copy D:\MARK.TXT D:\L12.TXT >NUL
if exist PELNOCFG.TMP copy D:\MARK.TXT D:\K12.TXT >NUL
if exist PELNOCFG.$$$ copy D:\MARK.TXT D:\K13.TXT >NUL
copy PELNO.INI D:\OUT_FAT.INI >NUL
d:
cd SAFE
D:\PELNOCFG PELNO.INI <NUL
if errorlevel 1 copy D:\MARK.TXT IN_NUL.TXT >NUL
D:\PELNOCFG PELNO.INI <D:\MARK.TXT
if errorlevel 1 copy D:\MARK.TXT IN_FILE.TXT >NUL
if exist PELNOCFG.TMP copy D:\MARK.TXT K_IN.TXT >NUL
pause
D:\PELNOCFG PELNO.INI
D:\SETMODE 1
D:\PELNOCFG PELNO.INI
D:\DOSSTATE >MODE1.TXT
D:\SETMODE 4
D:\PELNOCFG PELNO.INI
D:\DOSSTATE >MODE4.TXT
D:\SETMODE 3
D:\FAKEDOS F
D:\PELNOCFG PELNO.INI
D:\FAKEDOS A
D:\SETMODE 1
D:\DOSSTATE >ABORT1.TXT
D:\PELNOCFG PELNO.INI
D:\DOSSTATE >ABORT2.TXT
D:\SETMODE 3
D:\FAKEDOS V
copy PELNO.INI PELNOCFG.TMP >NUL
D:\PELNOCFG PELNOCFG.TMP
D:\PELNOCFG pelnocfg.tmp
D:\PELNOCFG D:PELNOCFG.TMP
D:\PELNOCFG ..\SAFE\.\PELNOCFG.TMP
D:\PELNOCFG \SAFE\PELNOCFG.TMPXYZ
copy PELNOCFG.TMP D:\OUT_DOS2.TMP >NUL
D:\PELNOCFG PELNO.INI
copy PELNO.INI D:\OUT_DOS2.INI >NUL
if exist PELNOCFG.TMP copy D:\MARK.TXT K_DOS2.TXT >NUL
D:\FAKEDOS 0
d:
cd \
call CMDS.BAT
echo after>AFTER.TXT
exit
"""


def fresh_banner(box, win32=False):
    """Waits for a new run's banner (the last run's "Press any key" gone)."""
    screen = box.wait_for(lambda s: s.row(1).startswith(TITLE) and s.find(BANNER_EXIT) is not None
                          and s.find(PRESS_ANY) is None)
    check((screen.find(TEXTS["win32_enabled"]) is not None) == win32, "the banner's win32 line",
          screen)
    return screen


def to_list(box):
    box.keys("Return")
    return box.wait_text(CREATE_HELP, 60)


def load_refused(box, texts, what, seconds=20):
    # The load stops with a report holding every one of texts; any key ends the run.
    fresh_banner(box)
    box.keys("Return")
    screen = box.wait_text(PRESS_ANY, seconds)
    check(all(screen.find(text) is not None for text in texts), what, screen)
    box.keys("Return")


def leave(box, answer):
    box.keys("Escape")
    box.wait_text(TEXTS["exit_question"])
    box.keys(*answer)
    screen = box.wait_text(PRESS_ANY, 60)
    box.keys("Return")
    return screen


def flow_banner_and_escape(box):
    screen = fresh_banner(box)
    for row, text in enumerate(BANNER, 1):
        if text is not None:
            check(screen.row(row).rstrip() == text, "banner row %d" % row, screen)
    check(screen.colours(1, 1) == (7, 0), "the banner is light grey on black: %s" % (screen.colours(1, 1),))
    box.keys("a", "Tab", "Up")  # ignored
    box.keys("Escape")
    screen = box.wait_text(PRESS_ANY)
    check(screen.row(12).rstrip() == BANNER_EXIT and screen.row(15).rstrip() == PRESS_ANY,
          "Escape at the banner ends the run", screen)
    box.keys("Return")


class Player:
    """Plays a scenario in DOSBox: its keys by their X names, the screen as read from the
    window, a cell's attribute from its two colours."""

    NAMES = {"Enter": "Return", "Backspace": "BackSpace", "Ctrl-C": "ctrl+c", "Ctrl-Z": "ctrl+z",
             "Ctrl-\\": "ctrl+backslash"}

    def __init__(self, box):
        self.box = box

    def press(self, key):
        self.box.keys(self.NAMES.get(key, key))

    def type(self, text):
        self.box.type(text)

    def press_captured(self, key):
        self.press(key)

    def wait_for(self, test):
        return self.box.wait_for(lambda s: test(s.text()))

    def attribute_near(self, text, offset):
        screen = self.box.screen()
        at = screen.find(text)
        if at is None:
            return None
        fg, bg = screen.colours(at[0] + offset, at[1])
        return fg + 16 * bg

    def check(self, condition, what):
        check(condition, what, self.box.screen())


def flow_typical(box):
    fresh_banner(box)
    scenario.play(TYPICAL, Player(box))


def flow_new_profile(box):
    fresh_banner(box)
    scenario.play(NEW_PROFILE, Player(box))


def flow_control_keys(box):
    fresh_banner(box)
    scenario.play(CONTROL_KEYS, Player(box))


def flow_dont_save(box):
    fresh_banner(box)
    to_list(box)
    box.keys("Down", "Return")
    box.wait_text(NAME_HELP)
    box.keys("Down", "Down", "Down", "Right", "Return")
    box.wait_text(TEXTS["press_key"])
    box.keys("b")
    box.wait_text("A:   30")
    box.keys("Escape")
    box.wait_text(LIST_HELP)
    # A new profile: its name typed at the prompt, stored in small letters.
    box.keys("Up", "Return")
    box.wait_text(TEXTS["profile_name"])
    box.type("Game1")
    box.wait_text("Game1")
    box.keys("BackSpace", "BackSpace", "x", "Return")
    screen = box.wait_text(NAME_HELP)
    check(screen.find("Name:       gamx") is not None, "the new profile is named gamx", screen)
    box.keys("Escape")
    box.wait_text(LIST_HELP)
    # Ctrl-Break and Ctrl-C do not end the program: Ctrl-C is the character 3, which moves
    # the choice left like the Left arrow (back to Save, and Right again to Don't Save:
    # without it the run would not end here but at Cancel), and Ctrl-Break is an extended
    # key of no use.
    screen = leave(box, ["Right", "ctrl+Pause", "ctrl+c", "Right", "Return"])
    check(screen.find("Saving") is None, "Don't Save writes nothing", screen)


def capture_cases(box, cases):
    box.keys("Down", "Return", "Down", "Down", "Down")
    box.wait_text(KEY_HELP)
    for key, shown in cases:
        box.keys("Return")
        box.wait_text(TEXTS["press_key"])
        box.keys(key)
        screen = box.wait_for(lambda s: s.find(shown) is not None and s.find(KEY_HELP) is not None)
        check(screen.find(TEXTS["press_key"]) is None, "after %s the prompt is gone" % key, screen)
    # The next key after a capture is an edit key again: Delete removes the binding.
    box.keys("Delete")
    box.wait_text("Up   : ----")
    box.keys("Escape")
    box.wait_text(LIST_HELP)
    leave(box, ["Right", "Return"])


def flow_captures(box):
    fresh_banner(box)
    to_list(box)
    # Each key is one X event, so a right-hand modifier comes alone: right Ctrl and right
    # Alt are extended keys (E0 1D, E0 38), right Shift is the plain 36. The keypad's Enter
    # is the extended key without a modifier; Pause begins with E1, which is dropped.
    capture_cases(box, [("a", "Up   :   1E"), ("Up", "Up   : E048"), ("F12", "Up   :   58"),
                        ("Escape", "Up   :   01"), ("Control_R", "Up   : E01D"), ("Alt_R", "Up   : E038"),
                        ("Shift_R", "Up   :   36"), ("Control_L", "Up   :   1D"), ("Alt_L", "Up   :   38"),
                        ("KP_Enter", "Up   : E01C"), ("Pause", "Up   :   1D"), ("x", "Up   :   2D")])


def flow_captures_win32(box):
    # DOSBox's keyboard never sends the extra 0xE0 0x2A before an extended key, so what
    # tells the modes apart is not there to capture: the same keys give the same codes.
    fresh_banner(box, win32=True)
    to_list(box)
    capture_cases(box, [("Up", "Up   : E048"), ("KP_Enter", "Up   : E01C"), ("Pause", "Up   :   1D"),
                        ("Shift_L", "Up   :   2A"), ("Delete", "Up   : E053")])


def flow_sample(box):
    # The sample file's list at its first profile, as the terminal and the Windows console
    # show it; then a search, a copy, and two buttons on one key in the copy.
    fresh_banner(box)
    to_list(box)
    box.keys("Down")
    screen = box.wait_text("Select    39  Space")
    expected = expected_file("sample_list.txt").splitlines()
    for row in range(1, 26):
        want = expected[row - 1] if row <= len(expected) else ""
        check(screen.row(row).rstrip() == want, "the sample's list, row %d" % row, screen)
    check(screen.colours(44, 2) == (15, 0) and screen.colours(46, 6) == (15, 0),
          "the key-names panel is white on black: %s %s" % (screen.colours(44, 2), screen.colours(46, 6)))
    box.type("sh")
    screen = box.wait_text("Find: sh")
    check(screen.find("Name:       shooter") is not None, "typing sh selects shooter", screen)
    box.keys("Insert")
    box.wait_text(TEXTS["profile_name"])
    box.type("copy")
    box.keys("Return")
    screen = box.wait_text("Name:       copy")
    check(screen.find("Find:") is None, "the search ends with another key", screen)
    # In the copy, Button B takes the key of Button A (39, the space bar).
    box.keys("Return", "Down", "Down", "Down", "Right", "Down", "Return")
    box.wait_text(TEXTS["press_key"])
    box.keys("space")
    screen = box.wait_text("Also bound to Button A")
    check(screen.find("A         39  Space      = B") is not None and
          screen.find("B         39  Space      = A") is not None, "both rows name the other", screen)
    a, b = screen.find("A:   39"), screen.find("B:   39")
    check(a is not None and screen.colours(a[0] + 5, a[1]) == (15, 4), "Button A's field is white on red", screen)
    check(b is not None and screen.colours(b[0] + 5, b[1]) == (4, 3), "Button B's field is red on cyan", screen)
    box.keys("Escape")
    box.wait_text(LIST_HELP)
    screen = leave(box, ["Return"])
    check(screen.find(TEXTS["saved"]) is not None, "the copy is saved", screen)


def section_lines(data, header):
    """The lines of a saved file's section after its header, up to its empty line."""
    start = data.find(header + b"\r\n")
    if start < 0:
        return None
    start += len(header) + 2
    return data[start:data.find(b"\r\n\r\n", start) + 2]


def flow_not_found(box):
    # No file in either place: the message, then how to name the file, and nothing of a
    # card search, which DOS has not. A FILE named that is not there: DOS's reason.
    fresh_banner(box)
    box.keys("Return")
    screen = box.wait_text(PRESS_ANY)
    check(screen.find(TEXTS["not_found"]) is not None
          and screen.find(TEXTS["name_the_file"].replace("{}", "PELNOCFG")) is not None
          and screen.find(TEXTS["no_medium"]) is None and screen.find(TEXTS["no_card"].split("{}")[0]) is None,
          "no file found: the way to name it, and no card places", screen)
    box.keys("Return")
    load_refused(box, ["Trying NOSUCH.INI...", "above and restart.", "NOSUCH.INI: File not found"],
                 "the FILE named that is not there gets DOS's reason")
    # A byte order mark at the start is read as if absent; the save writes none.
    fresh_banner(box)
    to_list(box)
    screen = leave(box, ["Return"])
    check(screen.find(TEXTS["saved"]) is not None, "the file that began with a byte order mark is saved", screen)


BOM_INI = b"\xef\xbb\xbf[Pelno]\r\nLogFile=bom.log\r\n[default]\r\nKEY_A=1E\r\n"
BOM_SAVED = b"[Pelno]\r\nLogFile=bom.log\r\n\r\n[default]\r\nKEY_A=1E\r\n\r\n"


def flow_load_error(box):
    load_refused(box, ["Syntax Error on Line 7:", "Hexandezimal Value expected"], "the load error names line 7")


def flow_backup_is_the_file(box):
    # The file named is the backup's own file, by its name and by a path to it.
    for _ in range(2):
        load_refused(box, ["Error creating Temp File:", "The backup is the file being read"],
                     "a backup that is the file read is refused")


def flow_big(box):
    fresh_banner(box)
    box.keys("Return")
    screen = box.wait_text(CREATE_HELP, 120)
    check(screen.find("p001") is not None, "the 500 profiles are listed", screen)
    screen = leave(box, ["Return"])
    check(screen.find(TEXTS["saved"]) is not None, "the 500 profiles are saved", screen)


# DOSBox's LOADFIX takes the memory it is told from the bottom and keeps it until
# LOADFIX -f: what DOS gives PELNOCFG.COM then ends this far above its 64 KB data
# segment, room for no file stage (32 KB each), then for one. DOS then has 647,856 bytes
# for a program, less what LOADFIX holds; the program takes its PSP, its file (its code,
# a little more than that) and the data segment, below the stages.
NO_STAGE_ROOM = 16 * 1024
ONE_STAGE_ROOM = 48 * 1024


def loadfix_kb(program_bytes, room):
    return (647856 - 256 - program_bytes - 65520 - room) // 1024


def flow_big_in_little_memory(box):
    # The same 500 profiles with no file stage and then with one: read and written in
    # the heap's blocks alone, or the backup so while the file read has the stage.
    for _ in range(2):
        flow_big(box)


def flow_out_of_memory(box):
    # 900 profiles do not fit the heap of the data segment: the load says so and stops.
    load_refused(box, ["Parsing File...", "Error: Out of Memory!"], "a file too large for the heap is refused", 120)


# Runs on a file close to what the heap holds: each makes one profile with <New> and
# saves, until <New> refuses; the runs after that load the saved file again.
LIMIT_PROFILES = 777
LIMIT_RUNS = 12


def flow_limit(box):
    made, refused_at = 0, None
    for run in range(LIMIT_RUNS):
        fresh_banner(box)
        box.keys("Return")
        screen = box.wait_for(lambda s: s.find(CREATE_HELP) is not None or s.find(PRESS_ANY) is not None, 120)
        if screen.find(PRESS_ANY) is not None:
            check(False, "run %d: the file saved by the run before does not load" % (run + 1), screen)
            box.keys("Return")
            continue
        if refused_at is not None:
            leave(box, ["Right", "Return"])
            continue
        box.keys("Return")
        box.wait_text("Profile Name:")
        box.type("n%d" % run)
        box.keys("Return")
        screen = box.wait_for(lambda s: s.find(NAME_HELP) is not None or s.find("Error: Out of Memory") is not None)
        if screen.find(NAME_HELP) is not None:
            made += 1
            box.keys("Escape")
            box.wait_text(LIST_HELP)
        else:
            refused_at = run
            box.keys("Return")
            box.wait_text(CREATE_HELP)
        screen = leave(box, ["Return"])
        check(screen.find("Saving configuration...OK!") is not None, "run %d saves" % (run + 1), screen)
    check(made > 0 and refused_at is not None and refused_at < LIMIT_RUNS - 1,
          "<New> makes profiles up to a refusal, and a run after it loads the file (made %d, refused in run %s)"
          % (made, refused_at if refused_at is None else refused_at + 1))
    return made


def flow_one_free_entry(box):
    # E: is a floppy whose root directory has one free entry: the backup takes it.
    fresh_banner(box)
    to_list(box)
    screen = leave(box, ["Right", "Return"])
    check(screen.find("Parsing File...OK!") is not None, "a directory with one free entry loads", screen)


def flow_directory_full(box):
    # No free entry left: the backup cannot be created, and the report says why.
    load_refused(box, ["Error creating Temp File:", ": Directory full, no room for another file"],
                 "a full directory is named as the reason")


def one_free_entry_floppy(path, ini):
    """A 1.44 MB FAT12 image whose root directory of 16 entries holds PELNO.INI and 14
    other files: one entry is left."""
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    subprocess.run(["mkfs.vfat", "-C", "-r", "16", path, "1440"], check=True, stdout=subprocess.DEVNULL)
    files = [("PELNO.INI", ini)] + [("FILL%02d.TXT" % i, b"fill\r\n") for i in range(14)]
    for name, data in files:
        source = path + ".part"
        with open(source, "wb") as f:
            f.write(data)
        subprocess.run(["mcopy", "-i", path, source, "::" + name], check=True, env=env)
        os.remove(source)


def flow_disk_full_backup(box):
    # H:'s backup is the Linux /dev/full: its bytes, all written out in one go as the
    # reading ends, do not go, and the load stops.
    load_refused(box, ["Error writing Temp File:", ": Disk full"], "a backup that does not fit on the disk says so",
                 120)


def flow_disk_full_save(box):
    # The backup now a file, the new file (PELNOCFG.$$$) is /dev/full: its bytes, written
    # out as the save ends, do not go; the save fails and the file is kept.
    fresh_banner(box)
    to_list(box)
    screen = leave(box, ["Return"])
    check(screen.find("Error writing Config File:") is not None and screen.find(": Disk full") is not None,
          "a save that does not fit on the disk says so", screen)
    check(screen.find("backed up in pelnocfg.tmp.") is not None, "the backup is named", screen)


def disk_full_folder(path, ini):
    """A folder for DOSBox's drive H: with PELNO.INI and, as the backup and as the name a
    save writes under, links to /dev/full, where every write that reaches Linux fails
    with "no space left" (DOSBox's FAT images never fill: it writes past their end). The
    file is of 100 profiles, some 26 KB: a write that DOSBox's own buffer takes would
    seem to succeed, and only a larger one reaches Linux."""
    os.makedirs(path)
    with open(os.path.join(path, "PELNO.INI"), "wb") as f:
        f.write(ini)
    for name in ("PELNOCFG.TMP", "PELNOCFG.$$$"):
        os.symlink("/dev/full", os.path.join(path, name))


def flow_read_only(box):
    # C: is now a CD-ROM holding \DATA\PELNO\PELNO.INI: it is found before D:\PELNO.INI,
    # and saving it fails, which keeps the backup.
    fresh_banner(box)
    to_list(box)
    screen = box.wait_text("oncd")
    screen = leave(box, ["Return"])
    # DOSBox answers a delete on its CD-ROM drive with "file not found", real DOS with
    # "access denied": either way the DOS error text follows the message.
    check(screen.find("Error removin Config File:") is not None
          and (screen.find(": File not found") is not None or screen.find(": Access denied") is not None),
          "the failed save names the DOS error", screen)
    check(screen.find("Previous contents of Config File are") is not None
          and screen.find("backed up in pelnocfg.tmp.") is not None, "the backup is named", screen)


FAT_INI = b"[pelno]\r\nlogfile=fat.log\r\n[default]\r\nkey_a=1e\r\n"
FAT_SAVED = b"[Pelno]\r\nLogFile=fat.log\r\n\r\n[default]\r\nKEY_A=1E\r\n\r\n"
USAGE = TEXTS["usage"]


def fat_image(path, program, ini):
    """A floppy-sized FAT image, as a card is formatted, made with mtools (no mount):
    the program in its root, the INI file in DATA\\PELNO."""
    subprocess.run(["mkfs.vfat", "-C", "-n", "CARD", path, "1440"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["mmd", "-i", path, "::/DATA", "::/DATA/PELNO"], check=True)
    subprocess.run(["mcopy", "-i", path, program, "::/PELNOCFG.COM"], check=True)
    subprocess.run(["mcopy", "-i", path, ini, "::/DATA/PELNO/PELNO.INI"], check=True)


def flow_command_line(box):
    # "/?" and a wrong word answer on the screen without the banner; then the pause. The
    # help is longer than the screen: its last line is in view (its first is in HELP.TXT).
    screen = box.wait_text("unknown option")
    check(screen.find("The manual: PELNOCFG.TXT") is not None, "PELNOCFG /? shows the help", screen)
    check(screen.find(TEXTS["unknown_option"].replace("{}", "/x")) is not None,
          "a wrong word is named", screen)
    check(screen.find(TITLE) is None, "no banner for the command line's answers", screen)
    box.keys("space")


def flow_fat_card(box):
    # The program on a FAT drive, the FILE named, the backup and the save on FAT.
    fresh_banner(box)
    screen = to_list(box)
    screen = leave(box, ["Return"])
    check(screen.find("Trying PELNO.INI...OK!") is not None, "the FILE named is the one place tried", screen)
    check(screen.find(TEXTS["saved"]) is not None, "the save on FAT says OK", screen)


NOT_A_CONSOLE = "pelnocfg: standard input and output must be a terminal"


def flow_input_not_console(box):
    # Keys from NUL or from a file: the program says so at once and ends with status 1
    # (the batch marks it), before its banner and before any backup; then the pause.
    screen = box.wait_for(lambda s: sum(s.row(r).startswith(NOT_A_CONSOLE) for r in range(1, 26)) == 2)
    check(screen.find(TITLE) is None, "no banner when standard input is not the console", screen)
    box.keys("space")


def held_key_captures(box):
    """The editor at the first key binding, Up: a captured key held down for a while, and a
    captured Ctrl-Break, leave the editor as a single press does."""
    box.keys("Down", "Return", "Down", "Down", "Down")
    box.wait_text(KEY_HELP)
    for key, shown in (("Delete", "Up   : E053"), ("Right", "Up   : E04D")):
        box.keys("Return")
        box.wait_text(TEXTS["press_key"])
        box.hold(key, 1.5)
        screen = box.wait_for(lambda s: s.find(shown) is not None and s.find(KEY_HELP) is not None)
        time.sleep(0.5)  # for repeats that got through to act
        screen = box.wait_for(lambda s: s.find(KEY_HELP) is not None)
        at = screen.find(shown)
        check(at is not None, "holding %s at Press Key captures it once and the binding stays" % key, screen)
        check(at is not None and screen.colours(at[0] + 7, at[1]) == (15, 3),
              "holding %s at Press Key leaves the selection where it was" % key, screen)
    box.keys("Return")
    box.wait_text(TEXTS["press_key"])
    box.keys("ctrl+Pause")
    box.wait_for(lambda s: s.find("Up   :   1D") is not None and s.find(KEY_HELP) is not None)
    # The next key after the captured Ctrl-Break is the editor's: Delete removes the binding.
    box.keys("Delete")
    screen = box.wait_text("Up   : ----")
    box.keys("Escape")
    box.wait_text(LIST_HELP)
    leave(box, ["Right", "Return"])


def flow_held_keys(box):
    box.wait_for(lambda s: s.find(CREATE_HELP) is not None or s.find(TITLE) is not None)
    to_list(box)
    held_key_captures(box)


def flow_video_modes(box):
    # Started in a 40-column and in a graphics mode: the program draws in 80x25 text and
    # gives the mode back at the end (DOSSTATE writes it down).
    for _ in range(2):
        screen = fresh_banner(box)
        check(screen.row(1).startswith(TITLE), "the banner in 80 columns", screen)
        box.keys("Escape")
        box.wait_text(PRESS_ANY)
        box.keys("Return")


def flow_critical_errors(box):
    # FAKEDOS raises a critical error at the backup's create: where Fail is allowed it is
    # answered so, and the create fails like any other; where it is not, DOS ends the
    # program, which first puts back its vectors and the screen (DOSSTATE compares).
    load_refused(box, ["Error creating Temp File:", ": Fail on INT 24"], "a critical error answered Fail")
    fresh_banner(box)
    box.keys("Return")


def flow_dos2(box):
    # A DOS 2 (FAKEDOS): no TRUENAME, so the names are made full here; every spelling of
    # the backup's own name as FILE is refused, and a name DOS would cut to it too.
    for _ in range(5):
        load_refused(box, ["Error creating Temp File:", "The backup is the file being read"],
                     "a backup that is the file read is refused on DOS 2")
    # The typical edit and save, its commit made without function 68h.
    flow_typical(box)


def main():
    build, fixtures, version = sys.argv[1], sys.argv[2], sys.argv[3]
    work = tempfile.mkdtemp(prefix="pelnocfg-dos-")
    d, c, cd = (os.path.join(work, n) for n in ("d", "c", "cd"))
    safe = os.path.join(d, "SAFE")
    for path in (d, c, safe, os.path.join(d, "EMPTY"), os.path.join(cd, "DATA", "PELNO")):
        os.makedirs(path)
    for name in ("PELNOCFG.COM", "GLYPHS.COM", "SETMODE.COM", "DOSSTATE.COM", "FAKEDOS.COM"):
        shutil.copy(os.path.join(build, name), d)
    # The batch runs the scenarios on TYPICAL.INI.
    check(NEW_PROFILE.fixture == TYPICAL.fixture == CONTROL_KEYS.fixture, "the scenarios start from the typical file")
    shutil.copy(os.path.join(fixtures, TYPICAL.fixture), os.path.join(d, "TYPICAL.INI"))
    shutil.copy(os.path.join(fixtures, "e2e", "typical.ini"), os.path.join(safe, "PELNO.INI"))
    shutil.copy(os.path.join(fixtures, "reader", "error_on_line7.ini"), os.path.join(d, "ERROR7.INI"))
    shutil.copy(os.path.join(fixtures, "..", "..", "examples", "pelno.ini"), os.path.join(d, "SAMPLE.INI"))
    big = big_ini(500)
    with open(os.path.join(d, "BIG.INI"), "wb") as f:
        f.write(big)
    with open(os.path.join(d, "HUGE.INI"), "wb") as f:
        f.write(big_ini(900))
    with open(os.path.join(cd, "DATA", "PELNO", "PELNO.INI"), "wb") as f:
        f.write(CD_INI)
    with open(os.path.join(d, "BOM.INI"), "wb") as f:
        f.write(BOM_INI)
    with open(os.path.join(d, "MARK.TXT"), "wb") as f:
        f.write(b"mark\r\n")
    dos_commands.prepare(d, fixtures, big_ini(LIMIT_PROFILES))
    floppy = os.path.join(work, "floppy.img")
    with open(os.path.join(fixtures, "e2e", "typical.ini"), "rb") as f:
        one_free_entry_floppy(floppy, f.read())
    full = os.path.join(work, "full")
    hundred = big_ini(100)
    disk_full_folder(full, hundred)
    with open(os.path.join(work, "FAT.INI"), "wb") as f:
        f.write(FAT_INI)
    card = os.path.join(work, "card.img")
    fat_image(card, os.path.join(build, "PELNOCFG.COM"), os.path.join(work, "FAT.INI"))
    program_bytes = os.path.getsize(os.path.join(build, "PELNOCFG.COM"))
    with open(os.path.join(d, "RUN.BAT"), "wb") as f:
        f.write(crlf(BATCH.format(cd=cd, card=card, floppy=floppy, full=full, limit_runs="PELNOCFG\n" * LIMIT_RUNS,
                                  no_stage_kb=loadfix_kb(program_bytes, NO_STAGE_ROOM),
                                  one_stage_kb=loadfix_kb(program_bytes, ONE_STAGE_ROOM))))
    with open(os.path.join(d, "LIMIT.INI"), "wb") as f:
        f.write(big_ini(LIMIT_PROFILES))
    log = open(os.path.join(work, "dosbox.log"), "w")
    box = DosBox(work, ["mount d %s" % d, "mount c %s" % c, "d:"], "RUN.BAT", log)
    try:
        box.wait_for(lambda s: True)
        box.wait_for(lambda s: _learned(box))
        box.keys("space")
        made = 0
        for flow in (flow_banner_and_escape, flow_typical, flow_dont_save, flow_new_profile, flow_control_keys,
                     flow_captures, flow_captures_win32, flow_sample, flow_not_found,
                     flow_load_error, flow_backup_is_the_file, flow_big, flow_big_in_little_memory,
                     flow_out_of_memory, flow_limit, flow_one_free_entry, flow_directory_full, flow_disk_full_backup, flow_disk_full_save, flow_read_only, flow_command_line,
                     flow_fat_card, flow_input_not_console, flow_held_keys, flow_video_modes,
                     flow_critical_errors, flow_dos2, lambda box: dos_commands.flow_commands(box, check)):
            made = flow(box) or made
        box.finish(60)
    except Exception:
        failures.append(traceback.format_exc())
        box.finish(1)

    def read(name):
        path = os.path.join(d, name)
        return open(path, "rb").read() if os.path.exists(path) else None

    with open(os.path.join(fixtures, TYPICAL.saves), "rb") as f:
        check(read("OUT_TYP.INI") == f.read(), "the saved file is the normalised form byte for byte")
    with open(os.path.join(fixtures, "e2e", "typical.ini"), "rb") as f:
        check(read("OUT_DS.INI") == f.read(), "Don't Save leaves the file as it was")
    with open(os.path.join(fixtures, NEW_PROFILE.saves), "rb") as f:
        check(read("OUT_NEW.INI") == f.read(), "the new profile is saved after the others")
    sample = read("OUT_SMP.INI") or b""
    shooter = section_lines(sample, b"[shooter]") or b""
    copy = shooter.replace(b"KEY_B=1D\r\n", b"KEY_B=39\r\n")
    check(b"KEY_B=1D" in shooter and section_lines(sample, b"[copy]") == copy and sample.rfind(b"[copy]") == sample.rfind(b"["),
          "the copy is saved last with shooter's lines and its own Button B: %r" % sample)
    with open(os.path.join(fixtures, "reader", "error_on_line7.ini"), "rb") as f:
        first7 = b"".join(line.rstrip(b"\r\n") + b"\r\n" for line in f.read().splitlines(True)[:7])
    check(read("OUT_ERR.TMP") == first7, "the failed load leaves the lines read in the backup")
    with open(os.path.join(fixtures, "e2e", "typical.ini"), "rb") as f:
        check(read("OUT_SAME.TMP") == f.read(), "the file named as the backup keeps its bytes")
    check(read("OUT_BOM.INI") == BOM_SAVED, "the file read past its byte order mark is saved without one: %r"
          % read("OUT_BOM.INI"))
    check(read("OUT_BIG.INI") == big, "500 profiles load and save byte for byte")
    check(read("OUT_LF0.INI") == big and read("OUT_LF1.INI") == big,
          "500 profiles load and save byte for byte with no file stage and with one")
    saved = read("OUT_LIM.INI") or b""
    check(saved.count(b"\r\n[") == LIMIT_PROFILES + made, "the file at the limit holds the %d profiles made" % made)
    print("profiles at the limit: %d loaded, %d made with <New>, then refused" % (LIMIT_PROFILES, made))
    check(read("OUT_CD.TMP") == CD_INI, "the kept backup holds the file from C:")
    check((read("HELP.TXT") or b"").startswith(USAGE.encode() + b"\r\n"), "the usage goes to a redirected file")
    version_lines = read("VERSION.TXT").split(b"\r\n")
    check(version_lines[0] == b"pelnocfg %s" % version.encode()
          and b"License: MIT <https://opensource.org/licenses/MIT>" in version_lines and version_lines[-1] == b""
          and all(b"\n" not in line for line in version_lines),
          "the version and the licence go to a redirected file, in CR LF lines: %r" % read("VERSION.TXT"))
    check(read("OUT_FAT.INI") == FAT_SAVED, "the file on FAT is saved: %r" % read("OUT_FAT.INI"))
    with open(os.path.join(fixtures, "e2e", "typical.ini"), "rb") as f:
        check(read("OUT_FULL.INI") == f.read(), "the file in the full directory is as it was")
    check(read("OUT_DF1.INI") == hundred and read("OUT_DF2.INI") == hundred,
          "the file on the full disk is as it was after the failed backup and the failed save")
    check(read("OUT_DF.TMP") == hundred, "the backup of the failed save on the full disk is kept")
    # The batch leaves a mark for a backup left behind (Kn) or an ERRORLEVEL other than 0 (Ln).
    # (DOSBox's shell creates the target of a redirection even when the IF is false,
    # hence copies rather than echoes.)
    marks = sorted(n for n in os.listdir(d) if n[0] in "KL" and n[1:2].isdigit())
    check(marks == [], "backups left behind or runs with ERRORLEVEL above 0: %s" % marks)
    check(read("AFTER.TXT") is not None, "DOS goes on after the last run")
    safe_marks = sorted(os.listdir(safe))
    check("IN_NUL.TXT" in safe_marks and "IN_FILE.TXT" in safe_marks,
          "status 1 when standard input is NUL or a file: %s" % safe_marks)
    check(not [n for n in safe_marks if n.startswith("K_")], "no backup left behind: %s" % safe_marks)

    def state(name):
        return (read(os.path.join("SAFE", name)) or b"").decode("ascii", "replace").strip()

    for mode in ("1", "4"):
        check(state("MODE%s.TXT" % mode).startswith("MODE 0%s " % mode),
              "the video mode %s is back after the run: %r" % (mode, state("MODE%s.TXT" % mode)))
    check(state("ABORT1.TXT").startswith("MODE 01 ") and state("ABORT2.TXT") == state("ABORT1.TXT"),
          "the mode and vectors are back after DOS ended the program: %r, then %r"
          % (state("ABORT1.TXT"), state("ABORT2.TXT")))
    with open(os.path.join(fixtures, TYPICAL.saves), "rb") as f:
        typical_saved = f.read()
    with open(os.path.join(fixtures, "e2e", "typical.ini"), "rb") as f:
        check(read("OUT_DOS2.TMP") == f.read(), "on DOS 2 the file named as the backup keeps its bytes")
    check(read("OUT_DOS2.INI") == typical_saved, "on DOS 2 the file is saved")
    check(read("PELNO.INI") == open(os.path.join(d, "BIG.INI"), "rb").read(), "D:\\PELNO.INI was left alone")
    dos_commands.check_results(d, fixtures, big_ini(LIMIT_PROFILES), check)
    for failure in failures:
        print("FAILED:", failure, "\n")
    if failures:
        print("work folder kept:", work)
        return 1
    shutil.rmtree(work)
    print("all DOS flows passed")
    return 0


def _learned(box):
    """Learns the glyphs from the screen once it is GLYPHS.COM's; until then (DOSBox's own
    screen, or none yet) nothing is learned and the next picture is tried."""
    try:
        box.learn_glyphs()
    except RuntimeError:
        pass
    if len(box.glyphs) > 200:
        return True
    box.glyphs = {}
    return False


if __name__ == "__main__":
    sys.exit(main())
