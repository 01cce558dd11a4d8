"""The runs every console's harness plays alike (scenarios/, which the C++ harnesses
read through scenario.h too): the steps of keys to press and of texts to wait for,
written once, and a player that turns them into one harness's keys and screen reads."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
COUNTS = {"keys": None, "type": 1, "capture": 1, "wait": 1, "row": 2, "look": 3, "fixture": 1, "saves": 1}


def expected_texts():
    """expected/texts.txt: a name, spaces, then the text to the end of the line."""
    texts = {}
    with open(os.path.join(HERE, "expected", "texts.txt"), encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line and not line.startswith("#"):
                name, text = line.split(" ", 1)
                texts[name] = text.lstrip(" ")
    return texts


class Scenario:
    """A scenario's file: its fixture, what it saves, and its steps as (verb, words,
    line), a wait's word the text as the screen shows it."""

    def __init__(self, name, texts=None):
        texts = texts if texts is not None else expected_texts()
        self.name = name
        self.fixture = None
        self.saves = None
        self.steps = []
        with open(os.path.join(HERE, "scenarios", name + ".txt"), encoding="utf-8") as f:
            for number, line in enumerate(f.read().splitlines(), 1):
                if not line or line.startswith("#"):
                    continue
                written = _words(line)
                quoted = [word.startswith('"') for word in written]
                words = [word[1:-1] if word.startswith('"') else word for word in written]
                verb, words, quoted = words[0], words[1:], quoted[1:]
                if verb not in COUNTS:
                    raise SystemExit("scenario %s, line %d: no step %r" % (name, number, verb))
                if (not words) if COUNTS[verb] is None else len(words) != COUNTS[verb]:
                    raise SystemExit("scenario %s, line %d: %r with the wrong number of words" % (name, number, verb))
                if verb == "wait" and not quoted[0]:
                    words = [texts[words[0]]]
                if verb == "fixture":
                    self.fixture = words[0]
                elif verb == "saves":
                    self.saves = words[0]
                else:
                    self.steps.append((verb, words, number))
        if self.fixture is None:
            raise SystemExit("scenario %s: no fixture" % name)


def _words(line):
    """The words of a line as written, quotes kept: apart by spaces, a quoted text whole."""
    words, at = [], 0
    while at < len(line):
        if line[at] == " ":
            at += 1
        elif line[at] == '"':
            end = line.index('"', at + 1)
            words.append(line[at:end + 1])
            at = end + 1
        else:
            end = line.find(" ", at)
            end = len(line) if end < 0 else end
            words.append(line[at:end])
            at = end
    return words


def play(scenario, player):
    """Plays every step through player, which has press(key), type(text), press_captured(key),
    wait_for(test) (test takes the screen's text; answers the screen or raises),
    attribute_near(text, offset) (None when it cannot see colours) and check(condition,
    what, screen)."""
    for verb, words, number in scenario.steps:
        where = "%s, line %d: %s" % (scenario.name, number, verb)
        if verb == "keys":
            for key in words:
                player.press(key)
        elif verb == "type":
            player.type(words[0])
        elif verb == "capture":
            player.press_captured(words[0])
        elif verb == "wait":
            player.wait_for(lambda text, shown=words[0]: shown in text)
        elif verb == "row":
            first, second = words

            def row_shows(text, first=first, second=second):
                for row in text.splitlines():
                    if first in row:
                        return second in row
                return False
            player.wait_for(row_shows)
        elif verb == "look":
            attribute = player.attribute_near(words[0], int(words[1]))
            if attribute is not None:
                player.check(attribute == int(words[2], 16), "%s: %r at %s is %02X" % (where, words[0], words[1],
                                                                                         attribute))
