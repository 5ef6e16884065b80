#!/usr/bin/python3
"""Bulk changes of addrova-batch killed, failed and starved of disk space.

Usage: bulk_run_test.py BATCH MODE CASE [--sparse]
  MODE  kill      kill -9 at random moments spread over a run on a large file
        fault     ADDROVA_FAULT=crash:N and any:N for the file operations of a run on a small file
        diskfull  a small tmpfs (when the test may mount one) and RLIMIT_FSIZE that fill up during the run
  CASE  one of the names in CASES, or "list"
  --sparse  fewer operation numbers and amounts of room (for a sanitizer build)

The rule checked after every interruption, read with this file's own xBase reader:
  - a run that exits 0 leaves the state after the run; one that fails says the disk is full (in the
    form "<Verb> failed after N of M records: ... The address file was left as it was." when it says
    how far it came), exits non-zero and leaves the records as they were (the index too), without run
    record, temporary file or part of a safety copy; a failure after the change was made exits 0;
  - a killed run leaves the state before or after the run, or a run record: then `check` exits 1 naming
    the interrupted run, any verb refuses the file, and `restore` gives the records back byte for byte
    (`restore --keep-current` keeps each record as it was or as the run made it); afterwards `check`
    exits 0 and no hidden temporary file is left;
  - an export leaves its source as it was and its target absent, as it was, or complete;
  - a dated safety copy that bears its final name is whole, index included.
Records compare byte for byte (deleted flag included) with their memo texts; an index by its bytes or,
when those differ, by the keys of every tag as Perl's index_dump reads them.

ADDROVA_CRASH_ROUNDS=N: N kills per case (default 4) and every operation number in fault mode.
"""
import filecmp
import os
import random
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

BATCH = ""
LONG = int(os.environ.get("ADDROVA_CRASH_ROUNDS", "0") or 0)
SPARSE = False  # fewer operation numbers and room sizes (for slow builds, e.g. with sanitizers)

# ---------------------------------------------------------------------------------------------
# An xBase reader and writer of its own (dBASE III / FoxPro 2 tables with FPT memos)


