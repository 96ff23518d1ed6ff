#!/usr/bin/env python3
"""A store on sshfs, whose locks stay on the machine that took them.

An sshd of the test's own on 127.0.0.1 (its own configuration, host key and
user key, a free port, key authentication only) serves one folder, which
is mounted twice with sshfs, as two machines would mount one share. Through
both mounts every change of the store is refused with its reason, the
user's statement that only this machine uses the store lets it through,
and reads go on with a note. The tool, the C interface and Python (over
the C interface) are asked. Every daemon the test starts is stopped by its
pid and every mount unmounted, also when a case fails.

Usage: sshfs_store_test.py ZEB C_LIBRARY PYTHON_PACKAGE_DIR WORK PRELOAD HOST
(PRELOAD: the sanitizer runtime Python preloads, or ""; HOST: the
directory file manager's host, file_manager_host.cc)
Exits 77 (skipped, saying why) where FUSE mounts cannot be made: not root,
or no /dev/fuse.
"""

import os
import shutil
import socket
import subprocess
import sys

import shared_mounts

REASON = ("the store is on sshfs, whose locks do not reach other machines; "
          "a second machine's write would mix with this one")
NOTE = ("zeb: note: the store is on sshfs, whose locks do not reach other "
        "machines; another machine's changes may show late\n")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def listening(port):
    try:
        socket.create_connection(("127.0.0.1", port), 1).close()
        return True
    except OSError:
        return False


class Machines(shared_mounts.Daemons):
    """sshd and sshfs mounts of its folder."""

    def __init__(self, work):
        super().__init__(work)
        self.served = os.path.join(work, "served")
        os.makedirs(self.served)
        keys = os.path.join(work, "keys")
        os.makedirs(keys)
        for key in ("host", "user"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "",
                            "-f", os.path.join(keys, key)], check=True)
        shutil.copy(os.path.join(keys, "user.pub"), os.path.join(keys, "authorized"))
        self.port = free_port()
        config = os.path.join(work, "sshd_config")
        with open(config, "w") as out:
            out.write("\n".join([
                "ListenAddress 127.0.0.1", "Port %d" % self.port,
                "HostKey " + os.path.join(keys, "host"),
                "AuthorizedKeysFile " + os.path.join(keys, "authorized"),
                "AuthenticationMethods publickey", "PasswordAuthentication no",
                "KbdInteractiveAuthentication no", "PermitRootLogin prohibit-password",
                "UsePAM no", "StrictModes no", "PidFile none",
                "Subsystem sftp internal-sftp", ""]))
        # sshd wants its privilege separation folder.
        os.makedirs("/run/sshd", exist_ok=True)
        self.user_key = os.path.join(keys, "user")
        self.start("sshd", ["/usr/sbin/sshd", "-D", "-e", "-f", config],
                   lambda: listening(self.port))

    def sshfs(self, name):
        options = ",".join(["IdentityFile=" + self.user_key, "BatchMode=yes",
                            "StrictHostKeyChecking=no", "UserKnownHostsFile=/dev/null"])
        return self.mount(name, lambda point: [
            "sshfs", "-f", "-p", str(self.port), "-o", options,
            "root@127.0.0.1:" + self.served, point])


KEYS = {"through", "args", "env", "status", "stdout", "stderr", "served"}


def check_case(case, zeb, mounts):
    unknown = set(case) - KEYS
    if unknown:
        raise ValueError("case %r: unknown keys %s" % (case, sorted(unknown)))
    store = os.path.join(mounts[case["through"]], "store")
    result = shared_mounts.run_zeb(zeb, store, case["args"], case.get("env", {}))
    problems = []
    if result.returncode != case["status"]:
        problems.append("status %d, wanted %d" % (result.returncode, case["status"]))
    for stream in ("stdout", "stderr"):
        if stream in case:
            wanted = case[stream].replace("STORE", store)
            got = getattr(result, stream)
            if got != wanted:
                problems.append("%s %r, wanted %r" % (stream, got, wanted))
    return problems, result


