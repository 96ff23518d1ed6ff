#!/usr/bin/env python3
"""A store on GlusterFS, whose locks reach every client, through two mounts.

A glusterd of the test's own serves a one-brick volume from an address on
the loopback interface of a network namespace the test makes (GlusterFS
refuses a loopback address for a brick; a link-local one inside the
namespace reaches nothing outside it). The daemon and both clients run in
that namespace, the mounts are in the machine's own, as two machines would
mount one share. Through the two mounts: the store lock and the library's
share modes hold, concurrent `new` of one id has one winner, concurrent
writes of one bitmap leave one writer's data whole, a killed client's
locks are freed, and the other mount recovers the store, with the tool and
Python. Every daemon is stopped by its pid, the mounts unmounted, the
volume and the namespace deleted, also when a case fails.

Usage: glusterfs_store_test.py ZEB C_LIBRARY PYTHON_PACKAGE_DIR WORK PRELOAD HOST
(PRELOAD: the sanitizer runtime Python preloads, or ""; HOST: the
directory file manager's host, file_manager_host.cc)
Exits 77 (skipped, saying why) where it cannot run: not root, no
/dev/fuse, no network namespaces, or a glusterd of the machine's own.
"""

import fcntl
import os
import shutil
import struct
import subprocess
import sys

import shared_mounts

ADDRESS = "169.254.77.1"
F_OFD_SETLK = 37  # linux/fcntl.h
HELD = "Could not open file"


def gluster(*args):
    return subprocess.run(["gluster", "--mode=script"] + list(args), capture_output=True,
                          text=True, check=False, timeout=120)


class Volume(shared_mounts.Daemons):
    """glusterd in a namespace of its own, one volume, its mounts."""

    def __init__(self, work):
        super().__init__(work)
        self.namespace = "zebgl%d" % os.getpid()
        self.name = "zeb%d" % os.getpid()
        made = subprocess.run(["ip", "netns", "add", self.namespace], capture_output=True,
                              text=True, check=False)
        if made.returncode != 0:
            shared_mounts.skip("no network namespace can be made here: " + made.stderr.strip())
        self.undo.append(lambda: subprocess.run(["ip", "netns", "del", self.namespace],
                                                check=False))
        inside = ["ip", "netns", "exec", self.namespace]
        subprocess.run(inside + ["ip", "link", "set", "lo", "up"], check=True)
        subprocess.run(inside + ["ip", "addr", "add", ADDRESS + "/32", "dev", "lo"], check=True)
        self.enter = ["nsenter", "--net=/run/netns/" + self.namespace]
        self.start("glusterd", self.enter + [
            "glusterd", "-N", "--log-file=" + os.path.join(work, "glusterd-own.log")],
            lambda: gluster("pool", "list").returncode == 0)
        self.brick = os.path.join(work, "brick")
        os.makedirs(self.brick)
        for step in (["volume", "create", self.name, ADDRESS + ":" + self.brick, "force"],
                     ["volume", "start", self.name]):
            result = gluster(*step)
            if result.returncode != 0:
                raise RuntimeError("gluster %s: %s%s" % (" ".join(step), result.stdout,
                                                         result.stderr))
        self.started = True

    def client(self, name):
        return self.mount(name, lambda point: self.enter + [
            "glusterfs", "-N", "--volfile-server=" + ADDRESS, "--volfile-id=" + self.name,
            "--log-file=" + os.path.join(self.work, "client-" + name + ".log"), point])

    def close(self):
        for point in reversed(self.mounts):
            if os.path.ismount(point):
                subprocess.run(["fusermount", "-u", point], check=False)
        if getattr(self, "started", False):
            # The brick's daemon is glusterd's child: the volume's stop ends it.
            pids = [open(os.path.join(folder, name)).read().strip()
                    for folder in ["/var/run/gluster/vols/" + self.name]
                    if os.path.isdir(folder) for name in os.listdir(folder)]
            gluster("volume", "stop", self.name, "force")
            gluster("volume", "delete", self.name)
            for pid in pids:
                if pid.isdigit() and os.path.exists("/proc/" + pid):
                    os.kill(int(pid), 15)
            # glusterd runs hook scripts for the volume's deletion: they end
            # by themselves; any left after the polls is stopped.
            try:
                shared_mounts.poll("the volume's hooks", lambda: not self.hooks())
            except RuntimeError:
                for pid in self.hooks():
                    os.kill(pid, 15)
        super().close()

    def hooks(self):
        mark = ("--volname=" + self.name).encode()
        found = []
        for entry in os.listdir("/proc"):
            try:
                with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                    if entry.isdigit() and mark in cmdline.read().split(b"\0"):
                        found.append(int(entry))
            except OSError:
                pass
        return found


