#!/usr/bin/env python3
"""Corrupt-file sweep: mutants of every kind of file addrova-batch reads, through the verbs that read
them.

Kinds: a DBF, its CDX and FPT (reading and writing table verbs), label, envelope and report layouts
(render-layout, report), an RTF letter (letter-import, then letter-export), and a comma-delimited file
(import-csv, classic and standard mode).

Per kind it counts crashes (death by a signal), hangs (past the time limit), refusals without a
message, and silently wrong outputs:
  - DBF/CDX/FPT: ordered dumps that differ from the undamaged file's while reporting success (index
    mutants), and writing verbs that failed but changed a file;
  - layouts: success on a file whose byte stream an independent decoder finds malformed (truncated,
    unknown value code, broken object record), or success without the picture or PDF;
  - RTF: success without a warning on a file whose groups do not balance, or a stored letter that
    cannot be exported and imported again;
  - CSV: success with a record count other than the file's lines (classic) or records (standard,
    by Python's csv module), or an address file whose tags do not check afterwards.
Exits 1 when any of these is not zero.

    fuzz/sweep.py build/src/batch/addrova-batch [--mutants 300] [--seed 1] [--records 400]
                  [--kinds dbf,cdx,fpt,label,envelope,report,rtf,csv]
"""
import argparse
import csv
import io
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile

READING = [
    ["info"],
    ["dump"],
    ["dump", "--order", "LNAME", "--fields", "LNAME"],
    ["dump", "--order", "ZIP", "--fields", "ZIP"],
    ["count", "--filter", "UPPER(LNAME) = 'S'"],
]
WRITING = [["check"], ["pack"], ["reindex"], ["check", "--rebuild"]]
TIMEOUT = 60
KINDS = ["dbf", "cdx", "fpt", "label", "envelope", "report", "rtf", "csv"]
COUNTS = ["mutants", "runs", "refused", "silent_refusals", "crashes", "hangs", "wrong", "changed_on_failure"]


def run(batch, args, env):
    try:
        p = subprocess.run([batch] + args, capture_output=True, timeout=TIMEOUT, env=env)
    except subprocess.TimeoutExpired:
        return "hang", b"", b""
    if p.returncode < 0:
        return "crash:" + signal.Signals(-p.returncode).name, p.stdout, p.stderr
    return p.returncode, p.stdout, p.stderr


def mutate(data, rng):
    b = bytearray(data)
    kind = rng.randrange(5)
    if kind == 0 and b:  # flip bytes
        for _ in range(rng.randint(1, 8)):
            i = rng.randrange(len(b))
            b[i] ^= 1 << rng.randrange(8)
    elif kind == 1 and b:  # random bytes over a run
        i = rng.randrange(len(b))
        for j in range(i, min(len(b), i + rng.randint(1, 16))):
            b[j] = rng.randrange(256)
    elif kind == 2 and len(b) > 1:  # truncate
        del b[rng.randrange(1, len(b)):]
    elif kind == 3 and len(b) >= 4:  # a 16- or 32-bit value set to an extreme
        i = rng.randrange(len(b) - 3)
        b[i:i + 4] = rng.choice([b"\xff\xff\xff\xff", b"\x00\x00\x00\x00", b"\xff\xff\xff\x7f", b"\x0a\x00\x00\x00"])
    else:  # header region: the first 512 bytes take the most damage
        for _ in range(rng.randint(1, 4)):
            i = rng.randrange(min(len(b), 512)) if b else 0
            if b:
                b[i] = rng.randrange(256)
    return bytes(b)


def mutate_text(data, rng):
    """Text damage on top of the byte damage: the characters that steer a text parser, long lines."""
    kind = rng.randrange(6)
    if kind < 3:
        return mutate(data, rng)
    b = bytearray(data)
    i = rng.randrange(len(b) + 1)
    if kind == 3:  # a run long enough to pass a line's limit
        b[i:i] = bytes([rng.choice(b"x,\"{}\\")]) * rng.randint(100, 5000)
    elif kind == 4:  # structure characters dropped in or taken out
        for _ in range(rng.randint(1, 6)):
            j = rng.randrange(len(b) + 1)
            if rng.random() < 0.5 and j < len(b):
                del b[j]
            else:
                b[j:j] = bytes([rng.choice(b"\",\r\n{}\\")])
    else:  # a line or group cut out
        j = min(len(b), i + rng.randint(1, 200))
        del b[i:j]
    return bytes(b)


# ---------------------------------------------------------------------------------------------
# Independent readers

class Malformed(Exception):
    pass


