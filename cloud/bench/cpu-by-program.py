#!/usr/bin/env python3
"""CPU time of a process tree, summed by program name, for the balanced
benchmark: `cpu-by-program.py snapshot ROOT_PID... > FILE` writes the CPU
seconds of each program under the given roots; `cpu-by-program.py report
BEFORE AFTER REQUESTS` prints each program's CPU per request between the two
snapshots and the cores it kept busy."""
import json
import os
import sys
import time

TICKS = os.sysconf("SC_CLK_TCK")


def processes():
    found = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as stat:
                text = stat.read()
        except OSError:
            continue
        # The program's name is in parentheses and may hold spaces.
        comm = text[text.index("(") + 1 : text.rindex(")")]
        fields = text[text.rindex(")") + 2 :].split()
        found[int(name)] = (comm, int(fields[1]), int(fields[11]) + int(fields[12]))
    return found


def snapshot(roots):
    table = processes()
    children = {}
    for pid, (_, parent, _) in table.items():
        children.setdefault(parent, []).append(pid)
    seconds = {}
    stack = [root for root in roots if root in table]
    while stack:
        pid = stack.pop()
        comm, _, ticks = table[pid]
        seconds[comm] = seconds.get(comm, 0) + ticks / TICKS
        stack.extend(children.get(pid, []))
    return {"time": time.monotonic(), "seconds": seconds}


def report(before, after, requests):
    wall = after["time"] - before["time"]
    print(f"CPU per request over {wall:.1f} s, {requests} requests:")
    for comm in sorted(after["seconds"]):
        used = after["seconds"][comm] - before["seconds"].get(comm, 0)
        if used > 0.05:
            print(f"  {comm:<16} {1e6 * used / requests:7.1f} us   {used / wall:5.2f} cores")


if __name__ == "__main__":
    if sys.argv[1] == "snapshot":
        json.dump(snapshot([int(pid) for pid in sys.argv[2:]]), sys.stdout)
    else:
        with open(sys.argv[2]) as b, open(sys.argv[3]) as a:
            report(json.load(b), json.load(a), int(sys.argv[4]))
