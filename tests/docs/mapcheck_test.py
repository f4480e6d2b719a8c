#!/usr/bin/env python3
"""scripts/map-check's reading of the map and of CMake's graph, and what it says of a
mismatch, on small made-up tables and graphs (DocsMapMatchesTheBuild runs it on the real
ones)."""
import importlib.machinery
import importlib.util
import os
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
loader = importlib.machinery.SourceFileLoader("map_check", os.path.join(ROOT, "scripts", "map-check"))
mapcheck = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
loader.exec_module(mapcheck)

MAP = """# Map

| folder | library | what changes it | depends on |
|---|---|---|---|
| `low/` | `lib_low` (headers only) | the ground | nothing |
| `mid/` | `lib_mid` | the middle, with a \\| in its text | `lib_low` |
| `top/` | `lib_top` | the top | `lib_mid`, `lib_cat` (Windows) |
| `po/` | `lib_cat` | the catalogue | nothing |
| `win/` | `gui` (Windows only: `gui.exe`) | the dialog | `lib_top`, `lib_cat` |

Below the table.
"""


def dot(nodes, edges):
    """A graph as cmake --graphviz writes it: nodes as (name, shape), edges as (from, to)."""
    index = {name: f"node{i}" for i, (name, _) in enumerate(nodes)}
    lines = ['digraph "p" {'] + [f'    "{index[name]}" [ label = "{name}", shape = {shape} ];' for name, shape in nodes]
    lines += [f'    "{index[a]}" -> "{index[b]}"  // {a} -> {b}' for a, b in edges]
    return "\n".join(lines + ["}"])


LINUX_NODES = [("lib_low", "pentagon"), ("lib_mid", "octagon"), ("lib_top", "octagon"), ("lib_cat", "octagon"),
               ("Qt6::Widgets", "pentagon"), ("/usr/lib/libfftw3.so", "septagon"), ("lib_top_resources_1", "hexagon"),
               ("prog", "egg")]
LINUX_EDGES = [("lib_mid", "lib_low"), ("lib_top", "lib_mid"), ("lib_top", "Qt6::Widgets"),
               ("lib_top", "/usr/lib/libfftw3.so"), ("lib_top", "lib_top_resources_1"), ("prog", "lib_top")]
WINDOWS_NODES = [("lib_low", "pentagon"), ("lib_mid", "octagon"), ("lib_top", "octagon"), ("lib_cat", "octagon"),
                 ("gui", "egg"), ("comdlg32", "septagon")]
WINDOWS_EDGES = [("lib_mid", "lib_low"), ("lib_top", "lib_mid"), ("lib_top", "lib_cat"), ("gui", "lib_top"),
                 ("gui", "lib_cat"), ("gui", "comdlg32")]


class Compare(unittest.TestCase):
    def problems(self, build, nodes, edges, page=MAP):
        own, depends = mapcheck.parse_graph(dot(nodes, edges))
        return mapcheck.compare(mapcheck.parse_map(page), own, depends, build)

    def test_a_true_map_passes_on_both_builds(self):
        # Imported targets, system libraries and Qt's resource objects are not the project's.
        self.assertEqual(self.problems("Linux", LINUX_NODES, LINUX_EDGES), [])
        self.assertEqual(self.problems("Windows", WINDOWS_NODES, WINDOWS_EDGES), [])

    def test_each_mismatch_names_its_row_and_both_sides(self):
        cases = [
            # what is wrong, build, nodes, edges, the one problem expected
            ("a link the table lacks", "Linux", LINUX_NODES, LINUX_EDGES + [("lib_mid", "lib_cat")],
             ":6: `lib_mid` (mid/): the table says `lib_low`; the Linux build links `lib_cat`, `lib_low`"),
            ("a link the build lacks", "Linux", LINUX_NODES, [e for e in LINUX_EDGES if e != ("lib_mid", "lib_low")],
             ":6: `lib_mid` (mid/): the table says `lib_low`; the Linux build links nothing"),
            ("a Windows link missing there", "Windows", WINDOWS_NODES,
             [e for e in WINDOWS_EDGES if e != ("lib_top", "lib_cat")],
             ":7: `lib_top` (top/): the table says `lib_cat`, `lib_mid`; the Windows build links `lib_mid`"),
            ("a Windows link on Linux too", "Linux", LINUX_NODES, LINUX_EDGES + [("lib_top", "lib_cat")],
             ":7: `lib_top` (top/): the table says `lib_mid`; the Linux build links `lib_cat`, `lib_mid`"),
            ("a library without a row", "Linux", LINUX_NODES + [("lib_new", "octagon")], LINUX_EDGES,
             ": the Linux build has the library `lib_new` (linking nothing), which has no row"),
            ("a row of no library", "Linux", [n for n in LINUX_NODES if n[0] != "lib_cat"], LINUX_EDGES,
             ":8: `lib_cat` (po/) is no target of the Linux build"),
            ("the Windows-only row missing there", "Windows", [n for n in WINDOWS_NODES if n[0] != "gui"],
             [e for e in WINDOWS_EDGES if e[0] != "gui"], ":9: `gui` (win/) is no target of the Windows build"),
        ]
        for what, build, nodes, edges, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.problems(build, nodes, edges), [mapcheck.MAP + expected])

    def test_a_table_it_cannot_read_is_an_error_not_a_pass(self):
        cases = [
            MAP.replace("| folder | library |", "| directory | library |"),
            MAP.replace("| `lib_low` |\n", "| lib_low |\n"),
            MAP.replace("| the ground | nothing |", "| the ground | none |"),
            MAP.replace("| the top |", "| the top | extra |"),
        ]
        for page in cases:
            with self.subTest(page=page):
                with self.assertRaises(ValueError):
                    mapcheck.parse_map(page)


if __name__ == "__main__":
    unittest.main()
