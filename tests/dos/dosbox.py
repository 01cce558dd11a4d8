"""DOSBox under Xvfb for the end-to-end tests: keys typed as XTest events reach the
emulated keyboard controller; the screen is read from the DOSBox window itself (an xwd
screenshot of 640x400 pixels, 80x25 cells of 8x16) by matching each cell against the
glyphs DOSBox draws, learned once per run from GLYPHS.COM."""

import ctypes
import os
import struct
import subprocess
import time

COLUMNS, ROWS, CELL_W, CELL_H = 80, 25, 8, 16

# The VGA text palette, by DOS colour number.
PALETTE = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
    (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85),
    (255, 255, 255),
]
COLOUR_NUMBER = {rgb: n for n, rgb in enumerate(PALETTE)}


def read_xwd(data):
    """Answers width, height, the pixel values row by row and a function that turns a
    value into (r, g, b)."""
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    if bits_per_pixel != 32:
        raise RuntimeError("xwd: %d bits per pixel" % bits_per_pixel)
    start = header_size + 12 * ncolors
    order = "<" if byte_order == 0 else ">"
    stride = bytes_per_line // 4
    values = struct.unpack_from("%s%dI" % (order, stride * height), data, start)
    pixels = []
    for y in range(height):
        pixels.extend(values[y * stride:y * stride + width])

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        return (value & mask) >> shift

    def rgb(value):
        return channel(value, red_mask), channel(value, green_mask), channel(value, blue_mask)

    return width, height, pixels, rgb


class Screen:
    """One decoded screen: rows of text and, per cell, foreground and background."""

    def __init__(self, cells):
        self.cells = cells  # cells[row][column] = (character code or None, fg, bg)

    def row(self, n):  # 1-based
        out = []
        for code, _, _ in self.cells[n - 1]:
            out.append("?" if code is None else bytes([code]).decode("cp437") if code >= 32 else " ")
        return "".join(out)

    def text(self):
        return "\n".join(self.row(r) for r in range(1, ROWS + 1))

    def find(self, needle):
        """(column, row), 1-based, of the first place showing needle, or None."""
        for r in range(1, ROWS + 1):
            at = self.row(r).find(needle)
            if at >= 0:
                return at + 1, r
        return None

    def colours(self, column, row):
        _, fg, bg = self.cells[row - 1][column - 1]
        return fg, bg


