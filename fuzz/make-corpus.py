#!/usr/bin/env python3
"""Writes the fuzz targets' starting inputs into fuzz/corpus/<target>/ from the shipped files:
the example update folder, the program settings file, the built-in scenarios, and telegram
traces of the command line over the simulated fixtures (made with --trace).

    fuzz/make-corpus.py [TRACE...]

Without traces only the file-based corpora are written. Each input stays small (a few KB).
The committed corpus took the traces of these, for each built-in scenario NAME:

    quantar --simulate NAME --trace info-NAME.trace info
    quantar --simulate NAME --trace log-service-NAME.trace log service   (and log error)
    quantar --simulate NAME --yes --trace update-NAME.trace update --folder COPY-OF-dist/updates
    quantar --simulate current --trace dmx-current.trace dmx             (and fan, identify)
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"
UPDATES = ROOT / "dist" / "updates"
SCENARIOS = ["current", "old", "bootloader"]


written = set()


def write(target, name, data):
    if (target, data) in written:
        return
    written.add((target, data))
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def file_corpora():
    description = (UPDATES / "Update_Quantar QL.ini").read_bytes()
    settings = (ROOT / "dist" / "ZORuviziv.ini").read_bytes()
    heads = {p.stem: p.read_bytes()[:96] for p in sorted(UPDATES.glob("*.hey"))}

    write("fuzz_settings_and_update_files", "update-description.ini", description)
    write("fuzz_settings_and_update_files", "program-settings.ini", settings)
    for stem, head in heads.items():
        write("fuzz_settings_and_update_files", stem + ".hey", head)

    # Description file, NUL, n, 2n bytes of QL_A.hey, the rest QL_B.bin (UpdateFolderFuzz.cpp).
    names = sorted(heads)
    for i, stem in enumerate(names):
        other = heads[names[(i + 1) % len(names)]]
        data = description + b"\0" + bytes([len(heads[stem]) // 2]) + heads[stem] + other
        write("fuzz_update_folder", stem + ".in", data)
    wildcards = description.replace(b"FileWildcards=*.hey", b"FileWildcards=*.hey;*.bin")
    write("fuzz_update_folder", "both-patterns.in",
          wildcards + b"\0" + bytes([48]) + heads[names[0]] + heads[names[-1]])

    for name in SCENARIOS:
        write("fuzz_sim_scenario", name + ".json",
              (ROOT / "sim" / "scenarios" / (name + ".json")).read_bytes())

    specs = {
        "path-only": b"/dev/ttyUSB0",
        "serial": b"/dev/pts/3,SER1",
        "full": b"/dev/ttyUSB1,SER1,Quantar QL-Wash",
        "two": b"/dev/pts/4,QSIM0001,Quantar QL-Wash\n/dev/pts/5,QSIM0002,Quantar QL-Wash",
        "empty-parts": b"/dev/ttyACM0,,\n,SER2",
    }
    for name, spec in specs.items():
        write("fuzz_tty_ports", name + ".txt", spec)


# "  0.123    Snd: $ C: 33 L: 00 T: FE    C: xx" with "    D: .." when L > 0
LINE = re.compile(r"(Snd|Rcv|\?\?\?): (.) C: ([0-9A-F]{2}) L: ([0-9A-F]{2}) T: ([0-9A-F]{2})"
                  r"(?:    D:((?: [0-9A-F]{2})*))?")


def telegrams(trace):
    out = []
    for line in trace.read_text(errors="replace").splitlines():
        m = LINE.search(line)
        if not m:
            continue
        direction, start, command, length, node, data = m.groups()
        body = bytes([ord(start), int(command, 16), int(length, 16), int(node, 16)])
        body += bytes(int(b, 16) for b in (data or "").split())
        out.append((direction, body))
    return out


def chains(bodies, size, most=8):
    """Runs of size telegrams, at most `most` of them: a trace repeats itself."""
    for at in range(0, min(len(bodies), size * most), size):
        yield b"".join(bodies[at:at + size])


def trace_corpora(traces):
    for trace in traces:
        tag = trace.stem
        told = telegrams(trace)
        answers = [b for d, b in told if d == "Rcv"]
        requests = [b for d, b in told if d == "Snd"]
        # A transfer's program blocks look alike: a few of them say all they can.
        blocks = [b for b in requests if b[1] == 0xC1 and b[4:5] == b"q"]
        requests = [b for b in requests if b not in blocks[3:]]
        boot = [b for b in answers if b[1] == 0xC2]
        # A leading odd byte makes the harness seal each header-and-data as a telegram.
        for i, chain in enumerate(chains(answers, 12)):
            write("fuzz_answers", f"{tag}-{i:02d}", b"\x01" + chain)
        for i, chain in enumerate(chains(boot, 12)):
            write("fuzz_bootloader_answers", f"{tag}-{i:02d}", b"\x01" + chain)
        scenario = next((n for n, s in enumerate(SCENARIOS) if s in tag), 0)
        for i, chain in enumerate(chains(requests, 24)):
            split = (i * 7) % 32  # varied write sizes
            write("fuzz_sim_requests", f"{tag}-{i:02d}",
                  bytes([1 | scenario << 1 | split << 3]) + chain)


if __name__ == "__main__":
    file_corpora()
    trace_corpora([pathlib.Path(p) for p in sys.argv[1:]])
