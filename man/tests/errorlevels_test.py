"""The ERRORLEVELs the door ends with are the ones the README's table and
tessaly(1)'s EXIT STATUS explain: each one in both, and nothing else.

Usage: errorlevels_test.py DOOR_EXIT_H README TESSALY_PAGE
"""

import re
import sys
import unittest

FILES = {}


def text(name):
    with open(FILES[name], encoding="utf-8") as file:
        return file.read()


def section(whole, start, end):
    """The text from the line `start` to the next line that begins with `end`."""
    begin = whole.index(start + "\n")
    stop = whole.find("\n" + end, begin + len(start))
    return whole[begin:stop if stop >= 0 else len(whole)]


def in_the_code():
    namespace = section(text("header"), "namespace errorLevel {", "}")
    return [int(level) for level in re.findall(r"constexpr int k\w+ = (\d+);", namespace)]


def in_the_readme():
    table = section(text("readme"), "### ERRORLEVELs", "#")
    return [int(level) for level in re.findall(r"^\| (\d+) \| \S", table, re.MULTILINE)]


def in_the_page():
    exit_status = section(text("page"), ".SH EXIT STATUS", ".SH ")
    return [int(level) for level in re.findall(r"^\.TP(?: \d+)?\n\.B (\d+)$", exit_status,
                                                re.MULTILINE)]


class ErrorLevels(unittest.TestCase):
    def test_the_code_names_the_levels(self):
        self.assertGreater(len(in_the_code()), 10)

    def test_the_readme_explains_each_level_once(self):
        self.assertEqual(in_the_readme(), sorted(set(in_the_code())))

    def test_the_manual_page_explains_each_level_once(self):
        self.assertEqual(in_the_page(), sorted(set(in_the_code())))


if __name__ == "__main__":
    FILES.update(zip(["header", "readme", "page"], sys.argv[1:4]))
    unittest.main(argv=sys.argv[:1], verbosity=2)