def ofd_lock(fd, write):
    """A whole-file lock of the open file, as a bitmap stream takes one."""
    kind = fcntl.F_WRLCK if write else fcntl.F_RDLCK
    fcntl.fcntl(fd, F_OFD_SETLK, struct.pack("hhqqi4x", kind, 0, 0, 0, 0))


HOLDER = r"""
import fcntl, os, struct, sys
lock = os.open(os.path.join(sys.argv[1], ".zeb-lock"), os.O_RDWR)
fcntl.flock(lock, fcntl.LOCK_EX)
bitmap = os.open(os.path.join(sys.argv[1], sys.argv[2]), os.O_RDWR)
fcntl.fcntl(bitmap, 37, struct.pack("hhqqi4x", fcntl.F_WRLCK, 0, 0, 0, 0))
print("held", flush=True)
sys.stdin.read()
"""


class Cases:
    def __init__(self, zeb, volume, mounts, python):
        self.tool, self.volume, self.mounts, self.python = zeb, volume, mounts, python
        self.failures = []

    def store(self, mount):
        return os.path.join(self.mounts[mount], "store")

    def expect(self, what, held, detail=""):
        if not held:
            self.failures.append(what + (": " + detail if detail else ""))

    def zeb(self, mount, args, env=None):
        return shared_mounts.run_zeb(self.tool, self.store(mount), args, env)

    def brick_files(self, bitmap_id):
        folder = os.path.join(self.volume.brick, "store")
        return sorted(name for name in os.listdir(folder)
                      if name.startswith("zeb_") and name.split("_")[4] == str(bitmap_id))

    def run(self, work):
        one = "zeb_5_2048_1536_1_0_0_0.gray"
        made = self.zeb("A", ["new", "1", "gray", "2048x1536"])
        self.expect("new through A goes on, without a note", made.returncode == 0
                    and made.stderr == "", made.stderr)
        listed = self.zeb("B", ["ls"])
        self.expect("B lists it, without a note", listed.returncode == 0 and
                    listed.stderr == "" and
                    any(line.split()[:1] == ["1"] for line in listed.stdout.splitlines()),
                    listed.stdout + listed.stderr)
        datas = {}
        for mark in (0x11, 0x22):
            datas[mark] = os.path.join(work, "data-%x.bin" % mark)
            with open(datas[mark], "wb") as out:
                out.write(bytes([mark]) * (2048 * 1536))

        # The store lock, taken through A, keeps B's change out.
        lock = os.open(os.path.join(self.store("A"), ".zeb-lock"), os.O_RDWR)
        fcntl.flock(lock, fcntl.LOCK_EX)
        waited = self.zeb("B", ["write", "1", datas[0x11]], {"ZEB_LOCK_WAIT": "0"})
        self.expect("the store lock through A holds B's write off",
                    waited.returncode == 1 and "gave up waiting" in waited.stderr,
                    waited.stderr)
        os.close(lock)
        first = self.zeb("A", ["write", "1", datas[0x11]])
        self.expect("A writes once the lock is free", first.returncode == 0, first.stderr)

        # A share mode taken through A: a reader keeps B's write off, a
        # writer B's read.
        for write, args in ((False, ["write", "1", datas[0x22]]), (True, ["read", "1"])):
            held = os.open(os.path.join(self.store("A"), one), os.O_RDWR)
            ofd_lock(held, write)
            refused = self.zeb("B", args)
            self.expect("a %s lock through A refuses B's %s" % (
                "write" if write else "read", args[0]),
                refused.returncode != 0 and HELD in refused.stderr and "reason=32" in
                refused.stderr, refused.stderr)
            os.close(held)
        with open(os.path.join(self.volume.brick, "store", one), "rb") as kept:
            self.expect("the refused write left the file as it was",
                        kept.read() == bytes([0x11]) * (2048 * 1536))

        # Concurrent new of one id through both mounts: one winner.
        for bitmap_id in range(10, 15):
            runs = [shared_mounts.run_zeb(self.tool, self.store(mount),
                                          ["new", str(bitmap_id), "gray", "4x1"],
                                          background=True) for mount in ("A", "B")]
            statuses = sorted(run.wait() for run in runs)
            for run in runs:
                run.communicate()
            files = self.brick_files(bitmap_id)
            self.expect("one new of id %d wins" % bitmap_id,
                        statuses == [0, 1] and len(files) == 1, "%r %r" % (statuses, files))

        # Concurrent writes of one bitmap: one writer's data, whole.
        brick_one = os.path.join(self.volume.brick, "store", one)
        for round_ in range(3):
            marks = (0x11, 0x22) if round_ % 2 == 0 else (0x22, 0x11)
            runs = [shared_mounts.run_zeb(self.tool, self.store(mount),
                                          ["write", "1", datas[mark]], {"ZEB_LOCK_WAIT": "0"},
                                          background=True)
                    for mount, mark in zip(("A", "B"), marks)]
            statuses = [run.wait() for run in runs]
            for run in runs:
                run.communicate()
            with open(brick_one, "rb") as written:
                data = written.read()
            whole = [mark for mark in marks if data == bytes([mark]) * len(data)]
            winners = [mark for mark, status in zip(marks, statuses) if status == 0]
            self.expect("round %d: one writer's data whole" % round_,
                        len(data) == 2048 * 1536 and len(whole) == 1 and winners and
                        (len(winners) == 2 or winners == whole),
                        "statuses %r, whole %r" % (statuses, whole))

        # A killed client's locks are freed: B writes afterwards.
        holder = subprocess.Popen(["/usr/bin/python3", "-c", HOLDER, self.store("A"), one],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = holder.stdout.readline()
        holder.kill()
        holder.wait()
        self.expect("the holder held both locks", line == "held\n", line)
        # The tool waits for the lock itself, as long as its release takes.
        after = self.zeb("B", ["write", "1", datas[0x22]], {"ZEB_LOCK_WAIT": "30"})
        self.expect("after the kill B writes", after.returncode == 0, after.stderr)

        # Recovery from the other mount: the tool and Python through B.
        checked = self.zeb("B", ["check"])
        self.expect("B's check finds the store whole", checked.returncode == 0,
                    checked.stdout + checked.stderr)
        read = subprocess.run([self.tool, "--store", self.store("B"), "read", "1"],
                              capture_output=True, check=False)
        self.expect("B reads what B wrote", read.returncode == 0 and
                    read.stdout == bytes([0x22]) * (2048 * 1536), read.stderr.decode())
        listed = self.python.run(self.store("B"), "list", 0)
        self.expect("Python through B recovers every bitmap",
                    listed.returncode == 0 and listed.stdout ==
                    "done\n[1, 10, 11, 12, 13, 14]\n", listed.stdout + listed.stderr)
        taken = self.python.run(self.store("A"), "new", 10)
        self.expect("Python through A is refused an id B's tool may have taken",
                    taken.returncode == 0 and taken.stdout.startswith("refused: ") and
                    "exists" in taken.stdout, taken.stdout + taken.stderr)
        made = self.python.run(self.store("B"), "new", 20)
        shown = self.zeb("A", ["-q", "check"])
        self.expect("Python's new through B is seen through A",
                    made.stdout.startswith("done\n") and shown.returncode == 0 and
                    len(self.brick_files(20)) == 1, made.stdout + shown.stderr)


def main():
    if len(sys.argv) != 7:
        print(__doc__)
        return 2
    zeb, library, package, work = (os.path.abspath(arg) for arg in sys.argv[1:5])
    preload, host = sys.argv[5], sys.argv[6]
    shared_mounts.require_fuse_root("mounting GlusterFS and running a glusterd of the test's own")
    if subprocess.run(["pgrep", "-x", "glusterd"], capture_output=True).returncode == 0:
        shared_mounts.skip("a glusterd of the machine's own runs; the test starts its own")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    volume = shared_mounts.Daemons(work)
    cases = None
    try:
        volume = Volume(work)
        mounts = {"A": volume.client("A"), "B": volume.client("B")}
        cases = Cases(zeb, volume, mounts, shared_mounts.PythonHost(package, library, preload))
        cases.run(work)
        # The directory file manager's own report: it creates and deletes.
        os.makedirs(os.path.join(mounts["B"], "host"))
        reported = shared_mounts.run_host(host, os.path.join(mounts["B"], "host"), "shared")
        cases.expect("the file manager reports GlusterFS and changes it",
                     reported.returncode == 0 and reported.stdout ==
                     "report: the store is on glusterfs, whose locks reach every machine "
                     "that mounts it\ncreate: done\ndelete: done\n",
                     reported.stdout + reported.stderr)
    finally:
        volume.close()
    for failure in cases.failures:
        print("FAILED: " + failure)
    if cases.failures:
        return 1
    print("every case held")
    return 0


if __name__ == "__main__":
    sys.exit(main())