class Stream:
    """The layout byte stream, read by its published encoding alone (no class or property tables)."""

    def __init__(self, data):
        self.d, self.p = data, 0

    def take(self, n):
        if n < 0 or self.p + n > len(self.d):
            raise Malformed("truncated")
        b = self.d[self.p:self.p + n]
        self.p += n
        return b

    def byte(self):
        return self.take(1)[0]

    def name(self):
        return self.take(self.byte())

    def u32(self):
        return int.from_bytes(self.take(4), "little")

    def value(self, code=None):
        code = self.byte() if code is None else code
        if code in (0, 8, 9, 13):
            return
        sizes = {2: 1, 3: 2, 4: 4, 5: 10}
        if code in sizes:
            self.take(sizes[code])
        elif code in (6, 7):
            self.take(self.byte())
        elif code in (10, 12):
            self.take(self.u32())
        elif code == 11:
            while self.byte():
                self.p -= 1
                self.name()
        elif code == 1:  # a list of strings inside a property
            while True:
                c = self.byte()
                if c == 0:
                    break
                if c not in (6, 12):
                    raise Malformed("list of non-strings")
                self.value(c)
        else:
            raise Malformed("value code %d" % code)

    def object_list(self):
        if self.byte() != 1:
            raise Malformed("no list")
        while True:
            if self.byte() == 0:
                return
            self.p -= 1
            if self.take(4) != b"TPF0":
                raise Malformed("signature")
            if self.d[self.p:self.p + 1] and self.d[self.p] & 0xF0 == 0xF0:
                flags = self.byte()
                if flags & 0x02:
                    c = self.byte()
                    if c not in (2, 3, 4):
                        raise Malformed("child position")
                    self.value(c)
            if not self.name():
                raise Malformed("empty class name")
            self.name()
            while self.name():
                self.value()
            if self.byte() != 0:
                raise Malformed("children")

    def plain_list(self):
        if self.byte() != 1:
            raise Malformed("no settings list")
        while True:
            c = self.byte()
            if c == 0:
                return
            self.value(c)


def layout_malformed(data, report):
    s = Stream(data)
    try:
        for _ in range(3 if report else 1):
            s.object_list()
        if report:
            s.plain_list()
    except Malformed as e:
        return str(e)
    return None


def rtf_unbalanced(data):
    """Whether the groups of an RTF text fail to close (escaped braces and \\bin data aside)."""
    if not data.startswith(b"{\\rtf"):
        return True
    depth, i = 0, 0
    while i < len(data):
        c = data[i]
        if c == 0x5C:  # backslash: a control symbol, or \binN followed by N raw bytes
            if data[i + 1:i + 4] == b"bin":
                j = i + 4
                while j < len(data) and (chr(data[j]).isdigit() or data[j] == 0x2D):
                    j += 1
                n = int(data[i + 4:j] or b"0") if data[i + 4:j].lstrip(b"-").isdigit() else 0
                i = j + (1 if j < len(data) and data[j] == 0x20 else 0) + max(n, 0)
                continue
            i += 2
            continue
        if c == 0x7B:
            depth += 1
        elif c == 0x7D:
            depth -= 1
            if depth == 0:
                return False
        i += 1
    return True


def classic_lines(data):
    """Lines as the classic import counts them: CR LF, LF or CR ends a line; a last line without an end counts."""
    n, i, open_line = 0, 0, False
    while i < len(data):
        c = data[i]
        if c in (0x0A, 0x0D):
            n += 1
            open_line = False
            if c == 0x0D and i + 1 < len(data) and data[i + 1] == 0x0A:
                i += 1
        else:
            open_line = True
        i += 1
    return n + (1 if open_line else 0)


def rfc_records(data):
    """Records by Python's csv module, or None where it gives up."""
    text = data[3:] if data.startswith(b"\xef\xbb\xbf") else data
    try:
        return sum(1 for _ in csv.reader(io.StringIO(text.decode("latin-1"), newline="")))
    except csv.Error:
        return None


# ---------------------------------------------------------------------------------------------

