"""The manual pages render with man and groff without a single warning,
and no rendered line is wider than the 80 columns asked for.

Usage: render_test.py PAGE...
"""

import os
import subprocess
import sys
import unittest

PAGES = []


class Rendering(unittest.TestCase):
    def test_pages_render_without_warnings(self):
        environment = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
        for page in PAGES:
            with self.subTest(os.path.basename(page)):
                man = subprocess.run(["man", "--warnings", "-l", page], env=environment,
                                     capture_output=True, text=True, timeout=60)
                self.assertEqual((man.returncode, man.stderr), (0, ""))
                self.assertIn("NAME", man.stdout)
                wide = [line for line in man.stdout.splitlines() if len(line) > 80]
                self.assertEqual(wide, [])
                groff = subprocess.run(["groff", "-ww", "-z", "-man", "-Tutf8", page],
                                       env=environment, capture_output=True, text=True,
                                       timeout=60)
                self.assertEqual((groff.returncode, groff.stderr), (0, ""))


if __name__ == "__main__":
    PAGES = sys.argv[1:]
    unittest.main(argv=sys.argv[:1], verbosity=2)
