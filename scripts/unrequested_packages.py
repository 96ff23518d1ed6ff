#!/usr/bin/env python3
"""Names the Debian packages a command used without installing them itself.

    unrequested_packages.py TRACE REQUESTED

TRACE is an strace log of the command (-f, -q, successful calls only, of
execve, open, openat and the calls that make processes); REQUESTED holds the
packages the command asked scripts/deps.sh for, separated by white space.
What apt and dpkg do while they install those packages is theirs, not the
command's: every process that runs one of them (INSTALLERS), and every
process those start (maintainer scripts, triggers such as man-db's, which
reads every man page on the machine), is left out. A package counts as installed by the command
when it is one it asked for, or a package of the base system (essential or
of required priority), or anything these depend on, pre-depend on or
recommend (deps.sh installs recommendations too). Every file the command
ran or opened that belongs to another package is named with that package,
but for files that programs use only when they are there (OPTIONAL).
Prints nothing and exits 0 when there is none.
"""

import glob
import os
import re
import subprocess
import sys

# What strace prints for a successful call with a path: the path is the
# first quoted argument of execve and open, the second of openat.
CALL = re.compile(r'^\d+\s+(?:execve|open)\("((?:[^"\\]|\\.)*)"'
                  r'|^\d+\s+openat\([^,]*, "((?:[^"\\]|\\.)*)"')

# Files that programs read when they are there and do without otherwise;
# the packages they come from, with what those need, count as installed.
OPTIONAL = re.compile(
    r"/usr/share/locale/locale\.alias$"  # the C library, for any locale
    r"|/usr/lib/bfd-plugins/"  # binutils loads every plugin there
    r"|/usr/share/fonts/"  # Wine's start-up looks at every font
    # The C library's name lookups load the modules /etc/nsswitch.conf
    # names (mdns4_minimal once chromium's recommendations brought it).
    r"|/usr/lib/[^/]+/libnss_[a-z0-9_]+\.so"
    r"|/etc/apt/apt\.conf\.d/"  # apt reads every snippet there
    r"|/etc/ld\.so\.conf\.d/"  # so does ldconfig
    r"|/usr/lib/python3/dist-packages/[^/]*\.pth$")  # Python, at start-up

# Files that a program reads for every package there is, which says nothing
# of what it uses: each package's entry points, which pytest and other
# programs look through for plugins. They are charged to no package (and
# unlike OPTIONAL, do not make their package count as installed).
SURVEYED = re.compile(
    r"/usr/lib/python3/dist-packages/[^/]*\.(?:dist|egg)-info/entry_points\.txt$")

# The merged /usr: a package may list a file under either name.
MERGED = ("/bin/", "/sbin/", "/lib/", "/lib64/")


def canonical(path):
    for top in MERGED:
        if path.startswith(top):
            return "/usr" + path
    return path


def names(path):
    """The name the command used and the file it reached (alternatives,
    links into a package's own folder)."""
    return {canonical(os.path.normpath(path)),
            canonical(os.path.realpath(path))}


def installed_packages():
    """Name -> (essential or required, names of what it needs)."""
    fields = "${Package}\t${db:Status-Abbrev}\t${Essential}\t${Priority}\t" \
             "${Depends}, ${Pre-Depends}, ${Recommends}\t${Provides}\n"
    out = subprocess.run(["dpkg-query", "-W", "-f=" + fields],
                         check=True, capture_output=True, text=True).stdout
    packages, provided_by = {}, {}
    for line in out.splitlines():
        name, status, essential, priority, needs, provides = line.split("\t")
        # Installed, also while its triggers wait to run (another install
        # may be going on).
        if status[:2] not in ("ii", "it", "iW"):
            continue
        # Every alternative of a "a | b" choice: over-counting only makes
        # the check more lenient, never wrong.
        wanted = {re.split(r"[\s(:]", choice.strip())[0]
                  for clause in needs.split(",") for choice in clause.split("|")}
        wanted.discard("")
        packages[name] = (essential == "yes" or priority == "required", wanted)
        for virtual in provides.split(","):
            virtual = re.split(r"[\s(:]", virtual.strip())[0]
            if virtual:
                provided_by.setdefault(virtual, set()).add(name)
    return packages, provided_by