class Table:
    """The records of a table: the raw bytes (deleted flag included) and the text of every memo."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if len(data) < 32:
            raise ValueError(f"{path}: {len(data)} bytes, no header")
        count, hlen, rlen = struct.unpack_from("<IHH", data, 4)
        fields, off, at = [], 1, 32
        while at < hlen and data[at] != 0x0D:
            name = data[at:at + 11].split(b"\0")[0].decode("latin-1")
            ftype, width, dec = chr(data[at + 11]), data[at + 16], data[at + 17]
            fields.append((name, ftype, width, dec, off))
            off += width
            at += 32
        if off != rlen:
            raise ValueError(f"{path}: record length {rlen}, fields {off}")
        end = hlen + count * rlen
        if len(data) < end:
            raise ValueError(f"{path}: {count} records need {end} bytes, the file has {len(data)}")
        self.path = path
        self.fields = tuple((n, t, w, d) for n, t, w, d, _ in fields)
        self.count = count
        self.rlen = rlen
        self.raw = data[hlen:end]
        self.memos = {}
        memo_fields = [(o, w) for _, t, w, _, o in fields if t == "M"]
        if memo_fields:
            self._read_memos(path, memo_fields)

    def _read_memos(self, path, memo_fields):
        stem = os.path.splitext(path)[0]
        fpt = next((stem + e for e in (".FPT", ".fpt") if os.path.exists(stem + e)), None)
        memo = open(fpt, "rb").read() if fpt else b""
        block = struct.unpack_from(">H", memo, 6)[0] if len(memo) >= 8 else 0
        for i in range(self.count):
            rec = self.raw[i * self.rlen:(i + 1) * self.rlen]
            for o, w in memo_fields:
                ptr = rec[o:o + w]
                if w == 4:
                    n = struct.unpack("<I", ptr)[0]
                elif ptr.strip(b" \0"):
                    n = int(ptr)
                else:
                    n = 0
                if n == 0:
                    continue
                at = n * block
                if not block or at + 8 > len(memo):
                    raise ValueError(f"{path}: record {i + 1} points to memo block {n} past the memo file")
                length = struct.unpack_from(">I", memo, at + 4)[0]
                if at + 8 + length > len(memo):
                    raise ValueError(f"{path}: record {i + 1}: memo block {n} runs past the memo file")
                self.memos[(i, o)] = memo[at + 8:at + 8 + length]

    def records(self):
        """Every record as (raw bytes, memo texts), for comparisons one by one."""
        by = {}
        for (r, o), m in self.memos.items():
            by.setdefault(r, []).append((o, m))
        return [(self.raw[i * self.rlen:(i + 1) * self.rlen], tuple(sorted(by.get(i, ())))) for i in range(self.count)]

    def __eq__(self, other):
        if not isinstance(other, Table):
            return False
        return (self.fields, self.count, self.raw, self.memos) == (other.fields, other.count, other.raw, other.memos)

    def text(self, i, name):
        o = 1
        for n, _, w, _ in self.fields:
            if n == name:
                return self.raw[i * self.rlen + o:i * self.rlen + o + w].decode("cp1252").rstrip()
            o += w
        raise KeyError(name)


def write_table(path, fields, rows):
    """A FoxPro 2 table with an FPT memo file: fields (name, width) of type C, a MEMO field of type M."""
    rlen = 1 + sum(10 if n == "MEMO" else w for n, w in fields)
    hlen = 32 + 32 * len(fields) + 1
    head = struct.pack("<BBBBIHH", 0xF5, 124, 1, 1, len(rows), hlen, rlen) + bytes(20)
    desc = b""
    for n, w in fields:
        t, w = (b"M", 10) if n == "MEMO" else (b"C", w)
        desc += n.encode().ljust(11, b"\0") + t + bytes(4) + bytes([w, 0]) + bytes(14)
    memo = bytearray(512)
    body = bytearray()
    for row in rows:
        body += b" "
        for n, w in fields:
            v = row.get(n, "").encode("cp1252")
            if n == "MEMO":
                if v:
                    blockno = len(memo) // 64
                    memo += struct.pack(">II", 1, len(v)) + v
                    memo += bytes(-len(memo) % 64)
                    body += str(blockno).rjust(10).encode()
                else:
                    body += b" " * 10
            else:
                body += v[:w].ljust(w)
    struct.pack_into(">I", memo, 0, len(memo) // 64)
    struct.pack_into(">H", memo, 6, 64)
    with open(path, "wb") as f:
        f.write(head + desc + b"\r" + body + b"\x1a")
    with open(os.path.splitext(path)[0] + ".FPT", "wb") as f:
        f.write(memo)


# ---------------------------------------------------------------------------------------------
# The cases

FIRST_GENERATION = [("LNAME", 30), ("FNAME", 30), ("MIDDLE", 1), ("TITLE", 30), ("ORG", 30), ("STREET", 40),
                    ("CITY", 30), ("STATE", 20), ("ZIP", 10), ("COUNTRY", 30), ("PHONE", 30), ("EMAIL", 40),
                    ("FAX", 40), ("NOTES", 30), ("PREFIX", 12), ("CARRIER", 4), ("DATE", 8), ("MEMO", 10)]
CSV_MAP = "1=PREFIX,2=FNAME,3=MIDDLE,4=LNAME,5=TITLE,6=ORG,7=STREET,8=STREET2,9=CITY,10=STATE,11=ZIP,12=COUNTRY," \
          "13=PHONE,15=EMAIL,17=DATE,18=CODES"


class Case:
    def __init__(self, name, args, big, source=None, unit="records", export=None, changes=True):
        self.name = name
        self.args = args            # the verb's arguments, {F} the address file, {S} the source, {O} the target
        self.big = big              # records of the address file in kill mode
        self.source = source        # None, "dbf", "older1", "older2" or "csv"
        self.unit = unit
        self.export = export        # None, "dbf" or "text"
        self.changes = changes      # False when the run rewrites the index only


# Sizes in kill mode: runs of about a second on an idle machine, while `check` after each kill,
# which reads every tag (about three times as long per record as these verbs), stays within seconds.
CASES = {c.name: c for c in [
    Case("convert-case", "convert-case {F} --fields LNAME,FNAME,CITY,STREET --to upper", 240000),
    Case("convert-case-no-copy", "convert-case {F} --fields FNAME,STREET --to lower --no-safety-copy", 240000),
    Case("replace", "replace {F} --field STREET --contains e --replace-match E --no-safety-copy", 320000),
    Case("delete", "delete {F} --filter ZIP<>\"00001\"", 270000),
    Case("statezip", "statezip {F} --tag", 175000),
    Case("pack", "pack {F}", 150000),
    Case("reindex", "reindex {F}", 150000, changes=False),
    Case("export-dbf", "export {F} --dbf {O}", 400000, export="dbf"),
    Case("export-text", "export {F} --text {O} --filter STATE<>\"NY\"", 500000, export="text"),
    Case("import-csv", "import-csv {F} {S} --map " + CSV_MAP, 36000, source="csv", unit="lines"),
    Case("import-dbf", "import-dbf {F} {S}", 36000, source="dbf"),
    Case("import-older-1", "import-older {F} {S} --generation 1", 36000, source="older1"),
    Case("import-older-2", "import-older {F} {S} --generation 2", 36000, source="older2"),
]}

# ---------------------------------------------------------------------------------------------
# Runs


def number(text):
    return int(text.replace(",", ""))


def env_for(extra=None):
    env = {k: v for k, v in os.environ.items() if k != "ADDROVA_FAULT"}
    env.update(extra or {})
    return env


def batch(args, extra_env=None, limit=None, timeout=900):
    """Runs addrova-batch; limit sets RLIMIT_FSIZE for it (with SIGXFSZ ignored)."""
    def preexec():
        if limit is not None:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return subprocess.run([BATCH] + args, capture_output=True, text=True, errors="replace", env=env_for(extra_env),
                          preexec_fn=preexec if limit is not None else None, timeout=timeout)


def must(args, what):
    r = batch(args)
    if r.returncode != 0:
        raise RuntimeError(f"{what}: {' '.join(args)} exited {r.returncode}: {r.stderr.strip()}")
    return r


class Fixture:
    """A folder with the address file before the run, the source of an import, and the data folder
    in which each round works on W.DBF."""

    def __init__(self, case, records, root, data=None):
        self.case = case
        self.root = root
        self.data = data or os.path.join(root, "data")
        os.makedirs(self.data, exist_ok=True)
        os.environ["ADDROVA_HOME"] = os.path.join(root, "home")
        base = os.path.join(root, "base")
        os.makedirs(base, exist_ok=True)
        self.base = os.path.join(base, "W.DBF")
        must(["demo", self.base, str(records), "--seed", "11"], "demo file")
        # Deleted records for pack, questionable ZIP codes for statezip.
        must(["delete", self.base, "--filter", 'STATE="TX"', "--no-safety-copy"], "fixture")
        must(["replace", self.base, "--field", "ZIP", "--contains", "3", "--set", "00001", "--no-safety-copy"],
             "fixture")
        for f in os.listdir(base):
            if not f.startswith("W."):
                os.remove(os.path.join(base, f))
        self.file = os.path.join(self.data, "W.DBF")
        self.runrec = self.file + ".run"
        # An export writes into a folder of its own, beside a small table whose writable open removes
        # the temporary files of dead processes there.
        self.out = os.path.join(self.data, "out")
        self.target = os.path.join(self.out, "OUT.DBF" if case.export == "dbf" else "OUT.TXT")
        if case.export:
            must(["demo", os.path.join(root, "T.DBF"), "10", "--seed", "13"], "folder table")
        self.source = self._make_source(2 * records) if case.source else ""
        self.old = self._make_old_target() if case.export else None
        self.before = Table(self.base)
        self.before_cdx = open(os.path.join(base, "W.CDX"), "rb").read()
        self.args = [a.replace("{F}", self.file).replace("{S}", self.source).replace("{O}", self.target)
                     for a in case.args.split(" ")]

    def _make_source(self, records):
        src = os.path.join(self.root, "src")
        os.makedirs(src, exist_ok=True)
        demo = os.path.join(src, "DEMO.DBF")
        must(["demo", demo, str(records), "--seed", "12"], "import source")
        kind = self.case.source
        if kind in ("dbf", "older2"):
            return demo
        if kind == "csv":
            out = os.path.join(src, "LINES.TXT")
            must(["export", demo, "--text", out], "import source")
            return out
        t = Table(demo)
        rows = []
        for i, (raw, memos) in enumerate(t.records()):
            row = {n: t.text(i, n) for n, _ in FIRST_GENERATION if n not in ("NOTES", "CARRIER", "MEMO")}
            row["NOTES"] = t.text(i, "CODES")
            row["CARRIER"] = "C%03d" % (i % 50)
            if memos:
                row["MEMO"] = memos[0][1].decode("cp1252")
            rows.append(row)
        path = os.path.join(src, "OLD1.DBF")
        write_table(path, FIRST_GENERATION, rows)
        return path

    def _make_old_target(self):
        """The files of an earlier export to the same target."""
        old = os.path.join(self.root, "old")
        os.makedirs(old)
        out = os.path.join(old, os.path.basename(self.target))
        must(["export", self.base, "--" + self.case.export, out, "--filter", 'STATE="NY"'], "older target")
        return {n: open(os.path.join(old, n), "rb").read() for n in os.listdir(old)}

    def reset(self, old_target=None):
        for f in os.listdir(self.data):
            p = os.path.join(self.data, f)
            shutil.rmtree(p) if os.path.isdir(p) else os.remove(p)
        for e in (".DBF", ".CDX", ".FPT"):
            shutil.copyfile(self.base[:-4] + e, self.file[:-4] + e)
        if self.case.export:
            os.makedirs(self.out)
            for e in (".DBF", ".CDX", ".FPT"):
                shutil.copyfile(os.path.join(self.root, "T" + e), os.path.join(self.out, "T" + e))
        for name, content in (old_target or {}).items():
            with open(os.path.join(self.out, name), "wb") as f:
                f.write(content)

    def target_files(self):
        """The export's target: its files by name, or None when it is absent."""
        names = ["OUT.DBF", "OUT.FPT", "OUT.CDX"] if self.case.export == "dbf" else ["OUT.TXT"]
        got = {}
        for n in names:
            p = os.path.join(self.out, n)
            if os.path.exists(p):
                got[n] = open(p, "rb").read()
        return got or None

    def source_unchanged(self):
        return all(filecmp.cmp(self.base[:-4] + e, self.file[:-4] + e, shallow=False) for e in (".DBF", ".CDX", ".FPT"))

    def hidden(self):
        folders = [self.data] + ([self.out] if self.case.export else [])
        return sorted(f for d in folders for f in os.listdir(d) if f.startswith("."))

    def markers(self):
        """The commit markers of a change that the next open completes (a pack's)."""
        return sorted(f for f in os.listdir(self.data) if f.startswith("W.DBF.") and f.endswith("-commit"))

    def copies(self):
        return sorted(f for f in os.listdir(self.data) if re.match(r"W_\d{8}_\d{6}", f))