def main():
    if len(sys.argv) != 7:
        print(__doc__)
        return 2
    zeb, library, package, work = (os.path.abspath(arg) for arg in sys.argv[1:5])
    preload, host = sys.argv[5], sys.argv[6]
    shared_mounts.require_fuse_root("mounting sshfs and running an sshd of the test's own")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = []
    machines = shared_mounts.Daemons(work)
    try:
        machines = Machines(work)
        mounts = {"A": machines.sshfs("A"), "B": machines.sshfs("B")}
        refused = ("zeb %s: cannot change the store 'STORE': " + REASON +
                   " (--single-machine or ZEB_SINGLE_MACHINE=1 states that only "
                   "this machine uses it); nothing was done\n")
        picture = os.path.join(work, "four.pgm")
        with open(picture, "wb") as out:
            out.write(b"P5\n4 1\n255\n" + bytes([1, 2, 3, 4]))
        raw = os.path.join(work, "four.bin")
        with open(raw, "wb") as out:
            out.write(bytes([5, 6, 7, 8]))
        one = "zeb_5_4_1_1_0_0_0.gray"
        cases = [
            # Nothing is made where the store would be.
            {"through": "A", "args": ["new", "1", "gray", "4x1"], "status": 1,
             "stdout": "", "stderr": refused % "new", "served": []},
            {"through": "A", "args": ["new", "1", "gray", "4x1"],
             "env": {"ZEB_SINGLE_MACHINE": "0"}, "status": 1,
             "stderr": refused % "new", "served": []},
            {"through": "A", "args": ["new", "1", "gray", "4x1"],
             "env": {"ZEB_SINGLE_MACHINE": "yes"}, "status": 1,
             "stderr": "zeb new: ZEB_SINGLE_MACHINE is 'yes'; it takes 1 (only "
                       "this machine uses the store) or 0\n", "served": []},
            {"through": "A", "args": ["--single-machine", "new", "1", "gray", "4x1"],
             "status": 0, "stderr": "", "served": [".zeb-lock", one]},
            # Through the other mount, as a second machine.
            {"through": "B", "args": ["write", "1", raw], "status": 1,
             "stderr": refused % "write"},
            {"through": "B", "args": ["import", "1", picture], "status": 1,
             "stderr": refused % "import"},
            {"through": "B", "args": ["rm", "1"], "status": 1,
             "stderr": refused % "rm", "served": [".zeb-lock", one]},
            {"through": "B", "args": ["import", "1", picture],
             "env": {"ZEB_SINGLE_MACHINE": "1"}, "status": 0, "stderr": ""},
            # Reads go on, with the note.
            {"through": "B", "args": ["read", "1"], "status": 0,
             "stdout": "\x01\x02\x03\x04", "stderr": NOTE},
            {"through": "A", "args": ["-q", "ls"], "status": 0, "stderr": NOTE},
            # Said to be this machine's alone, it needs no note.
            {"through": "A", "args": ["-q", "ls"], "env": {"ZEB_SINGLE_MACHINE": "1"},
             "status": 0, "stderr": ""},
            {"through": "A", "args": ["--single-machine", "rm", "1"], "status": 0,
             "stderr": "", "served": [".zeb-lock"]},
        ]
        served = os.path.join(machines.served, "store")
        for case in cases:
            problems, result = check_case(case, zeb, mounts)
            if "served" in case:
                there = sorted(os.listdir(served)) if os.path.isdir(served) else []
                if there != case["served"]:
                    problems.append("served folder %r, wanted %r" % (there, case["served"]))
            if problems:
                failures.append("%s %s: %s" % (case["through"], case["args"], "; ".join(problems)))

        # The C interface's file manager, through Python: a create and a
        # delete are refused with the reason unless the environment states
        # single use. A folder of its own, made on the server: mount B's
        # cache of the store folder may still list the bitmap A removed
        # (changes show late).
        os.makedirs(os.path.join(machines.served, "python"))
        python = shared_mounts.PythonHost(package, library, preload)
        create = ("File manager call failed [call=DirectoryFileManager.createFile, "
                  "reason=cannot create 'zeb_5_2_1_2_0_0_0.gray': ")
        single = {"ZEB_SINGLE_MACHINE": "1"}
        for action, env, wanted in (
                ("new", {}, "refused: creating bitmap 2 (3 gray, 2x1): " + create + REASON +
                 " (ZEB_SINGLE_MACHINE=1 states that only this machine uses it)]\n[]\n"),
                ("new", single, "done\n[2]\n"),
                ("remove", {}, None),
                ("remove", single, "done\n[]\n")):
            result = python.run(os.path.join(mounts["B"], "python"), action, 2, env)
            held = result.returncode == 0 and (
                result.stdout == wanted if wanted is not None else
                # The storage forgets the bitmap, but its file stays, and
                # the call fails naming the reason.
                os.listdir(os.path.join(machines.served, "python")) == ["zeb_5_2_1_2_0_0_0.gray"]
                and result.stdout.startswith("refused: removing bitmap 2: ")
                and "cannot delete file id 1: " + REASON in result.stdout)
            if not held:
                failures.append("python %s %r: status %d, stdout %r, wanted %r; stderr %s" % (
                    action, env, result.returncode, result.stdout, wanted, result.stderr[-2000:]))

        # The directory file manager's own report, and its refusals.
        os.makedirs(os.path.join(machines.served, "host"))
        open(os.path.join(machines.served, "host", "held"), "w").close()
        stated = ("report: the store is on sshfs, whose locks do not reach other machines; "
                  "files are created and deleted, as only this machine uses it\n"
                  "create: done\ndelete: done\n")
        refusal = REASON + " (ZEB_SINGLE_MACHINE=1 states that only this machine uses it)"
        for option, env, wanted in (
                ("shared", {}, "report: " + refusal + "; no file is created or deleted\n"
                 "create: cannot create 'probe': " + refusal + "\n"
                 "delete: cannot delete file id 1: " + refusal + "\n"),
                ("single", {}, stated),
                ("shared", {"ZEB_SINGLE_MACHINE": "1"}, stated)):
            result = shared_mounts.run_host(host, os.path.join(mounts["A"], "host"), option,
                                            env)
            if result.returncode != 0 or result.stdout != wanted:
                failures.append("file manager host %s %r: status %d, stdout %r, wanted %r" % (
                    option, env, result.returncode, result.stdout, wanted))
        if sorted(os.listdir(os.path.join(machines.served, "host"))) != ["held"]:
            failures.append("the file manager host left %r" % os.listdir(
                os.path.join(machines.served, "host")))
    finally:
        machines.close()
    for failure in failures:
        print("FAILED: " + failure)
    if failures:
        return 1
    print("every case held")
    return 0


if __name__ == "__main__":
    sys.exit(main())
