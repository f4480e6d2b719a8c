#!/usr/bin/env python3
"""The measured tables of docs/measurements.md: scripts/doctable.py replaces what stands
between a table's markers and nothing else, the page holds each table between its markers
with the rows its script makes, and each script's --write puts what it printed there."""
import importlib.machinery
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
SCRIPTS = os.path.join(ROOT, "scripts")
sys.path.insert(0, SCRIPTS)
import doctable  # noqa: E402
import recordings  # noqa: E402


def script(name):
    """A script of scripts/ without the .py, as a module."""
    loader = importlib.machinery.SourceFileLoader(name.replace("-", "_"), os.path.join(SCRIPTS, name))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


PAGE = """# Figures

Before.

<!-- speed: begin -->
| a | b |
|---|---|
| 1 | 2 |
<!-- speed: end -->

Between. `<!-- speed: begin -->` in a sentence is no marker.

<!-- size: begin -->
| old |
<!-- size: end -->
After.
"""


class Replace(unittest.TestCase):
    def test_only_the_lines_between_the_markers_change(self):
        table = "| a | b |\n|---|---|\n| 3 | 4 |\n| 5 | 6 |"
        cases = [
            # name, table as given, what must stand between the markers
            ("speed", table, table.split("\n")),
            ("speed", table + "\n", table.split("\n")),  # a script's output ends in a newline
            ("size", "| new |\n\nA sentence under it.", ["| new |", "", "A sentence under it."]),
        ]
        for name, given, expected in cases:
            with self.subTest(name=name, given=given):
                page = doctable.replace(PAGE, name, given)
                self.assertEqual(doctable.between(page, name), expected)
                # Everything else is the page as it was: put the old lines back and compare.
                self.assertEqual(doctable.replace(page, name, "\n".join(doctable.between(PAGE, name))), PAGE)
                self.assertEqual(doctable.replace(page, name, given), page)

    def test_a_page_without_its_markers_is_refused_and_left_whole(self):
        cases = [
            ("no markers", "# Figures\n\n| a |\n"),
            ("begin only", "<!-- speed: begin -->\n| a |\n"),
            ("end only", "| a |\n<!-- speed: end -->\n"),
            ("twice", "<!-- speed: begin -->\n<!-- speed: end -->\n<!-- speed: begin -->\n<!-- speed: end -->\n"),
            ("end first", "<!-- speed: end -->\n| a |\n<!-- speed: begin -->\n"),
            ("another table's markers", "<!-- size: begin -->\n| a |\n<!-- size: end -->\n"),
        ]
        with tempfile.TemporaryDirectory() as work:
            for case, text in cases:
                with self.subTest(case=case):
                    page = os.path.join(work, "page.md")
                    with open(page, "w") as out:
                        out.write(text)
                    with self.assertRaises(doctable.MarkerError):
                        doctable.write(page, "speed", "| b |\n")
                    with open(page) as back:
                        self.assertEqual(back.read(), text)
                    self.assertEqual(os.listdir(work), ["page.md"])

    def test_no_table_is_no_reason_to_empty_the_page(self):
        with tempfile.TemporaryDirectory() as work:
            page = os.path.join(work, "page.md")
            with open(page, "w") as out:
                out.write(PAGE)
            with self.assertRaises(doctable.MarkerError):
                doctable.write(page, "speed", "\n")
            with open(page) as back:
                self.assertEqual(back.read(), PAGE)