class Checker:
    """The rule, checked on the data folder after one run; counts outcomes and collects breaks."""

    def __init__(self, fx):
        self.fx = fx
        self.breaks = {}
        self.causes = ("the disk is full",)  # the words for the error the runs meet
        self.counts = {}
        self.after = None
        self.after_target = None
        self.old_target = None

    def count(self, what):
        self.counts[what] = self.counts.get(what, 0) + 1

    def broken(self, label, text):
        """A break of the rule; the first of each kind is printed with its run."""
        kind = re.sub(r"\d[\d,]*", "N", re.sub(r"/\S*/", "", text))[:160]
        if kind not in self.breaks:
            print(f"BROKEN {self.fx.case.name} {label}: {text}", flush=True)
        self.breaks[kind] = self.breaks.get(kind, 0) + 1
        self.count("broken")

    def reference(self):
        """The run without interruption: the state after it (and the target of an export)."""
        self.fx.reset(self.old_target)
        start = time.monotonic()
        r = batch(self.fx.args)
        took = time.monotonic() - start
        if r.returncode != 0:
            raise RuntimeError(f"the uninterrupted run exited {r.returncode}: {r.stderr.strip()}")
        self.after = Table(self.fx.file)
        self.after_target = self.read_target(self.fx.target_files())
        if self.fx.case.export is None and self.fx.case.changes and self.after == self.fx.before:
            raise RuntimeError("the uninterrupted run changed no record")
        leftovers = self.fx.hidden() + ([self.fx.runrec] if os.path.exists(self.fx.runrec) else [])
        if leftovers:
            raise RuntimeError(f"the uninterrupted run left {leftovers}")
        return took, r

    def read_target(self, files):
        if files is None:
            return None
        if self.fx.case.export == "text":
            return files
        if "OUT.DBF" not in files:  # a memo file alone is no table
            return None
        tmp = os.path.join(self.fx.root, "target")
        shutil.rmtree(tmp, ignore_errors=True)
        os.makedirs(tmp)
        for n, content in files.items():
            with open(os.path.join(tmp, n), "wb") as f:
                f.write(content)
        try:
            return Table(os.path.join(tmp, "OUT.DBF"))
        except (ValueError, FileNotFoundError) as e:
            return f"unreadable: {e}"

    def settle(self, label):
        """check exits 0 and leaves no run record and no hidden file."""
        r = batch(["check", os.path.join(self.fx.out, "T.DBF") if self.fx.case.export else self.fx.file])
        if r.returncode != 0:
            self.broken(label, f"check exits {r.returncode}: {(r.stdout + r.stderr).strip()[:300]}")
        if os.path.exists(self.fx.runrec):
            self.broken(label, "the run record is still there after check")
        if self.fx.hidden():
            self.broken(label, f"temporary files left after check: {self.fx.hidden()}")
        if self.fx.markers():
            self.broken(label, f"the commit marker is still there after check: {self.fx.markers()}")

    def index_same(self, label, want_cdx, cdx=None):
        """The index holds the keys it held (the same bytes, or the same keys by Perl's index_dump)."""
        cdx = cdx or self.fx.file[:-4] + ".CDX"
        got = open(cdx, "rb").read() if os.path.exists(cdx) else b""
        if got == want_cdx:
            return
        want_path = os.path.join(self.fx.root, "want.CDX")
        with open(want_path, "wb") as f:
            f.write(want_cdx)
        if not shutil.which("index_dump"):
            self.broken(label, "the index file differs (index_dump is missing to compare its keys)")
            return
        tags = subprocess.run(["index_dump", "--type=char", want_path], capture_output=True, text=True).stdout.split()
        for tag in tags:
            a = subprocess.run(["index_dump", "--type=char", want_path, tag], capture_output=True).stdout
            b = subprocess.run(["index_dump", "--type=char", cdx, tag], capture_output=True).stdout
            if a != b:
                self.broken(label, f"tag {tag} of {os.path.basename(cdx)} holds other keys than before the run")
                return

    def state(self, label):
        try:
            return Table(self.fx.file)
        except (ValueError, FileNotFoundError) as e:
            self.broken(label, f"the address file cannot be read: {e}")
            return None

    def check_copies(self, label, failed):
        """Every dated safety copy that bears its final name holds the records before the run; a failed
        run leaves no part of one."""
        names = self.fx.copies()
        for n in names:
            if not n.endswith(".DBF"):
                if n[:-4] + ".DBF" not in names:
                    if failed:
                        self.broken(label, f"the failed run left {n}, a part of its safety copy")
                    self.count("safety copy parts without their table")
                continue
            for e in (".FPT", ".CDX"):
                if n[:-4] + e not in names:
                    self.broken(label, f"the safety copy {n} has no {e}")
            try:
                if Table(os.path.join(self.fx.data, n)) != self.fx.before:
                    self.broken(label, f"the safety copy {n} differs from the file before the run")
                elif n[:-4] + ".CDX" in names:
                    self.index_same(label, self.fx.before_cdx, os.path.join(self.fx.data, n[:-4] + ".CDX"))
            except (ValueError, FileNotFoundError) as e:
                self.broken(label, f"the safety copy {n} cannot be read: {e}")
            self.count("safety copy")

    def check_export(self, label, rc):
        files = self.fx.target_files()
        t = self.read_target(files)
        if files and "OUT.DBF" not in files and self.fx.case.export == "dbf" and rc == 0:
            self.broken(label, f"the export exited 0 leaving {', '.join(sorted(files))} without its table")
        elif t is None:
            # A cut between the renames may leave the new memo file alone: no table opens from it.
            self.count("target absent")
            if rc == 0:
                self.broken(label, "the export exited 0 without its target")
        elif t == self.after_target:
            self.count("target complete")
            if rc not in (0, None):
                self.broken(label, f"the export exited {rc} but its target is complete")
        elif self.old_target is not None and t == self.read_target(self.old_target):
            self.count("target as it was")
            if rc == 0:
                self.broken(label, "the export exited 0 leaving the old target")
        else:
            self.broken(label, "the target is neither absent, as it was, nor complete")

    def failed_run(self, label, r):
        """A run that reported an error: the disk-full message, the records and index as before."""
        msg = (r.stdout + r.stderr).strip()
        said = r.stderr.strip()[-300:] or msg[-300:]
        self.count("failed")
        if self.fx.markers():
            self.broken(label, f"the failed run left {self.fx.markers()}: the next open completes the change "
                               f"it reported as failed: {said}")
            return
        words = next((c for c in self.causes if c in msg), None)
        if words is None:
            self.broken(label, f"exit {r.returncode} without '{self.causes[0]}': {said}")
            words = self.causes[0]
        # The cause, perhaps with the file it concerns in brackets.
        cause = re.escape(words) + r"(?: \([^)]*\))?"
        m = re.search(r"\w[\w ]* failed after ([\d,]+)(?: of ([\d,]+))? (\w+): ", msg)
        if m:
            if not m.group(2):
                self.broken(label, f"the message does not say of how many {self.fx.case.unit}: {said}")
            elif m.group(3) != self.fx.case.unit or number(m.group(1)) > number(m.group(2)):
                self.broken(label, f"the message counts wrongly: {m.group(0)}")
            if not re.search(r"failed after [^:]*: " + cause + r"\. The address file was left as it was\.", msg):
                self.broken(label, f"the message does not end '{words}. The address file was left as it was.': "
                                   f"{said}")
        elif re.search(r"\w[\w ]* did not start: " + cause + r"\. The address file was not changed\.", msg):
            self.count("failed before the change")
        if os.path.exists(self.fx.runrec):
            self.broken(label, "the failed run left its run record")
        if self.fx.hidden():
            self.broken(label, f"the failed run left temporary files: {self.fx.hidden()}")
        t = self.state(label)
        if t is not None and t == self.after and self.fx.case.changes:
            self.broken(label, f"exit {r.returncode} after the change was made (a failure after it must exit 0): {said}")
        elif t is not None and t != self.fx.before:
            self.broken(label, "the failed run changed the records")
        elif t is not None:
            self.index_same(label, self.fx.before_cdx)

    def finished_run(self, label):
        t = self.state(label)
        if self.fx.case.export is None and t is not None and t != self.after:
            self.broken(label, "exit 0 without the state after the run")
        self.count("completed")

    def interrupted(self, label):
        """After a kill: before, after, or a run record that check reports and restore undoes (every
        second time restore --keep-current keeps what the run did instead). Returns the label with
        the way out taken."""
        if self.fx.markers():
            # Killed about its commit: the next open completes the change (or drops a marker that was
            # not whole). Until then the files on the disk may mix old and new.
            try:
                t = Table(self.fx.file)
            except (ValueError, FileNotFoundError):
                t = None
            if t != self.fx.before and t != self.after:
                self.count("files mixed until the next open")
            batch(["check", self.fx.file])
            t = self.state(label)
            if t == self.after:
                self.count("completed by the next open")
            elif t == self.fx.before:
                self.count("undone by the next open")
            elif t is not None:
                self.broken(label, "after a commit marker the next open left neither the state before nor after")
            return label
        if not os.path.exists(self.fx.runrec):
            t = self.state(label)
            if t is None:
                return label
            if t == self.fx.before:
                self.count("before")
            elif t == self.after:
                self.count("after")
            else:
                self.broken(label, "no run record and the records are neither as before nor as after the run")
            return label
        self.count("run record")
        restore_mode = "keep" if self.counts["run record"] % 2 == 0 else "restore"
        r = batch(["count", self.fx.file])
        if r.returncode == 0 or "was interrupted" not in r.stdout + r.stderr:
            self.broken(label, f"count opens a file with an interrupted run: exit {r.returncode}: "
                               f"{(r.stdout + r.stderr).strip()[:200]}")
        r = batch(["check", self.fx.file])
        msg = (r.stdout + r.stderr).strip()
        # A run cut before it knew its total (the lines of a text file) says how far it came alone.
        m = re.search(r"The last (.+?) on W\.DBF was interrupted after ([\d,]+)(?: of ([\d,]+))? (records|lines)\.", msg)
        if r.returncode != 1 or not m:
            self.broken(label, f"check on an interrupted run exits {r.returncode}: {msg[:300]}")
        elif m.group(3) is None and m.group(4) != "lines":
            self.broken(label, f"check does not say of how many records: {m.group(0)}")
        elif m.group(3) is not None and number(m.group(2)) > number(m.group(3)):
            self.broken(label, f"check counts wrongly: {m.group(0)}")
        label += ", then restore" + (" --keep-current" if restore_mode == "keep" else "")
        args = ["restore", self.fx.file] + (["--keep-current"] if restore_mode == "keep" else [])
        r = batch(args)
        if r.returncode != 0:
            self.broken(label, f"{' '.join(args[:1] + args[2:])} exits {r.returncode}: {(r.stdout + r.stderr)[:300]}")
            return label
        t = self.state(label)
        if t is None:
            return label
        if restore_mode == "restore":
            self.count("restored")
            if t != self.fx.before:
                self.broken(label, "restore did not give back the records before the run")
            return label
        self.count("kept")
        # Kept as the run left it: every record as it was or as the run made it; appended records in order.
        if t.fields != self.fx.before.fields:
            self.broken(label, "--keep-current changed the fields")
            return label
        mine, old, new = t.records(), self.fx.before.records(), self.after.records()
        if self.fx.case.source:
            if mine[:len(old)] != old or mine[len(old):] != new[len(old):len(mine)] or len(mine) > len(new):
                self.broken(label, "--keep-current: the records are not those before plus a part of the import")
        elif len(mine) != len(old) or any(m != a and m != b for m, a, b in zip(mine, old, new)):
            self.broken(label, "--keep-current: a record is neither as it was nor as the run made it")
        return label

    def after_run(self, label, r, interrupted):
        """Everything the rule says about the data folder after one run."""
        if self.fx.case.export:
            if r is not None and r.returncode not in (0, None) and not interrupted:
                msg = (r.stdout + r.stderr).strip()
                if not any(c in msg for c in self.causes):
                    self.broken(label, f"exit {r.returncode} without '{self.causes[0]}': "
                                       f"{r.stderr.strip()[-300:] or msg[-300:]}")
                if self.fx.hidden():
                    self.broken(label, f"the failed export left temporary files: {self.fx.hidden()}")
                self.count("failed")
            if not self.fx.source_unchanged():
                self.broken(label, "the export changed its source")
            if os.path.exists(self.fx.runrec):
                self.broken(label, "the export left a run record beside its source")
            self.check_export(label, None if interrupted else r.returncode)
        elif interrupted:
            label = self.interrupted(label)
        elif r.returncode == 0:
            self.finished_run(label)
        else:
            self.failed_run(label, r)
        self.check_copies(label, failed=not interrupted and r.returncode != 0)
        self.settle(label)


