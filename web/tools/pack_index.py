#!/usr/bin/env python3
"""Prints the index of the files the page's module may open: every file under the given folders
of --root, with its size, as the module's file system lays them out under --mount."""
import argparse
import json
import os
import sys


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mount", required=True, help="the folder the module sees them under")
    ap.add_argument("--root", required=True, help="the folder holding them on disk")
    ap.add_argument("folders", nargs="+")
    a = ap.parse_args()
    files = []
    for folder in a.folders:
        top = os.path.join(a.root, folder)
        for dirpath, dirnames, filenames in os.walk(top, followlinks=True):
            dirnames.sort()
            for name in sorted(filenames):
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, a.root).replace(os.sep, "/")
                files.append([rel, os.path.getsize(full)])
    json.dump({"mount": a.mount, "files": files}, sys.stdout, separators=(",", ":"))
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
