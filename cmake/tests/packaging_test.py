"""What a node gets: `cmake --install` into a prefix (and stripped), the
Debian package `cpack -G DEB` makes and what lintian says of it, and a
build with the tests left out that needs no GoogleTest.

Usage: packaging_test.py BUILD_DIR SOURCE_DIR [TEST_CLASS]
"""

import glob
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = SOURCE = None
PROGRAMS = ["tessaly", "dirscrub", "tscheck"]
PAGES = ["man/man1/tessaly.1.gz", "man/man1/dirscrub.1.gz", "man/man1/tscheck.1.gz",
         "man/man5/ts.cfg.5.gz"]
DOCS = ["doc/tessaly/README.md", "doc/tessaly/setups.md", "doc/tessaly/copyright",
        "doc/tessaly/changelog.gz", "doc/tessaly/examples/ts.cfg",
        "doc/tessaly/examples/valid.txt", "doc/tessaly/examples/ser2net.yaml",
        "doc/tessaly/examples/99-tessaly-modem.rules", "doc/tessaly/examples/tessaly.logrotate",
        "doc/tessaly/examples/make_exitinfo.py", "doc/tessaly/examples/test_modem.py",
        "doc/tessaly/examples/tessaly-node1"]
SCRIPTS = DOCS[-3:]


def run(*command, cwd=None):
    return subprocess.run(command, cwd=cwd, capture_output=True, text=True, check=True,
                          timeout=1200).stdout


def has_symbols(binary):
    return ".symtab" in run("readelf", "-S", "--wide", binary)


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tessaly-packaging-")
        self.addCleanup(shutil.rmtree, self.dir)


class Install(Scratch):
    def install(self, *options):
        prefix = os.path.join(self.dir, "prefix")
        run("cmake", "--install", BUILD, "--prefix", prefix, *options)
        return prefix

    def test_the_programs_the_pages_and_the_example_set_up(self):
        prefix = self.install()
        for program in PROGRAMS:
            path = os.path.join(prefix, "bin", program)
            self.assertTrue(os.access(path, os.X_OK), path)
            self.assertEqual(run(path, "--version"), program + " (Tessaly) 1.25R\n")
        for name in PAGES + DOCS:
            self.assertTrue(os.path.isfile(os.path.join(prefix, "share", name)), name)
        for name in SCRIPTS:
            self.assertTrue(os.access(os.path.join(prefix, "share", name), os.X_OK), name)
        # man finds the pages where they were put.
        manpath = os.path.join(prefix, "share", "man")
        self.assertEqual(run("man", "--manpath", manpath, "-w", "5", "ts.cfg").strip(),
                         os.path.join(manpath, "man5", "ts.cfg.5.gz"))

    # Compressed as gzip -9n does (no name, no time, best compression), with
    # the release's date and version and this prefix's documentation.
    def test_the_pages_are_filled_in_and_compressed(self):
        prefix = self.install()
        for name in PAGES:
            with self.subTest(name):
                with open(os.path.join(prefix, "share", name), "rb") as page:
                    packed = page.read()
                flags, mtime, extra = packed[3], packed[4:8], packed[8]
                self.assertEqual((flags & 0x08, mtime, extra), (0, b"\0\0\0\0", 2))
                text = gzip.decompress(packed).decode()
                self.assertNotIn("@TESSALY", text)
                self.assertRegex(text, r'\n\.TH \S+ [15] "\d{4}-\d\d-\d\d" "Tessaly 1\.25R" ')
        for name in ("man/man1/tessaly.1.gz", "man/man5/ts.cfg.5.gz"):
            with gzip.open(os.path.join(prefix, "share", name), "rt") as page:
                self.assertIn(os.path.join(prefix, "share", "doc", "tessaly") + "/", page.read())

    def test_strip_leaves_no_symbols(self):
        self.assertTrue(has_symbols(os.path.join(BUILD, "door", "tessaly")))
        prefix = self.install("--strip")
        for program in PROGRAMS:
            self.assertFalse(has_symbols(os.path.join(prefix, "bin", program)), program)


class DebianPackage(Scratch):
    def test_installs_under_usr_with_its_run_time_dependencies(self):
        run("cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
            "-B", self.dir)
        packages = glob.glob(os.path.join(self.dir, "*.deb"))
        self.assertEqual(len(packages), 1, packages)
        deb = packages[0]
        files = {line.split()[-1] for line in run("dpkg-deb", "-c", deb).splitlines()}
        for program in PROGRAMS:
            self.assertIn("./usr/bin/" + program, files)
        for name in PAGES + DOCS:
            self.assertIn("./usr/share/" + name, files)
        self.assertEqual([f for f in files if not f.startswith("./usr/")], [])

        info = run("dpkg-deb", "-I", deb)
        self.assertIn(" Package: tessaly\n", info)
        self.assertIn(" Version: 1.25R\n", info)
        depends = run("dpkg-deb", "-f", deb, "Depends")
        for library in ("libncursesw6", "libtelnet2", "libphonenumber8", "libc6", "libstdc++6"):
            self.assertIn(library, depends)

        self.assertNotIn("localhost", run("dpkg-deb", "-f", deb, "Maintainer"))

        unpacked = os.path.join(self.dir, "unpacked")
        run("dpkg-deb", "-x", deb, unpacked)
        self.assertFalse(has_symbols(os.path.join(unpacked, "usr", "bin", "tessaly")))
        # The pages name the documentation where the package puts it.
        with gzip.open(os.path.join(unpacked, "usr/share/man/man1/tessaly.1.gz"), "rt") as page:
            self.assertIn("/usr/share/doc/tessaly/setups.md", page.read())


class Lintian(Scratch):
    # Every error and warning fails; lintian's pedantic and informational
    # tags are shown with them.
    def test_the_package_is_clean_at_error_and_warning_level(self):
        run("cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
            "-B", self.dir)
        deb, = glob.glob(os.path.join(self.dir, "*.deb"))
        result = subprocess.run(["lintian", "--pedantic", "--info", "--tag-display-limit", "0",
                                 deb], capture_output=True, text=True, timeout=600)
        tags = result.stdout.splitlines()
        print("\n".join(tags))
        self.assertEqual([tag for tag in tags if tag.startswith(("E:", "W:"))], [])


class BuildWithoutTests(Scratch):
    def test_configures_and_builds_without_googletest(self):
        tree = os.path.join(self.dir, "build")
        # A find_package(GTest REQUIRED) would fail the configuration here.
        run("cmake", "-S", SOURCE, "-B", tree, "-DBUILD_TESTING=OFF",
            "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DCMAKE_BUILD_TYPE=None")
        run("cmake", "--build", tree, "-j2")
        for path in ("door/tessaly", "dirscrub/dirscrub", "tscheck/tscheck"):
            self.assertTrue(os.access(os.path.join(tree, path), os.X_OK), path)
        targets = run("cmake", "--build", tree, "--target", "help")
        self.assertNotIn("tessaly_sim", targets)
        self.assertNotIn("_test", targets)
        self.assertIn("Total Tests: 0", run("ctest", "--test-dir", tree, "-N"))
        with open(os.path.join(tree, "CMakeCache.txt")) as cache:
            self.assertNotIn("GTest_DIR:", cache.read())


if __name__ == "__main__":
    BUILD, SOURCE = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
