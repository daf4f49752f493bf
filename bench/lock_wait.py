#!/usr/bin/env python3
"""What a run waiting for a lock costs, and how soon it takes the lock once let go.

Each run is "gridmorph -b -conv -out out/res in_K.asc" (a 20 x 20 grid and its .prj) in a
scratch folder of its own. Cases:

  held    this script holds the lock of out/res.flt (an flock on out/.res.flt.gm-lock, as a run of
          gridmorph putting res in place holds it) while the run waits: from the run's "Waiting"
          line on (a second into its wait) for HOLD seconds the processor time of the waiting
          process is read from /proc/PID/task/*/schedstat (time on a processor, in ns), then the
          script lets go as a run does (the lock file removed, then closed) and spins on lstat of
          the lock file's path: the delay is from the close to the moment the waiting run has made
          its own lock file there (it locks it at once); a let-go whose lock file the script did
          not see (it was off the processor meanwhile) is counted apart. The files' st_ctime_ns
          would tell too, but the kernel stamps them from a clock that moves in steps of a tick
          (4 ms here).
  no inotify   the same held lock, the waiting run refused inotify (inotify_init1 failing with
          EMFILE through a preloaded shim, as when the user's 128 instances are used up): it polls.
  fifo    a FIFO at the lock file's path, measured alike; then it is removed (processor only).
  queue   three runs start while the lock is held, each 0.3 s after the one before has begun
          to wait (has the lock file open), and it is let go 0.3 s after the last has: which of
          them puts its grid in place first (the script spins on res.hdr and reads its xllcorner,
          the run's number). The one that has waited longest should.

With a second program (an earlier build) both run in turn, run by run. Prints the median and
range of each figure.

    bench/lock_wait.py [build folder] [other gridmorph] [runs] [hold seconds]
"""
import fcntl
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def make_inputs(folder, count):
    for k in range(1, count + 1):
        with open(os.path.join(folder, f"in_{k}.asc"), "w") as f:
            f.write(f"ncols 20\nnrows 20\nxllcorner {k}\nyllcorner 0\ncellsize 1\nNODATA_value -9999\n")
            for _ in range(20):
                f.write(" ".join([str(k)] * 20) + "\n")
        with open(os.path.join(folder, f"in_{k}.prj"), "w") as f:
            f.write(f'PROJCS["loop {k}"]\n')


NO_INOTIFY_C = r"""
#include <errno.h>
int inotify_init1(int flags) { (void)flags; errno = EMFILE; return -1; }
int inotify_init(void) { errno = EMFILE; return -1; }
"""


def no_inotify_shim(folder):
    """A shared object that refuses inotify, built with cc (None when there is no cc)."""
    source = os.path.join(folder, "no_inotify.c")
    shim = os.path.join(folder, "no_inotify.so")
    with open(source, "w") as f:
        f.write(NO_INOTIFY_C)
    made = subprocess.run(["cc", "-shared", "-fPIC", "-o", shim, source], capture_output=True)
    return shim if made.returncode == 0 else None