# ---------------------------------------------------------------------------------------------
# Modes


def killed(args, delay):
    """Starts the run and kills it after delay seconds: (True, None) when it was still running, else
    (False, the finished run)."""
    p = subprocess.Popen([BATCH] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env_for())
    try:
        out, err = p.communicate(timeout=delay)
        return False, subprocess.CompletedProcess(args, p.returncode, out.decode(errors="replace"),
                                                  err.decode(errors="replace"))
    except subprocess.TimeoutExpired:
        p.send_signal(signal.SIGKILL)
        p.communicate()
        return True, None


def kill_mode(case, root):
    fx = Fixture(case, case.big, root)
    ck = Checker(fx)
    took, _ = ck.reference()
    rounds = LONG or 4
    rng = random.Random(f"{case.name}-{rounds}")
    for n in range(rounds):
        # Spread over the whole run: the n-th kill falls in the n-th slice of its duration.
        delay = took * (n + rng.random()) / rounds
        # Exports alternate between a new target and one that replaces an older file.
        ck.old_target = fx.old if n % 2 == 0 else None
        fx.reset(ck.old_target)
        start = time.monotonic()
        was_running, r = killed(fx.args, delay)
        ck.count("killed" if was_running else "finished before the kill")
        if not was_running:
            took = min(took, time.monotonic() - start)  # the reference run was slow: aim earlier
        ck.after_run(f"kill {n + 1} at {delay:.2f}s", r, interrupted=was_running)
        for c in fx.copies():
            os.remove(os.path.join(fx.data, c))
    return ck, f"run {took:.2f}s, {rounds} kills"