def closure(roots, packages, provided_by):
    seen, todo = set(), list(roots)
    while todo:
        name = todo.pop()
        for real in ({name} if name in packages else set()) | provided_by.get(name, set()):
            if real not in seen:
                seen.add(real)
                todo.extend(packages[real][1])
    return seen


def owners():
    """File -> the packages that list it."""
    owned = {}
    for listing in glob.glob("/var/lib/dpkg/info/*.list"):
        package = os.path.basename(listing)[:-len(".list")].split(":")[0]
        with open(listing, encoding="utf-8", errors="replace") as files:
            for path in files:
                owned.setdefault(canonical(path.rstrip("\n")), set()).add(package)
    return owned


# The programs that install packages; they and their children are left out.
INSTALLERS = {"apt", "apt-get", "dpkg"}

# A process-making call that returned the new process's id, whole or as the
# end of an unfinished one ("<... clone resumed>").
SPAWN = re.compile(r"^(\d+)\s+(?:(?:clone3?|v?fork)\(|<\.\.\. (?:clone3?|v?fork) resumed>)"
                   r".*\)\s+= (\d+)$")
EXIT = re.compile(r"^(\d+)\s+\+\+\+ (?:exited with|killed by) ")
PID = re.compile(r"^(\d+)\s")


class Process:
    """One process of the trace: a process id between its first line and its
    end (ids are reused)."""

    def __init__(self):
        self.parent = None
        self.installer = False
        self.paths = set()

    def installs(self):
        process = self
        while process is not None:
            if process.installer:
                return True
            process = process.parent
        return False


def used_files(trace):
    """The absolute paths that the command's own processes ran or opened."""
    current = {}  # id -> the process that has it now
    ended = {}  # id -> the last process that had it, once it has ended
    everyone = []

    def process_of(pid):
        if pid not in current:
            current[pid] = Process()
            everyone.append(current[pid])
        return current[pid]

    with open(trace, encoding="utf-8", errors="replace") as log:
        for line in log:
            line = line.rstrip("\n")
            spawn = SPAWN.match(line)
            if spawn:
                parent, child = process_of(spawn.group(1)), spawn.group(2)
                # strace may show the child's lines, or even its end (after
                # vfork), before the call returns in the parent; the child is
                # then the id's newest process, which has no parent yet.
                if child in current and current[child].parent is None:
                    current[child].parent = parent
                elif child not in current and child in ended and ended[child].parent is None:
                    ended[child].parent = parent
                else:
                    process_of(child).parent = parent
                continue
            end = EXIT.match(line)
            if end:
                ended[end.group(1)] = process_of(end.group(1))
                del current[end.group(1)]
                continue
            match = CALL.match(line)
            if not match:
                continue
            process = process_of(PID.match(line).group(1))
            path = match.group(1) or match.group(2)
            if line.split(None, 1)[1].startswith("execve(") and \
                    os.path.basename(path) in INSTALLERS:
                process.installer = True
            if path.startswith("/") and "\\" not in path:
                process.paths.add(path)
    paths = set()
    for process in everyone:
        if not process.installs():
            paths |= process.paths
    return paths


def main():
    trace, requested_file = sys.argv[1:3]
    with open(requested_file, encoding="utf-8") as requested:
        roots = set(requested.read().split())
    packages, provided_by = installed_packages()
    roots |= {name for name, (base, _) in packages.items() if base}
    owned = owners()
    used = {path for path in used_files(trace)
            if not os.path.isdir(path)  # folders are shared by many packages
            and not SURVEYED.match(canonical(os.path.normpath(path)))}
    for path in used:
        if OPTIONAL.match(canonical(os.path.normpath(path))):
            for name in names(path):
                roots |= owned.get(name, set())
    allowed = closure(roots, packages, provided_by)
    unrequested = {}
    for path in used:
        for name in names(path):
            found = owned.get(name, set())
            if found and not found & allowed:
                for package in found:
                    unrequested.setdefault(package, set()).add(path)
    for package in sorted(unrequested):
        files = sorted(unrequested[package])
        more = f" and {len(files) - 3} more" if len(files) > 3 else ""
        print(f"{package} ({', '.join(files[:3])}{more})")
    return 1 if unrequested else 0


if __name__ == "__main__":
    sys.exit(main())