class XTest:
    """Keys as single XTest events, each by the keycode the X server gives its keysym: one
    event a key going down or up, so that a right-hand modifier is that key alone (xdotool
    presses a right-hand modifier's left twin first)."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open the X display " + display)

    def keycode(self, name):
        keysym = self.x11.XStringToKeysym(name.encode())
        code = self.x11.XKeysymToKeycode(self.display, keysym) if keysym else 0
        if code == 0:
            raise RuntimeError("no keycode for the key " + name)
        return code

    def event(self, code, down, pause):
        self.xtst.XTestFakeKeyEvent(self.display, code, 1 if down else 0, 0)
        self.x11.XFlush(self.display)
        time.sleep(pause)

    def chord(self, names, pause):
        """Presses the keys in order and lets them go in reverse: "ctrl+c" is ["Control_L", "c"]."""
        codes = [self.keycode(n) for n in names]
        for code in codes:
            self.event(code, True, pause)
        for code in reversed(codes):
            self.event(code, False, pause)

    def close(self):
        if self.display:
            self.x11.XCloseDisplay(self.display)
            self.display = None


# The short names the flows use for modifiers in a chord, and the keysyms of the
# characters typed that are not their own keysym's name.
CHORD_NAMES = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}
CHARACTER_KEYS = {" ": "space", "_": "underscore", "-": "minus", ".": "period"}


class DosBox:
    def __init__(self, work, mounts, batch, log):
        self.work = work
        self.log = log
        self.glyphs = {}
        conf = os.path.join(work, "dosbox.conf")
        with open(conf, "w") as f:
            f.write("[sdl]\noutput=surface\nusescancodes=false\n[dosbox]\nmachine=svga_s3\n"
                    "[cpu]\ncore=normal\ncycles=max\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
                    "[dos]\nkeyboardlayout=none\n[autoexec]\n")
            for line in mounts:
                f.write(line + "\n")
            f.write(batch + "\nexit\n")
        # Xvfb picks a free display itself and names it on the pipe once it takes clients.
        reading, writing = os.pipe()
        # (-noreset: the screenshots' clients come and go before DOSBox's own is there.)
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writing), "-screen", "0", "1024x768x24", "-nolisten",
                                      "tcp", "-noreset"], stdout=log, stderr=log, pass_fds=(writing,))
        os.close(writing)
        with os.fdopen(reading) as named:
            number = named.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display, SDL_AUDIODRIVER="dummy")
        self.env.pop("SDL_VIDEODRIVER", None)
        self.box = subprocess.Popen(["dosbox", "-conf", conf, "-noconsole"], env=self.env, stdout=log, stderr=log,
                                    cwd=work)
        self.window = None
        if not self._wait_for(self._find_window, 20, raising=False):
            raise RuntimeError("no DOSBox window on display %s (Xvfb %s)" %
                               (self.display, "running" if self.xvfb.poll() is None else "gone"))
        self.xtest = XTest(self.display)
        self._wait_for(self._shows_text_screen, 20)
        self.xdotool("mousemove", "--window", self.window, "100", "100", "click", "1")

    def _find_window(self):
        found = subprocess.run(["xdotool", "search", "--name", "DOSBox"], env=self.env, capture_output=True,
                               text=True).stdout.split()
        if found:
            self.window = found[0]
            return True
        return False

    def _shows_text_screen(self):
        """The window is on the screen at the size of the text screen: DOSBox has set its
        video mode up and takes the pointer and the keys."""
        shot = subprocess.run(["xwd", "-id", self.window, "-silent"], env=self.env, capture_output=True)
        return shot.returncode == 0 and read_xwd(shot.stdout)[:2] == (COLUMNS * CELL_W, ROWS * CELL_H)

    @staticmethod
    def _wait_for(test, seconds, raising=True):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if test():
                return True
            time.sleep(0.05)
        if raising:
            raise RuntimeError("timed out")
        return False

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, stdout=self.log, stderr=self.log)

    def keys(self, *names):
        """Each name a keysym ("Return", "Control_R") or a chord of them ("ctrl+Pause")."""
        for name in names:
            self.xtest.chord([CHORD_NAMES.get(part, part) for part in name.split("+")], 0.01)

    def hold(self, name, seconds):
        """Holds the key down this long, so that the keyboard repeats it, then lets it go."""
        code = self.xtest.keycode(name)
        self.xtest.event(code, True, seconds)
        self.xtest.event(code, False, 0.01)

    def type(self, text):
        for c in text:
            key = CHARACTER_KEYS.get(c, c.lower())
            self.xtest.chord(["Shift_L", key] if c.isupper() else [key], 0.01)

    def pixels(self):
        data = subprocess.run(["xwd", "-id", self.window, "-silent"], env=self.env, capture_output=True,
                              check=True).stdout
        return read_xwd(data)

    def learn_glyphs(self):
        """From GLYPHS.COM on the screen: characters 0 to 255 in cells 0 to 255, light grey
        on black. Each glyph is the set of its foreground pixels."""
        width, height, pixels, rgb = self.pixels()
        if (width, height) != (COLUMNS * CELL_W, ROWS * CELL_H):
            raise RuntimeError("DOSBox window is %dx%d" % (width, height))
        grey = [v for v in set(pixels) if rgb(v) == PALETTE[7]]
        if not grey:
            raise RuntimeError("no light grey on the glyph screen")
        for code in range(256):
            column, row = code % COLUMNS, code // COLUMNS
            mask = self._mask(pixels, column, row, grey[0])
            self.glyphs.setdefault(mask, code)  # 0, 32 and 255 are all blank: 0 comes first
        self.glyphs[bytes(CELL_H)] = 32

    @staticmethod
    def _mask(pixels, column, row, colour):
        bits = []
        width = COLUMNS * CELL_W
        for y in range(CELL_H):
            at = (row * CELL_H + y) * width + column * CELL_W
            byte = 0
            for value in pixels[at:at + CELL_W]:
                byte = byte << 1 | (value == colour)
            bits.append(byte)
        return bytes(bits)

    def screen(self):
        width, height, pixels, rgb = self.pixels()
        if (width, height) != (COLUMNS * CELL_W, ROWS * CELL_H):
            raise RuntimeError("DOSBox window is %dx%d" % (width, height))
        numbers = {v: COLOUR_NUMBER.get(rgb(v)) for v in set(pixels)}
        cells = []
        for row in range(ROWS):
            line = []
            for column in range(COLUMNS):
                seen = set()
                for y in range(CELL_H):
                    at = (row * CELL_H + y) * width + column * CELL_W
                    seen.update(pixels[at:at + CELL_W])
                line.append(self._decode(pixels, column, row, list(seen), numbers))
            cells.append(line)
        return Screen(cells)

    def _decode(self, pixels, column, row, seen, numbers):
        if len(seen) == 1:
            return 32, None, numbers[seen[0]]
        if len(seen) == 2:
            for fg, bg in ((seen[0], seen[1]), (seen[1], seen[0])):
                code = self.glyphs.get(self._mask(pixels, column, row, fg))
                if code is not None:
                    return code, numbers[fg], numbers[bg]
        return None, None, None

    def wait_for(self, test, seconds=20):
        """Polls the screen until test(screen) holds; answers the screen."""
        deadline = time.time() + seconds
        last = None
        while time.time() < deadline:
            try:
                screen = self.screen()
            except RuntimeError:  # not the 80x25 text screen (yet): another video mode
                last = None
                time.sleep(0.05)
                continue
            # DOSBox may be half-way through drawing a frame when the picture is taken:
            # a screen counts once two pictures in a row agree.
            if last is not None and screen.cells == last.cells and test(screen):
                return screen
            last = screen
            time.sleep(0.05)
        raise AssertionError("screen never matched; it showed:\n" + (last.text() if last else "nothing"))

    def wait_text(self, needle, seconds=20):
        return self.wait_for(lambda s: s.find(needle) is not None, seconds)

    def finish(self, seconds=30):
        try:
            self.box.wait(seconds)
        finally:
            if self.box.poll() is None:
                self.box.kill()
            self.xtest.close()
            self.xvfb.kill()
            self.xvfb.wait()

