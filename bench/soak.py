#!/usr/bin/env python3
"""Long runs stay flat: plug cycles and updates against the real programs, bounded.

Runs three soaks side by side, each against its own simulated fixture on a pseudo-terminal
(quantar-sim --pty --link), and prints the resident memory, open descriptors and threads of
the program under test after its first cycle and at the end, with the growth per 100 cycles:

- quantar monitor:         the fixture is unplugged (its simulator ends) and plugged again;
- quantar-manager:         the same, the window on the offscreen platform;
- quantar-sim:             one simulator serving `quantar --yes update` again and again.

A cycle waits for the monitor to notice (about six seconds for a fixture gone), so the default
of 20 cycles takes about three minutes. Prints only; it never fails.

    bench/soak.py [--build build] [--cycles 20] [--updates 10]
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

MODEL = "Quantar QL-Wash"


def usage(pid):
    """(RSS in KB, open descriptors, threads) of a running process."""
    rss = threads = 0
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
            elif line.startswith("Threads:"):
                threads = int(line.split()[1])
    return rss, len(os.listdir(f"/proc/{pid}/fd")), threads


class Simulator:
    """quantar-sim on a pseudo-terminal behind a stable link."""

    def __init__(self, build, link):
        self.build, self.link, self.process = build, link, None

    def plug(self):
        self.process = subprocess.Popen(
            [f"{self.build}/simtool/quantar-sim", "--pty", "--link", self.link,
             "--exit-on-stdin-eof"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.process.stdout.readline()  # its path: it serves now

    def unplug(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)
        if os.path.lexists(self.link):
            os.unlink(self.link)


class LineWatch:
    """Collects a process's output lines and waits for one that holds a text."""

    def __init__(self, stream):
        self.lines, self.changed = [], threading.Condition()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            with self.changed:
                self.lines.append(line.decode(errors="replace"))
                self.changed.notify_all()

    def wait_for(self, text, count, timeout=30):
        deadline = time.monotonic() + timeout
        with self.changed:
            while sum(text in line for line in self.lines) < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self.changed.wait(left)
        return True


def plug_cycles(name, command, build, link, cycles, environment, watch_stream):
    simulator = Simulator(build, link)
    simulator.plug()
    process = subprocess.Popen(command, env=environment, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE if watch_stream == "stdout" else
                               subprocess.DEVNULL,
                               stderr=subprocess.PIPE if watch_stream == "stderr" else
                               subprocess.DEVNULL)
    watch = LineWatch(getattr(process, watch_stream)) if watch_stream else None
    start = end = None
    for cycle in range(cycles):
        if watch:
            watch.wait_for('"event":"ready"', cycle + 1)
        else:
            time.sleep(4)  # found, settled and read
        if cycle == 0:
            start = usage(process.pid)
        simulator.unplug()
        if watch:
            watch.wait_for('"event":"lost"', cycle + 1)
        else:
            time.sleep(7)  # five cycles away, and the removal
        simulator.plug()
    time.sleep(4)
    end = usage(process.pid)
    process.send_signal(signal.SIGTERM)
    process.wait(timeout=30)
    simulator.unplug()
    return name, start, end, cycles


def update_cycles(build, link, folder, updates, environment):
    simulator = Simulator(build, link)
    simulator.plug()
    start = None
    for i in range(updates):
        subprocess.run([f"{build}/cli/quantar", "--tty", f"{link},QSOAKSIM,{MODEL}", "--yes",
                        "update", "--folder", folder, "--no-log"],
                       env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=300)
        if i == 0:
            start = usage(simulator.process.pid)
    end = usage(simulator.process.pid)
    simulator.unplug()
    return "quantar-sim (updates)", start, end, updates


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--cycles", type=int, default=20)
    parser.add_argument("--updates", type=int, default=10)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    scratch = tempfile.mkdtemp(prefix="quantar-soak-")
    environment = dict(os.environ, HOME=scratch, XDG_CONFIG_HOME=f"{scratch}/config",
                       XDG_DATA_HOME=f"{scratch}/data", XDG_STATE_HOME=f"{scratch}/state",
                       XDG_RUNTIME_DIR=scratch, QT_QPA_PLATFORM="offscreen")
    # The example images as a folder of the bench's own, without the examples' marker: the
    # fixture behind the pseudo-terminal is simulated, though it looks real to the tty driver.
    folder = f"{scratch}/updates"
    os.makedirs(folder)
    for entry in os.listdir(f"{build}/main/updates"):
        if entry.endswith(".hey") or entry.endswith(".ini"):
            shutil.copy(f"{build}/main/updates/{entry}", folder)

    results = []
    jobs = [
        lambda: plug_cycles("quantar monitor", [f"{build}/cli/quantar", "--tty",
                                                f"{scratch}/cli-link,QSOAKCLI,{MODEL}",
                                                "--events", "monitor"],
                            build, f"{scratch}/cli-link", args.cycles, environment, "stdout"),
        lambda: plug_cycles("quantar-manager", [f"{build}/main/quantar-manager", "--tty",
                                                f"{scratch}/gui-link,QSOAKGUI,{MODEL}"],
                            build, f"{scratch}/gui-link", args.cycles, environment, None),
        lambda: update_cycles(build, f"{scratch}/sim-link", folder, args.updates, environment),
    ]
    threads = [threading.Thread(target=lambda job=job: results.append(job())) for job in jobs]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    shutil.rmtree(scratch, ignore_errors=True)

    print(f"{'program':24} {'cycles':>6} {'RSS KB':>15} {'fds':>9} {'threads':>9}"
          f" {'per 100 cycles: RSS KB, fds, threads':>38}")
    for name, start, end, count in results:
        if start is None or end is None:
            print(f"{name:24} did not run")
            continue
        per = [(e - s) * 100 / max(count - 1, 1) for s, e in zip(start, end)]
        print(f"{name:24} {count:6} {start[0]:7}->{end[0]:<7} {start[1]:4}->{end[1]:<4}"
              f" {start[2]:4}->{end[2]:<4} {per[0]:+14.0f} {per[1]:+8.1f} {per[2]:+8.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