def start(exe, folder, k, preload=None):
    log = open(os.path.join(folder, f"log_{k}.txt"), "w")
    env = dict(os.environ)
    if preload:
        env["LD_PRELOAD"] = preload
    run = subprocess.Popen([exe, "-b", "-conv", "-out", "out/res", f"in_{k}.asc"], cwd=folder, env=env,
                           stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    log.close()
    return run


def wait_for_line(folder, k, run, limit=30.0):
    path = os.path.join(folder, f"log_{k}.txt")
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        with open(path) as f:
            if "Waiting" in f.read():
                return True
        if run.poll() is not None:
            return False
        time.sleep(0.005)
    return False


def has_open(run, file, limit=30.0):
    """Waits until the process has the file open; False when it ended or the limit passed first."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline and run.poll() is None:
        fds = f"/proc/{run.pid}/fd"
        for fd in os.listdir(fds):
            try:
                st = os.stat(os.path.join(fds, fd))
            except OSError:
                continue
            if (st.st_dev, st.st_ino) == (file.st_dev, file.st_ino):
                return True
        time.sleep(0.002)
    return False


def on_cpu_ns(pid):
    """The time the process's threads have spent on a processor, in ns."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass
    return total


def ended(run, limit=90.0):
    try:
        return run.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        run.kill()
        run.wait()
        return -1


def cpu_share(run, hold):
    """The share of a core the waiting process used over hold seconds."""
    t0, c0 = time.monotonic(), on_cpu_ns(run.pid)
    time.sleep(hold)
    t1, c1 = time.monotonic(), on_cpu_ns(run.pid)
    return (c1 - c0) / 1e9 / (t1 - t0)


def prepare(folder, count, held):
    """The inputs of count runs and an empty out/ in folder; with held, the lock of out/res.flt
    held as a run of gridmorph holds it. The lock file's path and its descriptor (None)."""
    make_inputs(folder, count)
    os.mkdir(os.path.join(folder, "out"))
    lock = os.path.join(folder, "out", ".res.flt.gm-lock")
    if not held:
        return lock, None
    fd = os.open(lock, os.O_RDONLY | os.O_CREAT | os.O_EXCL, 0o644)
    fcntl.flock(fd, fcntl.LOCK_EX)
    return lock, fd


def one_held(exe, hold, preload=None):
    folder = tempfile.mkdtemp(prefix="gm_lock_wait.")
    try:
        lock, fd = prepare(folder, 1, held=True)
        run = start(exe, folder, 1, preload)
        if not wait_for_line(folder, 1, run):
            raise SystemExit(f"{exe}: no Waiting line")
        share = cpu_share(run, hold)
        os.unlink(lock)
        os.close(fd)
        let_go = time.monotonic()
        taken = None
        while time.monotonic() - let_go < 10 and run.poll() is None:
            if os.path.lexists(lock):
                taken = time.monotonic()
                break
        if ended(run) != 0:
            raise SystemExit(f"{exe}: the waiting run failed")
        # None when the run had its lock file only while this script was off the processor.
        return share, None if taken is None else (taken - let_go) * 1e3
    finally:
        shutil.rmtree(folder)


def one_fifo(exe, hold):
    folder = tempfile.mkdtemp(prefix="gm_lock_wait.")
    try:
        lock, _ = prepare(folder, 1, held=False)
        os.mkfifo(lock, 0o644)
        run = start(exe, folder, 1)
        if not wait_for_line(folder, 1, run):
            raise SystemExit(f"{exe}: no Waiting line")
        share = cpu_share(run, hold)
        os.unlink(lock)
        if ended(run) != 0:
            raise SystemExit(f"{exe}: the waiting run failed")
        return share
    finally:
        shutil.rmtree(folder)


def one_queue(exe):
    """Whether of three waiting runs the one that began to wait first took the lock first."""
    folder = tempfile.mkdtemp(prefix="gm_lock_wait.")
    try:
        lock, fd = prepare(folder, 3, held=True)
        held = os.stat(lock)
        runs = []
        for k in (1, 2, 3):
            runs.append(start(exe, folder, k))
            if not has_open(runs[-1], held):
                raise SystemExit(f"{exe}: a queued run never began to wait")
            time.sleep(0.3)
        os.unlink(lock)
        os.close(fd)
        header = os.path.join(folder, "out", "res.hdr")
        first = None
        deadline = time.monotonic() + 30
        while first is None and time.monotonic() < deadline:
            try:
                with open(header) as f:
                    first = round(float(next(line for line in f if line.startswith("xllcorner")).split()[1]))
            except (FileNotFoundError, StopIteration):
                pass
        for run in runs:
            if ended(run) != 0:
                raise SystemExit(f"{exe}: a queued run failed")
        return first == 1
    finally:
        shutil.rmtree(folder)


def summary(values, unit, scale=1.0, digits=2):
    v = [x * scale for x in values if x is not None]
    unseen = len(values) - len(v)
    if not v:
        return f"not seen in {unseen} runs"
    return (f"median {statistics.median(v):.{digits}f} {unit} "
            f"(range {min(v):.{digits}f} to {max(v):.{digits}f})" + (f", {unseen} not seen" if unseen else ""))


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    other = sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] else ""
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    hold = float(sys.argv[4]) if len(sys.argv) > 4 else 3.0
    programs = [("this build", os.path.join(build, "gridmorph"))]
    if other:
        programs.append(("other", os.path.abspath(other)))
    shims = tempfile.mkdtemp(prefix="gm_lock_wait.")
    shim = no_inotify_shim(shims)
    keys = ("held", "delay", "held_no_inotify", "delay_no_inotify", "fifo")
    figures = {name: {**{k: [] for k in keys}, "queue": 0} for name, _ in programs}
    for r in range(runs):
        order = programs if r % 2 == 0 else programs[::-1]
        for name, exe in order:
            f = figures[name]
            share, delay = one_held(exe, hold)
            f["held"].append(share)
            f["delay"].append(delay)
            if shim:
                share, delay = one_held(exe, hold, shim)
                f["held_no_inotify"].append(share)
                f["delay_no_inotify"].append(delay)
            f["fifo"].append(one_fifo(exe, hold))
            f["queue"] += one_queue(exe)
    shutil.rmtree(shims)
    print(f"{runs} runs of each case, {hold:g} s measured in each wait, load average {os.getloadavg()[0]:.1f} at the end")
    for name, exe in programs:
        f = figures[name]
        print(f"{name} ({exe}):")
        print(f"  held lock: processor while waiting {summary(f['held'], '% of a core', 100, 3)}")
        print(f"  held lock: lock taken after the let-go {summary(f['delay'], 'ms', 1.0, 2)}")
        if shim:
            print(f"  held lock, no inotify: processor while waiting "
                  f"{summary(f['held_no_inotify'], '% of a core', 100, 3)}")
            print(f"  held lock, no inotify: lock taken after the let-go {summary(f['delay_no_inotify'], 'ms')}")
        print(f"  FIFO at the path: processor while waiting {summary(f['fifo'], '% of a core', 100, 3)}")
        print(f"  three runs queued: the oldest put its grid in place first in {f['queue']} of {runs}")


if __name__ == "__main__":
    main()
