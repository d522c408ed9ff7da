#!/usr/bin/env python3
"""Runs qmllint over the app's QML files and fails on any warning it keeps.

Usage: lint-qml.py QMLLINT [qmllint options] FILE.qml...

One kind of warning is dropped, by its exact wording: Qt 6.4's qmllint cannot
see a property whose type is a list of object pointers (`QList<UITag*>`),
which the QML engine reads as an array, and says the type is not found. Later
tools read these lists; the rest of the type checks stay on.
"""

import json
import re
import subprocess
import sys

UNSEEN_OBJECT_LIST = re.compile(
    r'^Type "QList<[\w:]+\*>" of property "\w+" not found\. This is likely due to a missing '
    r"dependency entry or a type not being exposed declaratively\.$"
)


def kept_warnings(report):
    for entry in report["files"]:
        for warning in entry["warnings"]:
            if warning["type"] in ("info", "hint"):
                continue
            if UNSEEN_OBJECT_LIST.match(warning["message"]):
                continue
            yield entry["filename"], warning


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    command = [argv[1], "--json", "-"] + argv[2:]
    run = subprocess.run(command, capture_output=True, text=True)
    try:
        report = json.loads(run.stdout)
    except json.JSONDecodeError:
        print(f"qmllint gave no report (exit {run.returncode}):\n{run.stdout}{run.stderr}", file=sys.stderr)
        return 1
    kept = list(kept_warnings(report))
    for filename, warning in kept:
        print(f'{filename}:{warning["line"]}:{warning["column"]}: {warning["message"]}')
    checked = len(report["files"])
    print(f"qmllint: {checked} files, {len(kept)} warnings")
    return 1 if kept or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