class ThePage(unittest.TestCase):
    """The tables in docs/measurements.md stand between their markers, as their scripts
    would write them: the same header and the same recordings in the same order."""

    def setUp(self):
        with open(doctable.MEASUREMENTS, encoding="utf-8") as page:
            self.page = page.read()

    def first_column(self, lines):
        return [line.split(" | ")[0].lstrip("| ") for line in lines[2:]]

    def test_pick_table(self):
        lines = doctable.between(self.page, "pick-table")
        self.assertEqual(lines[:2], script("pick-table").HEADER)
        self.assertEqual(self.first_column(lines), recordings.labels())

    def test_road_table(self):
        road = script("road-table")
        lines = doctable.between(self.page, "road-table")
        self.assertEqual(lines[:2], road.HEADER)
        self.assertEqual(self.first_column(lines), road.labels())

    def test_seconds_that_fit(self):
        lines = doctable.between(self.page, "seconds-that-fit")
        self.assertEqual(lines[:2], ["| unit | speech, 3 ch | 4 ch | 5 ch | tune, 3 ch | 4 ch | 5 ch |",
                                     "|---|---|---|---|---|---|---|"])
        self.assertEqual(self.first_column(lines[:6]), ["1/15 s", "1/20 s", "1/30 s", "1/60 s"])
        self.assertEqual(lines[6], "")
        self.assertTrue(lines[7].startswith("Seconds of sound whose program fits in 22607 bytes;"))
        self.assertEqual(len(lines), 8)


# Stands in for build/varnolt: fidelity's four lines, a preview, an analysis of 67 s, and
# programs that always fit, so that the scripts run in seconds.
FAKE_VARNOLT = r"""#!/usr/bin/env bash
case "$1" in
  fidelity)
    recording="${@: -1}"
    echo "$recording: 3 channels: 9.50 dB, STOI 0.50"
    echo "$recording: 4 channels: 9.25 dB, STOI 0.55"
    echo "$recording: 5 channels: 9.00 dB, STOI 0.60"
    echo "$recording: 8 channels, the analysis itself: 8.00 dB, STOI 0.75" ;;
  preview|analyse)
    while [[ $# -gt 0 ]]; do [[ "$1" == -o ]] && : >"$2"; shift; done
    echo "in.wav → whole.dat: 4020 frames of 1/60 s (67.0 s)" ;;
  convert) ;;
  *) exit 2 ;;
esac
"""


@unittest.skipUnless(shutil.which("espeak-ng"), "the scripts make their recordings with espeak-ng")
class ScriptsWrite(unittest.TestCase):
    """Each script's --write, in a copy of the scripts and the page."""

    def run_in_copy(self, name):
        with tempfile.TemporaryDirectory() as work:
            shutil.copytree(SCRIPTS, os.path.join(work, "scripts"))
            os.makedirs(os.path.join(work, "docs"))
            page = os.path.join(work, "docs", "measurements.md")
            shutil.copy(doctable.MEASUREMENTS, page)
            os.makedirs(os.path.join(work, "fake"))
            varnolt = os.path.join(work, "fake", "varnolt")
            with open(varnolt, "w") as out:
                out.write(FAKE_VARNOLT)
            os.chmod(varnolt, 0o755)
            run = subprocess.run([os.path.join(work, "scripts", name), "--write", "fake"], capture_output=True,
                                 text=True, cwd=work)
            self.assertEqual(run.returncode, 0, run.stderr)
            with open(page, encoding="utf-8") as back:
                written = back.read()
        with open(doctable.MEASUREMENTS, encoding="utf-8") as original:
            before = original.read()
        printed = run.stdout.rstrip("\n")
        self.assertEqual("\n".join(doctable.between(written, name)), printed)
        self.assertEqual(doctable.replace(written, name, "\n".join(doctable.between(before, name))), before)
        return printed.split("\n")

    def test_seconds_that_fit(self):
        printed = self.run_in_copy("seconds-that-fit")
        self.assertEqual(printed[2], "| 1/15 s | >= 67 | >= 67 | >= 67 | >= 67 | >= 67 | >= 67 |")

    def test_pick_table(self):
        printed = self.run_in_copy("pick-table")
        self.assertEqual(printed[3], "| speech: fox (en, 175 wpm) | tuned | 9.50 → 9.50 (+0.00) | "
                                     "9.25 → 9.25 (+0.00) | 9.00 → 9.00 (+0.00) |")


if __name__ == "__main__":
    unittest.main()
