#!/usr/bin/env python3
"""Writes the fuzz targets' starting inputs into fuzz/corpus/<target>/ from the shipped files:
the example update folder, the program settings file, the built-in scenarios, and telegram
traces of the command line over the simulated fixtures (made with --trace).

    fuzz/make-corpus.py [TRACE...]

Without traces only the file-based corpora are written. Each input stays small (a few KB).
The answer targets get one input per scenario: the answers, found in the traces, to each
exchange of their commands in the order they run them; `fuzz_answers --check-corpus` and
`fuzz_bootloader_answers --check-corpus` tell whether they still reach every command.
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


def exchanges(told):
    """(request, answer) in the order of the trace; answer None when none was traced."""
    out = []
    for i, (direction, body) in enumerate(told):
        if direction != "Snd":
            continue
        answer = told[i + 1][1] if i + 1 < len(told) and told[i + 1][0] == "Rcv" else None
        out.append((body, answer))
    return out


class Answers:
    """Answers the fixture gave, found by their request from where the last one was found,
    the way a command asks them; the search goes round once."""

    def __init__(self, pairs):
        self.pairs = pairs
        self.at = 0

    def find(self, prefix, wrap=True):
        order = list(range(self.at, len(self.pairs)))
        if wrap:
            order += list(range(0, self.at))
        for i in order:
            request, answer = self.pairs[i]
            if request.startswith(prefix) and answer is not None:
                self.at = i + 1
                return answer
        raise LookupError(prefix.hex(" "))


def req(start, command, node, *data):
    return bytes([ord(start), command, len(data), node] + [ord(d) if isinstance(d, str) else d
                                                           for d in data])


def head(start, command, node, *data):
    """A request prefix that leaves out the length: a request whose data begin so."""
    return bytes([ord(start), command]), bytes([node] + [ord(d) if isinstance(d, str) else d
                                                         for d in data])


def find_head(answers, prefix):
    first, rest = prefix
    for i in list(range(answers.at, len(answers.pairs))) + list(range(0, answers.at)):
        request, answer = answers.pairs[i]
        if request[:2] == first and request[3:3 + len(rest)] == rest and answer is not None:
            answers.at = i + 1
            return answer
    raise LookupError(first.hex(" "))


FE = 0xFE


def text_of(answer):
    return answer[4:4 + answer[2]].split(b"\0")[0]


def service_log(a):
    out = []
    for line in range(1, 200):
        answer = a.find(req("$", 0x83, FE, line, 0))
        out.append(answer)
        if text_of(answer) == b"***ENDE***":
            break
    return out


def error_log(a):
    out = [a.find(req("$", 0x8C, FE, 0, 0))]
    while out[-1][2] != 0:
        out.append(a.find(req("$", 0x8C, FE, 1, 0), wrap=False))
    return out


def block_through_bootloader(a):
    out = [a.find(req("#", 0xC1, FE, "%", 0, 0x83, 0x90))]
    filled = out[-1][2] - 2
    chunk = 1
    while filled < 64 and out[-1][2] - 2 == 6:
        out.append(a.find(req("#", 0xC1, FE, "$", chunk), wrap=False))
        filled += out[-1][2] - 2
        chunk += 1
    return out


def programming(a):
    """The erase's answer, then the answer to each block until the bootloader's end."""
    out = [find_head(a, head("#", 0xC1, FE, "p"))]
    while out[-1][4:5] == b"q":
        out.append(find_head(a, head("#", 0xC1, FE, "q")))
    return out


def one(*request):
    return lambda a: [a.find(req(*request))]


def value_array(a):
    """No command of the tool reads the value array, so no trace holds its answer."""
    words = [0x7FFF, 0x4000, 0, 0x1234]
    return [bytes([ord("!"), 0x68, 2 * len(words), FE]) +
            b"".join(w.to_bytes(2, "little") for w in words)]


# The commands of each answer target in the order it runs them (AnswerFuzz.cpp,
# BootloaderAnswerFuzz.cpp), each with the answers to its exchanges.
ANSWER_STEPS = [
    one("$", 0x33, FE), one("$", 0x42, FE), one("$", 0xAA, FE), one("$", 0x85, FE, 0x83, 0x90),
    one("$", 0x62, FE, 0xBF, 0x00, 32), one("$", 0x41, FE, 3, 1), one("$", 0x41, FE),
    one("$", 0x41, FE, 4), one("$", 0x87, FE, 3, 0), service_log, error_log,
    lambda a: [a.find(req("$", 0x5B, FE, i)) for i in range(10)],
    one("#", 0xC1, FE, "u"), block_through_bootloader,
    lambda a: programming(a)[:1], value_array,
]
BOOTLOADER_STEPS = [
    lambda a: [a.find(req("$", 0x77, FE)), a.find(req("#", 0xC1, FE, "u"), wrap=False)],
    lambda a: [a.find(req("#", 0xC1, FE, "s")), a.find(req("#", 0xC1, FE, "u"), wrap=False)],
    one("#", 0xC1, FE, "w"), one("#", 0xC1, FE, "t"), one("#", 0xC1, FE, "u"),
    block_through_bootloader, programming,
]


def seed(steps, pairs):
    """One answer per exchange, as a chain of telegrams without their checksums."""
    answers = Answers(pairs)
    chain = b"".join(body for step in steps for body in step(answers))
    return b"\x01" + chain


def trace_corpora(traces):
    told = {trace.stem: telegrams(trace) for trace in traces}
    for trace in traces:
        tag = trace.stem
        requests = [b for d, b in told[tag] if d == "Snd"]
        # A transfer's program blocks look alike: a few of them say all they can.
        blocks = [b for b in requests if b[1] == 0xC1 and b[4:5] == b"q"]
        requests = [b for b in requests if b not in blocks[3:]]
        scenario = next((n for n, s in enumerate(SCENARIOS) if s in tag), 0)
        for i, chain in enumerate(chains(requests, 24)):
            split = (i * 7) % 32  # varied write sizes
            write("fuzz_sim_requests", f"{tag}-{i:02d}",
                  bytes([1 | scenario << 1 | split << 3]) + chain)
    # The answer targets: one input per scenario, its own traces searched first, then the rest
    # for what it does not answer (an old fixture has no version record).
    for name in SCENARIOS:
        own = [tag for tag in told if name in tag]
        if not own:
            continue
        pairs = [p for tag in own for p in exchanges(told[tag])]
        pairs += [p for tag in told if tag not in own for p in exchanges(told[tag])]
        write("fuzz_answers", f"{name}-00", seed(ANSWER_STEPS, pairs))
        write("fuzz_bootloader_answers", f"{name}-00", seed(BOOTLOADER_STEPS, pairs))


if __name__ == "__main__":
    file_corpora()
    trace_corpora([pathlib.Path(p) for p in sys.argv[1:]])
