#!/usr/bin/env python3
"""The porting guide is the contract: the functions (and constants) it lists under each
header, in doc/porting.md's "The functions a backend defines", are exactly those that
header declares and that neither common/ nor the program defines, so a backend has to.
A declaration the guide leaves out, a name it lists that its header does not declare,
a name listed as the backend's that common/ defines, and a listed name that one of the
three builds' platform folders does not define all fail.

usage: porting_check.py SOURCE_DIR"""

import glob
import os
import re
import sys

SECTION = "## The functions a backend defines"
# The platform folders each build compiles besides common/ (CMakeLists.txt for Linux and
# Windows, cmake/dos.cmake for DOS).
BUILDS = {"Linux": ["posix", "terminal", "hosted"], "Windows": ["windows", "hosted"], "DOS": ["dos"]}


def code_of(text):
    """The text with comments, string literals and preprocessor lines taken out."""
    text = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r'"(?:\\.|[^"\\])*"', '""', text)
    return re.sub(r"(?m)^\s*#[^\n]*", " ", text)


def top_level(code):
    """The statements outside every brace pair but a namespace's, each ending in ';' or
    in a body: a list of (statement, has_body)."""
    statements = []
    current = []
    depth = 0
    namespaces = []  # the depths at which the namespaces now open were opened
    for ch in code:
        at_top = depth == len(namespaces)
        if ch == "{":
            head = "".join(current).strip()
            if at_top and re.match(r"^(inline\s+)?namespace\b", head):
                namespaces.append(depth)
            elif at_top:
                statements.append((head, True))
            depth += 1
            current = []
        elif ch == "}":
            depth -= 1
            if namespaces and namespaces[-1] == depth:
                namespaces.pop()
            current = []
        elif ch == ";" and at_top:
            statements.append(("".join(current).strip(), False))
            current = []
        elif at_top:
            current.append(ch)
    return statements


def declared_name(statement):
    """The function or variable a statement at file level declares or defines, if any."""
    if re.match(r"^(using|typedef|struct|class|enum|union|template|static_assert|return)\b", statement):
        return None
    statement = re.sub(r"\s+", " ", statement)
    match = re.match(r"^[\w:<>,*& ]*?\b([A-Za-z_]\w*) ?\(", statement)
    if match and "=" not in statement.split("(")[0]:
        return match.group(1)
    match = re.match(r"^[\w:<>*& ]+? ?\b([A-Za-z_]\w*)(?: ?\[[^\]]*\])?(?: ?\{.*\}| ?=.*)?$", statement)
    if match and " " in statement.split("=")[0].strip():
        return match.group(1)
    return None


def names_in(path):
    """(declared, defined): the names declared at file level in path, and those of them
    it defines (a body, a value, or a variable that is not extern)."""
    with open(path, encoding="utf-8") as f:
        code = code_of(f.read())
    declared, defined = set(), set()
    for statement, has_body in top_level(code):
        name = declared_name(statement)
        if name is None:
            continue
        declared.add(name)
        head = statement.split("=")[0]
        is_variable = "(" not in head
        if has_body or "=" in statement or (is_variable and not statement.startswith("extern ")):
            defined.add(name)
    return declared, defined


def guide_lists(text):
    """{header: [names]} from the guide's list of the functions a backend defines."""
    start = text.find(SECTION)
    if start < 0:
        raise SystemExit("porting check: doc/porting.md has no section %r" % SECTION)
    end = text.find("\n## ", start + len(SECTION))
    section = text[start:end if end >= 0 else len(text)]
    listed = {}
    for item in re.split(r"\n(?=- )|\n\n", section)[1:]:
        match = re.match(r"- `([\w/]+\.h)`:(.*)", item, flags=re.S)
        if match is None:
            continue
        body = re.sub(r"\([^)]*\)", "", match.group(2))  # remarks in brackets name no contract
        listed[match.group(1)] = re.findall(r"`([A-Za-z_]\w*)`", body)
    return listed


def main():
    root = sys.argv[1]
    platform = os.path.join(root, "src", "platform")
    headers = sorted(glob.glob(os.path.join(platform, "*.h")) + glob.glob(os.path.join(platform, "common", "*.h")))
    shared_files = glob.glob(os.path.join(platform, "common", "*.*"))
    for folder in ("app", "config", "ui"):
        shared_files += glob.glob(os.path.join(root, "src", folder, "*.cpp"))
    shared = set()
    for path in shared_files:
        shared |= names_in(path)[1]

    owed = {}
    declared = {}
    for path in headers:
        header = os.path.relpath(path, platform).replace(os.sep, "/")
        names, own = names_in(path)
        declared[header] = names
        left = sorted(names - own - shared)
        if left:
            owed[header] = left

    with open(os.path.join(root, "doc", "porting.md"), encoding="utf-8") as f:
        listed = guide_lists(f.read())

    problems = []
    for header, names in owed.items():
        for name in names:
            if name not in listed.get(header, []):
                problems.append("%s declares %s, which no shared file defines, and the guide does not list it under %s"
                                % (header, name, header))
    for header, names in listed.items():
        if header not in declared:
            problems.append("the guide lists functions under %s, which is no contract header" % header)
            continue
        for name in names:
            if name not in declared[header]:
                problems.append("the guide lists %s under %s, which does not declare it" % (name, header))
            elif name in shared:
                problems.append("the guide lists %s (%s) as a backend's, but a shared file defines it" % (name, header))
    for build, folders in BUILDS.items():
        defined = set()
        for folder in folders:
            for path in glob.glob(os.path.join(platform, folder, "*.*")):
                defined |= names_in(path)[1]
        for header, names in listed.items():
            for name in names:
                if name not in defined and name not in shared:
                    problems.append("the guide lists %s (%s), which the %s build's %s do not define"
                                    % (name, header, build, ", ".join(f + "/" for f in folders)))
    for problem in problems:
        print("porting check: " + problem)
    if not problems:
        count = sum(len(names) for names in owed.values())
        print("porting check: the guide lists the %d names %d headers leave to a backend" % (count, len(owed)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
