#!/usr/bin/python3
"""Where a running process's resident memory is, grouped by mapping, from /proc/PID/smaps.

    bench/startup/memory_by_mapping.py PID [--top N]

Groups: the heap ([heap] and anonymous mappings: malloc arenas, thread stacks, Qt's pixmaps and
backing stores), each shared library (code and data, file-backed), the program itself, fonts and
other files. Prints resident (Rss) and proportional (Pss) MiB per group, largest first.
"""
import argparse
import collections
import os
import sys


def group_of(name):
    if not name or name in ("[heap]",) or name.startswith("[anon") or name == "[stack]":
        return "heap and anonymous"
    if name.startswith("["):
        return name
    base = os.path.basename(name)
    if ".so" in base:
        return base.split(".so")[0] + ".so"
    if base.endswith((".ttf", ".otf", ".pcf", ".pcf.gz")) or "/fonts/" in name:
        return "fonts"
    if "/fontconfig/" in name:
        return "fontconfig cache"
    return name


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pid", type=int)
    parser.add_argument("--top", type=int, default=20)
    args = parser.parse_args()
    rss = collections.Counter()
    pss = collections.Counter()
    name = ""
    with open(f"/proc/{args.pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if "-" in fields[0] and len(fields) >= 5 and ":" not in fields[0]:
                name = fields[5] if len(fields) > 5 else ""
                if len(fields) > 6:
                    name = " ".join(fields[5:])
            elif fields[0] == "Rss:":
                rss[group_of(name)] += int(fields[1])
            elif fields[0] == "Pss:":
                pss[group_of(name)] += int(fields[1])
    total = sum(rss.values())
    print(f"{'mapping':48} {'Rss MiB':>8} {'Pss MiB':>8}")
    for group, kib in rss.most_common(args.top):
        print(f"{group[:48]:48} {kib / 1024:8.2f} {pss[group] / 1024:8.2f}")
    rest = total - sum(k for _, k in rss.most_common(args.top))
    print(f"{'(the rest)':48} {rest / 1024:8.2f}")
    print(f"{'total':48} {total / 1024:8.2f} {sum(pss.values()) / 1024:8.2f}")


if __name__ == "__main__":
    sys.exit(main())
