"""The committed seeds of the fuzz targets are exactly what
fuzz/make_seeds.py writes: no seed missing, none left over, every one byte
for byte. A layout changed in the generator without running it again (or a
seed edited by hand) fails here.

Usage: seeds_test.py FUZZ_DIR
"""

import filecmp
import os
import subprocess
import sys
import tempfile
import unittest

FUZZ = None


def seed_names(corpus):
    return sorted(os.path.join(target, name) for target in os.listdir(corpus)
                  for name in os.listdir(os.path.join(corpus, target)))


class Seeds(unittest.TestCase):
    def test_committed_seeds_are_what_the_generator_writes(self):
        committed = os.path.join(FUZZ, "corpus")
        with tempfile.TemporaryDirectory(prefix="tessaly-seeds-") as made:
            subprocess.run([sys.executable, os.path.join(FUZZ, "make_seeds.py"), made], check=True)
            names = seed_names(made)
            self.assertEqual(seed_names(committed), names,
                             "run fuzz/make_seeds.py: the seeds' names differ")
            differing = [name for name in names if not filecmp.cmp(
                os.path.join(committed, name), os.path.join(made, name), shallow=False)]
            self.assertEqual(differing, [], "run fuzz/make_seeds.py: these seeds differ")


if __name__ == "__main__":
    FUZZ = sys.argv.pop(1)
    unittest.main()
