#!/usr/bin/env bash
# The picture of the editor in the README, made from the program's real screen: pelnocfg
# runs in tmux at 80x25 on a copy of examples/pelno.ini, goes past the banner, selects the
# profile "default", opens it and moves to the binding of Button A; tmux's copy of the screen (capture-pane -e: characters
# and colours) is drawn cell by cell as SVG in the colours of the PC's text screen.
#   scripts/screenshot.sh [PROGRAM [SVG]]   (default build/dev/pelnocfg, doc/screenshot.svg)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/dev/pelnocfg}")
svg=${2:-doc/screenshot.svg}
[ -x "$program" ] || { echo "screenshot: no program at $program (build it first)" >&2; exit 1; }
work=$(mktemp -d)
socket="pelnocfg-screenshot-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cp examples/pelno.ini "$work/"

tmux_() { tmux -u -L "$socket" "$@"; }
wait_for() { # text on the screen; 10 s at most
    for _ in $(seq 200); do
        tmux_ capture-pane -p -t main | grep -qF "$1" && return 0
        sleep 0.05
    done
    echo "screenshot: the screen never showed \"$1\":" >&2
    tmux_ capture-pane -p -t main >&2
    exit 1
}

tmux_ -f /dev/null new-session -d -s main -x 80 -y 25 -c "$work" \
    "env LANG=C.UTF-8 TERM=xterm-256color '$program'; sleep 60"
wait_for "[ENTER ] Run PelnoCfg"
tmux_ send-keys -t main Enter
wait_for "Profiles:"
tmux_ send-keys -t main Down
wait_for "Zoom"
tmux_ send-keys -t main Enter
wait_for "ENTER Edit ESC Back"
tmux_ send-keys -t main Down Down Down Right
wait_for "ARROWS Select"
tmux_ capture-pane -p -e -t main >"$work/screen"
tmux_ send-keys -t main Escape

python3 - "$work/screen" "$svg" <<'EOF'
import html, re, sys

# The PC's 16 text colours, and the ANSI colour numbers a terminal is given for them.
DOS = ["#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
       "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"]
ANSI_TO_DOS = [0, 4, 2, 6, 1, 5, 3, 7]
COLUMNS, ROWS, W, H = 80, 25, 9, 18
# The frames' characters are drawn as lines that meet from cell to cell, as on the PC's
# screen, where a font's glyphs would leave gaps: the arms of each, up, down, left, right.
ARMS = {"\u2500": "lr", "\u2502": "ud", "\u250c": "dr", "\u2510": "dl", "\u2514": "ur", "\u2518": "ul",
        "\u251c": "udr", "\u2524": "udl", "\u252c": "dlr", "\u2534": "ulr", "\u253c": "udlr"}


def colour(n):
    return DOS[ANSI_TO_DOS[n % 8] + (8 if n >= 8 else 0)]


# tmux writes a colour where it changes: the colours at the end of a row go on in the next.
cells, fg, bg = [], DOS[7], DOS[0]
for line in open(sys.argv[1], encoding="utf-8").read().split("\n")[:ROWS]:
    row = []
    for sgr, text in re.findall(r"\x1b\[([0-9;]*)m|([^\x1b]+)", line):
        if text:
            row.extend((ch, fg, bg) for ch in text)
            continue
        codes = [int(c) if c else 0 for c in sgr.split(";")]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                fg, bg = DOS[7], DOS[0]
            elif 30 <= c <= 37:
                fg = colour(c - 30)
            elif 90 <= c <= 97:
                fg = colour(c - 90 + 8)
            elif c == 39:
                fg = DOS[7]
            elif 40 <= c <= 47:
                bg = colour(c - 40)
            elif 100 <= c <= 107:
                bg = colour(c - 100 + 8)
            elif c == 49:
                bg = DOS[0]
            elif c in (38, 48) and codes[i + 1:i + 2] == [5]:
                value = colour(codes[i + 2]) if codes[i + 2] < 16 else DOS[7]
                fg, bg = (value, bg) if c == 38 else (fg, value)
                i += 2
            i += 1
    row += [(" ", fg, DOS[0])] * (COLUMNS - len(row))
    cells.append(row[:COLUMNS])
cells += [[(" ", DOS[7], DOS[0])] * COLUMNS] * (ROWS - len(cells))

out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
       % (COLUMNS * W, ROWS * H, COLUMNS * W, ROWS * H),
       '<rect width="100%%" height="100%%" fill="%s"/>' % DOS[0],
       '<g font-family="DejaVu Sans Mono, Consolas, monospace" font-size="15" xml:space="preserve">']
for y, row in enumerate(cells):
    x = 0
    while x < COLUMNS:  # runs of one background
        end = x
        while end < COLUMNS and row[end][2] == row[x][2]:
            end += 1
        if row[x][2] != DOS[0]:
            out.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
                       % (x * W, y * H, (end - x) * W, H, row[x][2]))
        x = end
    x = 0
    while x < COLUMNS:  # runs of one foreground; each character in its own cell
        end = x
        while end < COLUMNS and row[end][1] == row[x][1]:
            end += 1
        text = "".join(" " if ch in ARMS else ch for ch, _, _ in row[x:end])
        if text.strip():
            out.append('<text x="%d" y="%d" fill="%s" textLength="%d" lengthAdjust="spacingAndGlyphs">%s</text>'
                       % (x * W, y * H + 14, row[x][1], (end - x) * W, html.escape(text)))
        x = end
    for x, (ch, fg, _) in enumerate(row):
        cx, cy = x * W + W // 2 + 0.5, y * H + H // 2 + 0.5
        ends = {"u": (cx, y * H), "d": (cx, y * H + H), "l": (x * W, cy), "r": (x * W + W, cy)}
        for arm in ARMS.get(ch, ""):
            out.append('<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s"/>' % (cx, cy, *ends[arm], fg))
out += ["</g>", "</svg>", ""]
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(out))
EOF
echo "screenshot: $svg"