def operation_numbers():
    """Operation numbers to try: all of the first ones, then growing steps (all of them in a long run)."""
    dense, growth = (8, 2) if SPARSE else (24, 5)
    n = 1
    while True:
        yield n
        n += 1 if LONG or n < dense else max(1, n // growth)


def fault_sequence(fx, ck):
    """crash:N and any:N over the run's file operations; returns what was tried."""
    def one(spec, n):
        fx.reset(ck.old_target)
        r = batch(fx.args, {"ADDROVA_FAULT": f"{spec}:{n}"})
        label = f"{spec}:{n}" + (" over an older target" if ck.old_target else "")
        if spec == "crash":
            crashed = r.returncode != 0
            ck.after_run(label, r, interrupted=crashed)
            return not crashed
        ck.after_run(label, r, interrupted=False)
        return r.returncode == 0

    # crash:N until the run goes through: that is past its last file operation.
    tried, last = [], 0
    for n in operation_numbers():
        if n > 20000:
            raise RuntimeError("the run never ends under crash:N")
        if one("crash", n):
            break
        tried.append(n)
        last = n
    # The exact end by bisection, then the last operations one by one.
    lo, hi = last, n
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if one("crash", mid):
            hi = mid
        else:
            tried.append(mid)
            lo = mid
    end = hi
    for m in range(max(1, end - (3 if SPARSE else 8)), end):
        if m not in tried:
            tried.append(m)
            one("crash", m)
    tried.sort()
    for n in tried + [end]:
        one("any", n)
    return f"{end - 1} file operations, {len(tried)} tried"


def fault_mode(case, root):
    fx = Fixture(case, 300, root)
    ck = Checker(fx)
    ck.reference()
    notes = []
    # An export once to a new target, once over an older one.
    for old in ([None, fx.old] if case.export else [None]):
        ck.old_target = old
        notes.append(fault_sequence(fx, ck))
    return ck, "; ".join(notes)


def can_mount():
    return os.geteuid() == 0 and shutil.which("mount") is not None


def fill(folder, free):
    """Leaves about `free` bytes free on the file system of folder with a filler file."""
    filler = os.path.join(folder, "filler")
    if os.path.exists(filler):
        os.remove(filler)
    st = os.statvfs(folder)
    size = st.f_bavail * st.f_frsize - free
    if size > 0:
        with open(filler, "wb") as f:
            try:
                f.write(bytes(size))
            except OSError:
                pass


def starve(fx, ck, label, run, steps):
    """Runs with each amount of room from `steps` until the run goes through; returns the count."""
    tries = 0
    for old in ([None, fx.old] if fx.case.export else [None]):
        ck.old_target = old
        for room in steps():
            fx.reset(old)
            r = run(room)
            ck.after_run(f"{label} {room}" + (" over an older target" if old else ""), r, interrupted=False)
            tries += 1
            if r.returncode == 0:
                break
        else:
            raise RuntimeError(f"the run fails with every {label}")
    return tries


def diskfull_mode(case, root):
    checkers, notes = [], []
    # RLIMIT_FSIZE: no file of the run may grow past the limit (EFBIG).
    fx = Fixture(case, 300, root)
    ck = Checker(fx)
    ck.causes = ("the disk is full", "the file has grown to the largest size this system allows")
    ck.reference()
    biggest = max(os.path.getsize(fx.base[:-4] + e) for e in (".DBF", ".CDX", ".FPT"))

    def limits():
        step = 4096 if LONG else max(4096, biggest // (6 if SPARSE else 12))
        return range(4096, 20 * biggest, step)
    tries = starve(fx, ck, "file size limit", lambda limit: batch(fx.args, limit=limit), limits)
    notes.append(f"{tries} file size limits")
    checkers.append(ck)

    if not can_mount():
        notes.append("no tmpfs (not root)")
        return checkers, "; ".join(notes)
    # A small tmpfs: free space from one page up to what the run needs.
    mnt = os.path.join(root, "disk")
    os.makedirs(mnt)
    size = 8 * sum(os.path.getsize(fx.base[:-4] + e) for e in (".DBF", ".CDX", ".FPT")) + (1 << 20)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "none", mnt]).returncode != 0:
        notes.append("no tmpfs (mount refused)")
        return checkers, "; ".join(notes)
    try:
        fx = Fixture(case, 300, os.path.join(root, "t"), data=os.path.join(mnt, "data"))
        ck = Checker(fx)
        ck.reference()

        def room():
            free, step = 4096, 4096
            while free < size:
                yield free
                free += step
                if not LONG and free > (4 if SPARSE else 16) * 4096:
                    step = min(step * 2, 65536)

        def run(free):
            fill(mnt, free)
            try:
                return batch(fx.args)
            finally:
                os.remove(os.path.join(mnt, "filler"))
        tries = starve(fx, ck, "bytes free", run, room)
        notes.append(f"{tries} amounts of free space on a tmpfs")
        checkers.append(ck)
    finally:
        subprocess.run(["umount", mnt])
    return checkers, "; ".join(notes)


