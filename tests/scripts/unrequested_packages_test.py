#!/usr/bin/env python3
"""Which files of a trace scripts/unrequested_packages.py charges to the
command: its own processes' files, never those of apt, dpkg or what they
start, however strace interleaves the processes and reuses their ids."""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
# The checker is read from the source tree, which its byte code stays out of.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
import unrequested_packages as checker  # noqa: E402  (found through the path above)

# "make coverage" as strace -f -z -q shows it: the command's shell (100)
# starts apt-get (101), whose download method (104) and dpkg (102) print
# lines before the calls that made them have returned, and dpkg runs
# man-db's trigger (103), which even ends before, and update-alternatives
# (106). 103 is
# used again by a compiler of the command's own, and 105 shows its start and
# end (vfork) before its parent's call returns.
TRACE = """\
100   execve("/usr/bin/sh", ["sh", "-c", "make coverage"], 0x7ffe /* 20 vars */) = 0
100   openat(AT_FDCWD, "/usr/lib/x86_64-linux-gnu/libc.so.6", O_RDONLY|O_CLOEXEC) = 3
100   clone(child_stack=NULL, flags=CLONE_CHILD_CLEARTID|CLONE_CHILD_SETTID|SIGCHLD, child_tidptr=0x7f) = 101
101   execve("/usr/bin/apt-get", ["apt-get", "install", "-y", "gcovr"], 0x55 /* 20 vars */) = 0
101   openat(AT_FDCWD, "/etc/apt/sources.list.d/debian.sources", O_RDONLY) = 4
101   clone(child_stack=NULL, flags=CLONE_CHILD_CLEARTID|CLONE_CHILD_SETTID|SIGCHLD <unfinished ...>
104   execve("/usr/lib/apt/methods/http", ["/usr/lib/apt/methods/http"], 0x55 /* 20 vars */) = 0
104   openat(AT_FDCWD, "/etc/ssl/certs/ca-certificates.crt", O_RDONLY) = 3
101   <... clone resumed>, child_tidptr=0x7f) = 104
104   openat(AT_FDCWD, "/usr/lib/x86_64-linux-gnu/libgnutls.so.30", O_RDONLY) = 4
104   +++ exited with 0 +++
101   vfork( <unfinished ...>
102   execve("/usr/bin/dpkg", ["/usr/bin/dpkg", "--configure", "gcovr"], 0x55 /* 20 vars */) = 0
101   <... vfork resumed>)              = 102
102   clone(child_stack=NULL, flags=CLONE_CHILD_CLEARTID|CLONE_CHILD_SETTID|SIGCHLD <unfinished ...>
103   execve("/usr/bin/mandb", ["mandb"], 0x55 /* 20 vars */) = 0
103   openat(AT_FDCWD, "/usr/share/man/man1/bc.1.gz", O_RDONLY) = 3
103   +++ exited with 0 +++
102   <... clone resumed>, child_tidptr=0x7f) = 103
102   openat(AT_FDCWD, "/var/lib/dpkg/info/gcovr.list", O_RDONLY) = 5
102   vfork()                           = 106
106   execve("/usr/bin/update-alternatives", ["update-alternatives"], 0x55 /* 20 vars */) = 0
106   openat(AT_FDCWD, "/var/lib/dpkg/alternatives/c++", O_RDONLY) = 3
106   +++ exited with 0 +++
102   +++ exited with 0 +++
101   +++ exited with 0 +++
100   clone3({flags=CLONE_VM|CLONE_VFORK, exit_signal=SIGCHLD, stack=0x7f, stack_size=0x9000}, 88) = 103
103   execve("/usr/bin/gcc", ["gcc", "-c", "a.c"], 0x55 /* 20 vars */) = 0
103   openat(AT_FDCWD, "/usr/lib/gcc/x86_64-linux-gnu/12/cc1", O_RDONLY) = 3
103   +++ killed by SIGKILL +++
100   vfork( <unfinished ...>
105   execve("/usr/bin/gcovr", ["gcovr", "--root", "."], 0x55 /* 20 vars */) = 0
105   open("/usr/lib/python3/dist-packages/gcovr/__init__.py", O_RDONLY) = 3
105   openat(AT_FDCWD, "relative/path", O_RDONLY) = 3
105   +++ exited with 0 +++
100   <... vfork resumed>)              = 105
100   +++ exited with 0 +++
"""


class UsedFilesTest(unittest.TestCase):
    def used(self, text):
        with tempfile.NamedTemporaryFile("w", suffix=".strace", delete=False) as trace:
            trace.write(text)
        try:
            return checker.used_files(trace.name)
        finally:
            os.unlink(trace.name)

    def test_the_command_is_charged_its_own_files_and_none_of_the_installers(self):
        self.assertEqual(self.used(TRACE), {
            "/usr/bin/sh",
            "/usr/lib/x86_64-linux-gnu/libc.so.6",
            "/usr/bin/gcc",
            "/usr/lib/gcc/x86_64-linux-gnu/12/cc1",
            "/usr/bin/gcovr",
            "/usr/lib/python3/dist-packages/gcovr/__init__.py",
        })

    def test_each_installer_leaves_out_itself_and_what_it_starts(self):
        for installer in sorted(checker.INSTALLERS):
            with self.subTest(installer=installer):
                trace = TRACE.replace("/usr/bin/apt-get", "/usr/bin/" + installer)
                used = self.used(trace)
                self.assertNotIn("/usr/share/man/man1/bc.1.gz", used)
                self.assertNotIn("/var/lib/dpkg/info/gcovr.list", used)
                self.assertNotIn("/var/lib/dpkg/alternatives/c++", used)
                self.assertNotIn("/etc/ssl/certs/ca-certificates.crt", used)
                self.assertNotIn("/usr/lib/x86_64-linux-gnu/libgnutls.so.30", used)
                self.assertIn("/usr/lib/gcc/x86_64-linux-gnu/12/cc1", used)

    def test_a_program_that_only_looks_like_an_installer_is_the_commands(self):
        used = self.used(TRACE.replace("/usr/bin/apt-get", "/usr/bin/apt-getter")
                         .replace("/usr/bin/dpkg", "/usr/bin/dpkg-query"))
        self.assertIn("/usr/share/man/man1/bc.1.gz", used)
        self.assertIn("/etc/apt/sources.list.d/debian.sources", used)


if __name__ == "__main__":
    sys.exit(unittest.main())