class Sweep:
    def __init__(self, batch, env, work, keep):
        self.batch, self.env, self.work, self.keep = batch, env, work, keep
        self.counts = {k: dict.fromkeys(COUNTS, 0) for k in KINDS}
        self.failures = []

    def call(self, kind, m, args):
        status, out, err = run(self.batch, args, self.env)
        c = self.counts[kind]
        c["runs"] += 1
        if status == "hang":
            c["hangs"] += 1
            self.failures.append((kind, m, args, "hang"))
        elif isinstance(status, str):
            c["crashes"] += 1
            self.failures.append((kind, m, args, status))
        elif status != 0:
            c["refused"] += 1
            if not err.strip() and not out.strip():
                c["silent_refusals"] += 1
                self.failures.append((kind, m, args, "refused without a message"))
        return status, out, err

    def wrong(self, kind, m, args, what):
        self.counts[kind]["wrong"] += 1
        self.failures.append((kind, m, args, what))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("batch")
    ap.add_argument("--mutants", type=int, default=300)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--records", type=int, default=400)
    ap.add_argument("--kinds", default=",".join(KINDS))
    ap.add_argument("--keep", help="copy the files of every failure here")
    a = ap.parse_args()
    kinds = [k for k in a.kinds.split(",") if k]
    for k in kinds:
        if k not in KINDS:
            sys.exit("unknown kind %s (kinds: %s)" % (k, ",".join(KINDS)))
    batch = os.path.abspath(a.batch)
    rng = random.Random(a.seed)
    work = tempfile.mkdtemp(prefix="addrova-sweep-")
    env = dict(os.environ, ADDROVA_HOME=os.path.join(work, "home"), QT_QPA_PLATFORM="offscreen")
    os.makedirs(env["ADDROVA_HOME"])
    sw = Sweep(batch, env, work, a.keep)
    base = os.path.join(work, "base")
    os.makedirs(base)
    dbf = os.path.join(base, "ADDR.DBF")
    status, _, _ = run(batch, ["demo", dbf, str(a.records)], env)
    if status != 0:
        sys.exit("cannot make the sample table: %s" % status)
    originals = {n: open(os.path.join(base, n), "rb").read() for n in os.listdir(base)}
    right = {}
    for verb in READING:
        if "--order" in verb:
            right[tuple(verb)] = run(batch, verb[:1] + [dbf] + verb[1:], env)[1]

    # The shipped layouts and letter, and a CSV written by the export.
    sysdata = os.path.join(env["ADDROVA_HOME"], "sysdata")
    run(batch, ["sysdata"], env)
    sources = {}
    for kind, name in (("label", "BIN00001.L"), ("envelope", "BIN00001.E"), ("report", "BIN00001.R")):
        if os.path.exists(os.path.join(sysdata, name)):
            sources[kind] = open(os.path.join(sysdata, name), "rb").read()
    rtf = os.path.join(base, "letter.rtf")
    if run(batch, ["letter-export", "Business Letter", rtf], env)[0] == 0:
        sources["rtf"] = open(rtf, "rb").read()
        os.remove(rtf)
    small = os.path.join(work, "SMALL.DBF")
    run(batch, ["demo", small, "40"], env)
    text = os.path.join(work, "small.csv")
    if run(batch, ["export", small, "--text", text], env)[0] == 0:
        sources["csv"] = open(text, "rb").read()
    empty = os.path.join(work, "empty")
    os.makedirs(empty)
    run(batch, ["create", os.path.join(empty, "DEST.DBF")], env)
    empty_files = {n: open(os.path.join(empty, n), "rb").read() for n in os.listdir(empty)}
    kinds = [k for k in kinds if k in ("dbf", "cdx", "fpt") or k in sources]
    table_file = {"dbf": "ADDR.DBF", "cdx": "ADDR.CDX", "fpt": "ADDR.FPT"}

    for m in range(a.mutants):
        kind = kinds[m % len(kinds)]
        case = os.path.join(work, "m%04d" % m)
        os.makedirs(case)
        sw.counts[kind]["mutants"] += 1
        if kind in table_file:
            tables(sw, kind, m, case, originals, table_file[kind], right, rng)
        elif kind in ("label", "envelope"):
            path = os.path.join(case, "BIN00001." + kind[0].upper())
            data = mutate(sources[kind], rng)
            open(path, "wb").write(data)
            bad = layout_malformed(data, False)
            # Label mutants are read as envelopes too: the class registries differ.
            for as_kind in (["label", "envelope"] if kind == "label" else [kind]):
                png = os.path.join(case, as_kind + ".png")
                args = ["render-layout", path, "--kind", as_kind, "--png", png]
                status, _, _ = sw.call(kind, m, args)
                if status == 0 and bad:
                    sw.wrong(kind, m, args, "rendered a malformed stream (%s)" % bad)
                elif status == 0 and not os.path.exists(png):
                    sw.wrong(kind, m, args, "success without a picture")
        elif kind == "report":
            data = mutate(sources[kind], rng)
            open(os.path.join(sysdata, "BIN00001.R"), "wb").write(data)
            open(os.path.join(case, "BIN00001.R"), "wb").write(data)
            pdf = os.path.join(case, "out.pdf")
            args = ["report", small, "--report", "Phone list", "--pdf", pdf]
            status, _, _ = sw.call(kind, m, args)
            bad = layout_malformed(data, True)
            if status == 0 and bad:
                sw.wrong(kind, m, args, "printed a malformed stream (%s)" % bad)
            elif status == 0 and not (os.path.exists(pdf) and open(pdf, "rb").read(5) == b"%PDF-"):
                sw.wrong(kind, m, args, "success without a PDF")
            open(os.path.join(sysdata, "BIN00001.R"), "wb").write(sources[kind])
        elif kind == "rtf":
            letters(sw, m, case, mutate_text(sources["rtf"], rng))
        elif kind == "csv":
            texts(sw, m, case, mutate_text(sources["csv"], rng), empty_files)
        if (m + 1) % 25 == 0:
            print("%d mutants, %d failures" % (m + 1, len(sw.failures)), flush=True)
        if a.keep and any(f[1] == m for f in sw.failures):
            shutil.copytree(case, os.path.join(a.keep, "m%04d" % m))
        shutil.rmtree(case)
    shutil.rmtree(work)
    for kind, m, args, what in sw.failures[:30]:
        shown = " ".join(os.path.basename(x) if x.startswith("/") else x for x in args)
        print("%s mutant %d: %s: %s" % (kind, m, shown, what))
    print("%-9s %s" % ("kind", " ".join("%8s" % c.replace("_", " ")[:8] for c in COUNTS)))
    for k in kinds:
        print("%-9s %s" % (k, " ".join("%8d" % sw.counts[k][c] for c in COUNTS)))
    bad = sum(sw.counts[k][c] for k in kinds for c in ("silent_refusals", "crashes", "hangs", "wrong",
                                                        "changed_on_failure"))
    sys.exit(1 if bad else 0)


