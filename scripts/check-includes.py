#!/usr/bin/env python3
"""The app's folders depend downward only.

Reads every quoted #include of app/src and fails on an include from a folder
to one on a higher floor, save the hub tie below. A folder sits on the floor
of the longest declared prefix of its path; a folder no prefix covers is an
error too, so a new folder is given its place on purpose.

    scripts/check-includes.py [--draw] [SOURCE_ROOT]

--draw prints the floors and the arrows between folders instead of checking.
"""

import os
import re
import sys
from collections import Counter
from fnmatch import fnmatch

# Lowest first. Folders on one floor may include each other.
FLOORS = [
    ["platform"],
    ["ui"],
    ["core"],
    ["community"],
    ["accounts"],
    ["generation"],
    ["screens/preview"],
    # A mode's form and its pickers call each other (a tag chip or a prompt
    # history entry fills the form it belongs to).
    ["screens/generate/form", "screens/generate/pickers"],
    ["screens/generate/creating"],
    ["screens/generate/maskeditor"],
    ["screens/generate/guided"],
    ["screens/generate"],
    ["screens/gallery"],
    ["community/discover"],
    ["app", "."],
]

# The hub: AppManager holds the fields the generation module writes, and the
# module reads them back through it.
ALLOWED_UPWARD = [
    ("core/AppManager*", "generation"),
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def floor_of(folder):
    """The longest declared prefix of `folder` and its floor, or (None, None)."""
    best, best_floor = None, None
    for index, prefixes in enumerate(FLOORS):
        for prefix in prefixes:
            covers = folder == prefix or (prefix != "." and folder.startswith(prefix + "/"))
            if covers and (best is None or len(prefix) > len(best)):
                best, best_floor = prefix, index
    return best, best_floor


def includes(root):
    for directory, folders, files in os.walk(root):
        folders.sort()
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(directory, name)
            source = os.path.relpath(path, root)
            with open(path, encoding="utf-8") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    if "/" not in target:
                        target = os.path.join(os.path.dirname(source), target)
                    yield source, number, os.path.normpath(target)


def allowed(source, target_folder):
    return any(fnmatch(source, pattern) and (target_folder == folder or
                                             target_folder.startswith(folder + "/"))
               for pattern, folder in ALLOWED_UPWARD)


def main(argv):
    draw = "--draw" in argv
    args = [a for a in argv if not a.startswith("--")]
    root = args[0] if args else os.path.join(os.path.dirname(__file__), "..", "app", "src")
    shown_root = os.path.relpath(root)
    problems, unplaced = [], set()
    arrows = Counter()
    for source, number, target in includes(root):
        source_folder = os.path.dirname(source) or "."
        target_folder = os.path.dirname(target) or "."
        if source_folder == target_folder:
            continue
        source_prefix, source_floor = floor_of(source_folder)
        target_prefix, target_floor = floor_of(target_folder)
        for folder, floor in ((source_folder, source_floor), (target_folder, target_floor)):
            if floor is None:
                unplaced.add(f"{folder}: no floor is declared for this folder")
        if source_floor is None or target_floor is None or source_prefix == target_prefix:
            continue
        arrows[(source_prefix, target_prefix)] += 1
        if target_floor > source_floor and not allowed(source, target_folder):
            problems.append(f"{os.path.join(shown_root, source)}:{number}: includes {target}, on a higher floor "
                            f"({source_prefix} is floor {source_floor}, "
                            f"{target_prefix} floor {target_floor})")
    if draw:
        for index, prefixes in reversed(list(enumerate(FLOORS))):
            print(f"{index:2} {', '.join(prefixes)}")
        print()
        for (source, target), count in sorted(arrows.items()):
            up = floor_of(target)[1] > floor_of(source)[1]
            print(f"{source} -> {target} ({count}){'  UP' if up else ''}")
        return 0
    for problem in problems + sorted(unplaced):
        print(problem)
    return 1 if problems or unplaced else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