def main():
    global BATCH, SPARSE
    if len(sys.argv) == 3 and sys.argv[2] == "list":
        print("\n".join(CASES))
        return 0
    SPARSE = sys.argv[4:] == ["--sparse"]
    if len(sys.argv) != 4 + SPARSE or sys.argv[2] not in ("kill", "fault", "diskfull") or sys.argv[3] not in CASES:
        print(__doc__)
        return 2
    BATCH, mode, case = os.path.abspath(sys.argv[1]), sys.argv[2], CASES[sys.argv[3]]
    root = tempfile.mkdtemp(prefix=f"addrova-{mode}-{case.name}-")
    start = time.monotonic()
    try:
        if mode == "kill":
            checkers, note = kill_mode(case, root)
        elif mode == "fault":
            checkers, note = fault_mode(case, root)
        else:
            checkers, note = diskfull_mode(case, root)
    finally:
        if os.path.ismount(os.path.join(root, "disk")):
            subprocess.run(["umount", os.path.join(root, "disk")])
        shutil.rmtree(root, ignore_errors=True)
    checkers = checkers if isinstance(checkers, list) else [checkers]
    counts, breaks = {}, {}
    for ck in checkers:
        for k, v in ck.breaks.items():
            breaks[k] = breaks.get(k, 0) + v
        for k, v in ck.counts.items():
            counts[k] = counts.get(k, 0) + v
    print(f"{mode} {case.name}: {note}; " + ", ".join(f"{k} {v}" for k, v in sorted(counts.items())) +
          f"; {time.monotonic() - start:.1f}s")
    for k, v in sorted(breaks.items()):
        print(f"broken {v} times: {k}")
    return 1 if breaks else 0


if __name__ == "__main__":
    sys.exit(main())