def tables(sw, kind, m, case, originals, target, right, rng):
    for n, data in originals.items():
        open(os.path.join(case, n), "wb").write(data)
    open(os.path.join(case, target), "wb").write(mutate(originals[target], rng))
    table = os.path.join(case, "ADDR.DBF")
    for verb in READING:
        args = verb[:1] + [table] + verb[1:]
        status, out, _ = sw.call(kind, m, args)
        if kind == "cdx" and status == 0 and tuple(verb) in right and out != right[tuple(verb)]:
            sw.wrong(kind, m, args, "ordered output differs from the undamaged file's")
    for verb in WRITING:
        before = {n: open(os.path.join(case, n), "rb").read() for n in os.listdir(case)}
        args = verb[:1] + [table] + verb[1:]
        status, _, _ = sw.call(kind, m, args)
        if status != 0:
            after = {n: open(os.path.join(case, n), "rb").read() for n in os.listdir(case)}
            if after != before:
                sw.counts[kind]["changed_on_failure"] += 1
                sw.failures.append((kind, m, args, "failed and changed the files"))


def letters(sw, m, case, data):
    path = os.path.join(case, "in.rtf")
    open(path, "wb").write(data)
    description = "Sweep %d" % m
    args = ["letter-import", description, path]
    status, _, err = sw.call("rtf", m, args)
    if status != 0:
        return
    if rtf_unbalanced(data) and b"stored what could be read" not in err:
        sw.wrong("rtf", m, args, "stored a damaged RTF without a warning")
    out = os.path.join(case, "out.rtf")
    status, _, _ = sw.call("rtf", m, ["letter-export", description, out])
    if status != 0:
        sw.wrong("rtf", m, args, "the stored letter cannot be exported")
        return
    again = ["letter-import", description + " again", out]
    status, _, err = sw.call("rtf", m, again)
    if status != 0 or b"stored what could be read" in err:
        sw.wrong("rtf", m, again, "the exported letter does not read back cleanly")


def texts(sw, m, case, data, empty_files):
    path = os.path.join(case, "in.csv")
    open(path, "wb").write(data)
    for rfc in (False, True):
        dest = os.path.join(case, "rfc" if rfc else "classic")
        os.makedirs(dest)
        for n, d in empty_files.items():
            open(os.path.join(dest, n), "wb").write(d)
        table = os.path.join(dest, "DEST.DBF")
        args = ["import-csv", table, path, "--map", "1=LNAME,2=FNAME"] + (["--rfc4180"] if rfc else [])
        status, out, _ = sw.call("csv", m, args)
        if status != 0:
            continue
        expected = rfc_records(data) if rfc else classic_lines(data)
        if rfc and expected is not None:
            expected -= 1  # the title line
        _, counted, _ = sw.call("csv", m, ["count", table])
        got = int(counted.split()[0]) if counted.split() and counted.split()[0].isdigit() else -1
        if expected is not None and got != expected:
            sw.wrong("csv", m, args, "%d records imported, the file holds %d" % (got, expected))
        written = [w for w in out.decode("utf-8", "replace").split(",") if w.strip().startswith("written ")]
        if written and int(written[0].split()[1]) != got:
            sw.wrong("csv", m, args, "the summary says %s, the file holds %d" % (written[0].strip(), got))
        status, _, _ = sw.call("csv", m, ["check", table])
        if status != 0:
            sw.wrong("csv", m, args, "the address file does not check after the import")


if __name__ == "__main__":
    main()
