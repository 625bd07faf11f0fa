#!/usr/bin/env python3
"""`quantar update --all` over pseudo-terminals: the real programs, the whole command timed.

For 1, 8, 32 and 64 fixtures, each its own `quantar-sim --pty` process, runs the real
`quantar --tty PATH,SERIAL,MODEL ... --yes update --all` as a process and times it from its
start to its end, as ratios to one fixture measured in the same run. The update files are
the example updates of the build, copied without the examples' marker (the fixtures behind
the pseudo-terminals look real to the tty driver). Prints only; it never fails.

    bench/fleet_tty.py [--build build] [--counts 1,8,32,64] [--profile N]

--profile N runs the command for N fixtures once more under `perf record` when perf is
installed and prints where its CPU time went.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

MODEL = "Quantar QL-Wash"


class Simulators:
    """count quantar-sim processes, each on its own pseudo-terminal."""

    def __init__(self, build, count):
        self.processes = []
        self.paths = []
        for _ in range(count):
            process = subprocess.Popen(
                [f"{build}/simtool/quantar-sim", "--pty", "--exit-on-stdin-eof"],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            self.processes.append(process)
        for process in self.processes:
            self.paths.append(process.stdout.readline().decode().strip())

    def stop(self):
        """The protocol errors the fixtures counted (each a line on their standard error)."""
        errors = 0
        for process in self.processes:
            process.stdin.close()
        for process in self.processes:
            process.wait(timeout=30)
            if process.returncode == 3:
                errors += 1
        return errors


def tty_arguments(paths):
    arguments = []
    for i, path in enumerate(paths):
        arguments += ["--tty", f"{path},QFLTY{i:03d},{MODEL}"]
    return arguments


def run_update(build, count, folder, environment, wrapper=()):
    simulators = Simulators(build, count)
    command = [*wrapper, f"{build}/cli/quantar", *tty_arguments(simulators.paths), "--yes",
               "update", "--all", "--folder", folder, "--no-log"]
    start = time.monotonic()
    result = subprocess.run(command, env=environment, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=900)
    seconds = time.monotonic() - start
    output = result.stdout.decode(errors="replace")
    finished = output.count("finished.")
    errors = simulators.stop()
    return seconds, result.returncode, finished, errors, output


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--counts", default="1,8,32,64")
    parser.add_argument("--profile", type=int, default=0)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    counts = [int(c) for c in args.counts.split(",")]
    scratch = tempfile.mkdtemp(prefix="quantar-fleet-")
    environment = dict(os.environ, HOME=scratch, XDG_CONFIG_HOME=f"{scratch}/config",
                       XDG_DATA_HOME=f"{scratch}/data", XDG_STATE_HOME=f"{scratch}/state",
                       XDG_RUNTIME_DIR=scratch)
    folder = f"{scratch}/updates"
    os.makedirs(folder)
    for entry in os.listdir(f"{build}/main/updates"):
        if entry.endswith(".hey") or entry.endswith(".ini"):
            shutil.copy(f"{build}/main/updates/{entry}", folder)

    runs = []
    for count in counts:
        runs.append((count, *run_update(build, count, folder, environment)))
    print("quantar --tty ... --yes update --all, one quantar-sim --pty per fixture, the "
          "example updates")
    print(f"{'fixtures':9} {'whole command s':>16} {'exit':>5} {'finished':>9} "
          f"{'sim errors':>11} {'over 1':>7}")
    base = runs[0][1]
    for count, seconds, code, finished, errors, output in runs:
        print(f"{count:<9} {seconds:16.3f} {code:5} {finished:9} {errors:11} {seconds / base:7.3f}")
        if code != 0:
            print("  " + "\n  ".join(output.strip().splitlines()[-5:]))
    print("aim: 8 over 1 <= 1.05, 64 over 1 <= 1.10")

    if args.profile and shutil.which("perf"):
        data = f"{scratch}/perf.data"
        run_update(build, args.profile, folder, environment,
                   ("perf", "record", "-g", "-o", data, "--"))
        report = subprocess.run(["perf", "report", "-i", data, "--stdio", "--no-children",
                                 "--percent-limit", "2"], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        print(report.stdout.decode(errors="replace"))
    shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
