#!/usr/bin/env python3
"""Puts a measured table in place in a page, between the lines
    <!-- NAME: begin -->
    <!-- NAME: end -->
replacing what stood there and nothing else, so that the page's tables are remade by the
scripts that measure them rather than edited by hand. Imported by scripts/pick-table and
scripts/road-table; scripts/seconds-that-fit runs it.

usage: scripts/doctable.py NAME PAGE   (the table on stdin)"""
import os
import sys
import tempfile

MEASUREMENTS = os.path.join(os.path.dirname(os.path.dirname(os.path.realpath(__file__))), "docs", "measurements.md")


class MarkerError(Exception):
    pass


def region(lines, name):
    """The indices of NAME's begin and end lines; each must stand once, begin first."""
    begin, end = f"<!-- {name}: begin -->", f"<!-- {name}: end -->"
    begins = [i for i, line in enumerate(lines) if line == begin]
    ends = [i for i, line in enumerate(lines) if line == end]
    if len(begins) != 1 or len(ends) != 1 or ends[0] < begins[0]:
        raise MarkerError(f"needs one line '{begin}' and after it one line '{end}' "
                          f"(found {len(begins)} and {len(ends)}{', in the wrong order' if begins and ends else ''})")
    return begins[0], ends[0]


def between(text, name):
    """The lines that stand between NAME's markers."""
    lines = text.split("\n")
    begin, end = region(lines, name)
    return lines[begin + 1:end]


def replace(text, name, table):
    """The text with the table between NAME's markers instead of what stood there."""
    lines = text.split("\n")
    begin, end = region(lines, name)
    return "\n".join(lines[:begin + 1] + table.rstrip("\n").split("\n") + lines[end:])


def write(page, name, table):
    """Replaces the table in the page; a page without its markers is left as it was, and
    so is any page given no table."""
    if not table.strip():
        raise MarkerError(f"{page}: no table to write for {name}")
    with open(page, encoding="utf-8") as text:
        old = text.read()
    try:
        new = replace(old, name, table)
    except MarkerError as error:
        raise MarkerError(f"{page}: {error}") from None
    # Written beside and renamed over, so that a failure leaves the page whole.
    handle, temporary = tempfile.mkstemp(dir=os.path.dirname(os.path.abspath(page)), prefix=".doctable-")
    with os.fdopen(handle, "w", encoding="utf-8") as out:
        out.write(new)
    os.chmod(temporary, os.stat(page).st_mode & 0o777)
    os.replace(temporary, page)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: scripts/doctable.py NAME PAGE   (the table on stdin)")
    try:
        write(sys.argv[2], sys.argv[1], sys.stdin.read())
    except MarkerError as error:
        sys.exit(f"doctable: {error}")


if __name__ == "__main__":
    main()
