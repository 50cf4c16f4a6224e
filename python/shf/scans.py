"""Scans: a grid of runs (nuclei x forces x oscillator lengths x basis sizes)
as tasks on Dask distributed.

    shf.scan(["16O", "40Ca"], ["SLy4", "SkMs"], "out")            # a local cluster
    shf.scan("all", "all", "out", scheduler="tcp://127.0.0.1:8786")

DIR/results.jsonl holds the outcome of each run (its settings, status, error
and the whole result document, Result.to_dict()) and DIR/results.csv one row
per run made from it, both appended as the runs end. Every request of the
grid is checked before anything runs. A run already in DIR is not run again
(resume); a run that fails in the calculation is a row with its error; a run
that did not run because the environment failed (the scheduler went away, a
worker could not take the task) is no row: the scan says it was interrupted
and the same scan runs it later. One scan at a time writes into a DIR.
"""
import asyncio
import concurrent.futures
import csv
import fcntl
import io
import json
import logging
import math
import os
import socket
import stat
import sys
import time
import uuid

import shf
from . import names

CSV_NAME = "results.csv"
JSONL_NAME = "results.jsonl"
# Held (flock) by the scan that writes into DIR; it holds that scan's process id.
LOCK_NAME = ".scan.lock"

# The columns of results.csv: energies in MeV, lengths in fm. B = -E is the
# binding energy; the differences are computed minus measured.
COLUMNS = ["run", "nucleus", "Z", "N", "A", "force", "coulomb", "method", "pairing", "ndim", "b", "basis_iterations",
           "mesh_iterations", "tol", "channels", "status", "error", "converged", "iterations", "E", "E_per_A", "r_p",
           "r_n", "r_matter", "r_ch", "skin", "gap_p", "gap_n", "B_exp", "r_ch_exp", "B_diff", "r_ch_diff"]

# Settings a scan passes on to every run (the others vary over the grid):
# the options of shf.run but the nucleus, the force and the threads.
RUN_OPTIONS = ("coulomb", "method", "pairing", "pairing_strength_n", "pairing_strength_p", "j2", "cm", "accuracy",
               "step", "box", "iterations", "basis_iterations", "mesh_iterations", "tol", "channels")
# The options that are real numbers: 2 and 2.0 (and -0.0 and 0.0) are one run.
REAL_OPTIONS = frozenset({"b", "tol", "accuracy", "step", "box", "pairing_strength_n", "pairing_strength_p"})

# The status of a run: converged; stopped with an error; or ended without
# converging ("not converged", or how the calculation says it ended).
OK, FAILED, NOT_CONVERGED = "ok", "failed", "not converged"
# The chart's status of a nucleus the force does not bind (shf.Unbound).
UNBOUND = "unbound"

# How long a scan waits for a worker, at the start or when all have left [s].
WORKER_WAIT = 60.0
CONNECT_TIMEOUT = 30.0


class ScanError(Exception):
    """A scan that cannot start or go on: its directory, the scheduler, the workers."""


class ScanInterrupted(ScanError):
    """Runs of the grid that did not run for a reason outside the runs (the
    scheduler went away, workers could not take the tasks, none were left).
    The finished runs are in DIR; the same scan runs the rest.
    `summary` is what the scan did up to there."""

    def __init__(self, message, summary):
        super().__init__(message)
        self.summary = summary


class ScanStopped(KeyboardInterrupt):
    """Ctrl-C during a scan; str() says where it stopped. A KeyboardInterrupt."""

    def __init__(self, message, summary):
        super().__init__(message)
        self.summary = summary


def _names(value, table, what):
    """'all', a comma-separated string or a list of names; at least one."""
    if value is None or value == "all" or value == ["all"]:
        return [row["name"] if isinstance(row, dict) else row.name for row in table()]
    if isinstance(value, str):
        value = value.split(",")
    elif not isinstance(value, (list, tuple)):
        raise shf.InvalidSettings(f"{what}: not a text or a list but {type(value).__name__}")
    names = []
    for v in value:
        if not isinstance(v, str):
            raise shf.InvalidSettings(f"{what}: not a name but {type(v).__name__}: {v!r}")
        if v.strip():
            names.append(v.strip())
    if not names:
        raise shf.InvalidSettings(f"{what}: none given")
    return names


def _values(value, what):
    if value is None:
        return [None]
    if isinstance(value, (list, tuple)):
        if not value:
            raise shf.InvalidSettings(f"{what}: none given")
        return list(value)
    return [value]


def _key_value(option, value):
    if option in REAL_OPTIONS:
        x = float(value)
        return repr(0.0 if x == 0.0 else x)
    return repr(value)


def run_key(request):
    """The name of a run in DIR: the readable name of its settings (shf.names.run_name)."""
    return names.run_name(request)


def grid(nuclei="all", forces="all", *, b=None, ndim=None, **options):
    """The requests of a scan: one dict of shf.run arguments per run, nuclei first, each run once.

    Every request is checked as shf.run checks it, before anything runs: the
    first that shf.run would refuse raises its shf.Error (InvalidSettings,
    UnknownNucleus, UnknownForce; also ValueErrors). Nuclei and forces are
    given their own names (Pb208 is 208Pb).
    """
    unknown = set(options) - set(RUN_OPTIONS)
    if unknown:
        raise shf.InvalidSettings(f"{sorted(unknown)[0]}: not an option of a scan")
    common = {k: v for k, v in options.items() if v is not None}
    requests = {}
    for n in _names(nuclei, shf.nuclei, "nuclei"):
        for f in _names(forces, shf.forces, "forces"):
            for d in _values(ndim, "ndim"):
                for x in _values(b, "b"):
                    request = {"nucleus": n, "force": f, **({"ndim": d} if d is not None else {}),
                               **({"b": x} if x is not None else {}), **common}
                    settings = shf.settings(**request, threads=1)
                    request.update(nucleus=settings["nucleus"], force=settings["force"])
                    requests.setdefault(run_key(request), request)
    return list(requests.values())


def run_status(doc):
    """ok for a converged calculation; else "not converged", or how the calculation says it ended."""
    t = doc.get("termination") or {}
    if doc["converged"] and t.get("basis_converged") is not False and t.get("mesh_converged") is not False:
        return OK
    kind = t.get("kind", "iteration limit")
    return NOT_CONVERGED if kind in ("converged", "iteration limit") else kind


def _why_not_converged(doc):
    t = doc.get("termination") or {}
    stages = [s for s in ("basis", "mesh") if t.get(f"{s}_converged") is False]
    why = [f"the {s} stage ended at its iteration limit" for s in stages]
    if not doc["converged"] and (not stages or t.get("kind") != "iteration limit"):
        why.append(t.get("message", ""))
    return "; ".join(w for w in why if w)


def run_task(request):
    """One run of a scan, on a worker: the outcome as plain data; a calculation's error is an outcome too."""
    key = run_key(request)
    try:
        result = shf.run(**request, threads=1)
    except shf.Error as e:
        return failed(request, f"{type(e).__name__}: {e}")
    doc = result.to_dict()
    status = run_status(doc)
    return {"run": key, "status": status, "error": "" if status == OK else _why_not_converged(doc),
            "settings": result.settings, "result": doc}


def failed(request, error):
    try:
        settings = shf.settings(**request, threads=1)
    except shf.Error:
        settings = {k: request.get(k) for k in ("nucleus", "force", "ndim", "b") + RUN_OPTIONS}
    return {"run": run_key(request), "status": FAILED, "error": error, "settings": settings, "result": None}


def stamped(outcome):
    """The outcome as a results.jsonl line holds it: with the program and the layout that wrote it."""
    return {**outcome, "program": {"name": "shf", "version": shf.__version__}, "schema_version": shf.SCHEMA_VERSION}


def csv_row(outcome):
    """The results.csv row of a run's outcome."""
    s = outcome["settings"]
    row = dict.fromkeys(COLUMNS, "")
    # One line per row: the lines of a message joined by blanks (results.jsonl keeps them).
    row.update(run=outcome["run"], status=outcome["status"], error=" ".join(outcome["error"].splitlines()))
    row.update({k: s.get(k) if s.get(k) is not None else "" for k in
                ("nucleus", "force", "coulomb", "method", "pairing", "ndim", "b", "basis_iterations",
                 "mesh_iterations", "tol", "channels")})
    doc = outcome["result"]
    if doc is not None:
        n = doc["nucleus"]
        row.update(Z=n["Z"], N=n["N"], A=n["A"])
        m = shf.experiment(n["name"])
        if m is not None:
            row.update(B_exp=m["binding_energy"], r_ch_exp=m["charge_radius"])
    if doc is not None:
        e, r, it = doc["energy"], doc["radii"], doc["iterations"]
        row.update(converged=doc["converged"], iterations=it["grid"] or it["basis"] + it["mesh"], E=e["total"],
                   E_per_A=e["per_nucleon"], r_p=r["proton"], r_n=r["neutron"], r_matter=r["matter"],
                   r_ch=r["charge"], skin=r["neutron_skin"])
        if "pairing" in doc:
            row.update(gap_p=doc["pairing"]["gap"]["proton"], gap_n=doc["pairing"]["gap"]["neutron"])
        if "experiment" in doc:
            x = doc["experiment"]
            row.update(B_diff=x.get("binding_energy_difference"), r_ch_diff=x.get("charge_radius_difference"))
    return {k: _text(v) for k, v in row.items()}


def _text(v):
    if isinstance(v, bool):
        return "yes" if v else "no"
    if isinstance(v, float):
        return repr(v)  # the shortest text that reads back as the same double
    return "" if v is None else str(v)


# ---- the files of DIR ----

def _regular_or_missing(path):
    """A FIFO, a device or a directory at a file's name is refused before anything opens it."""
    try:
        mode = os.stat(path).st_mode
    except FileNotFoundError:
        return
    if not stat.S_ISREG(mode):
        raise ScanError(f"{path}: not a regular file")


def _read_bytes(path):
    _regular_or_missing(path)
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def _complete_lines(data):
    """The complete lines of a file's bytes as texts (a last line without its newline was cut short);
    a line that is not UTF-8 is dropped."""
    lines = []
    for raw in (data or b"")[:(data or b"").rfind(b"\n") + 1].split(b"\n")[:-1]:
        try:
            lines.append(raw.decode("utf-8"))
        except UnicodeDecodeError:
            continue
    return lines


def _outcome(line):
    """The outcome of a results.jsonl line, or None for a line that is not a whole one."""
    try:
        o = json.loads(line)
    except ValueError:
        return None
    if not (isinstance(o, dict) and isinstance(o.get("run"), str) and isinstance(o.get("status"), str)
            and isinstance(o.get("error"), str) and isinstance(o.get("settings"), dict)):
        return None
    # Runs that stopped with an error (and the chart's nuclei beyond a drip line) have no result.
    if (o["status"] in (FAILED, UNBOUND)) != (o.get("result") is None) or \
            not isinstance(o.get("result"), (dict, type(None))):
        return None
    try:
        csv_row(o)
    except (KeyError, TypeError, AttributeError, ValueError):
        return None
    return o


def read_dir(out):
    """The runs already in DIR: {run: outcome}, each run once.

    results.jsonl is the record: every whole line of it is a run done (a
    line cut short by an interrupted write, damaged or a second copy is
    dropped, and its run is done again); results.csv is made again from it
    whenever it differs (a damaged header or row, a row of a run whose
    document is lost, a row missing). Both files are rewritten without what
    was dropped.
    """
    csv_path, jsonl_path = os.path.join(out, CSV_NAME), os.path.join(out, JSONL_NAME)
    jsonl_data, csv_data = _read_bytes(jsonl_path), _read_bytes(csv_path)
    if jsonl_data is None and csv_data is None:
        return {}
    done = {}
    for line in _complete_lines(jsonl_data):
        o = _outcome(line)
        if o is not None and o["run"] not in done:
            done[o["run"]] = (line, o)
    want_jsonl = "".join(line + "\n" for line, _ in done.values())
    want_csv = _csv_header() + "".join(_csv_line([csv_row(o)[c] for c in COLUMNS]) for _, o in done.values())
    if csv_data != want_csv.encode("utf-8"):
        _rewrite(csv_path, want_csv)
    if jsonl_data != want_jsonl.encode("utf-8"):
        _rewrite(jsonl_path, want_jsonl)
    return {k: o for k, (_, o) in done.items()}


def _rewrite(path, text):
    tmp = f"{path}.{os.getpid()}.tmp"
    with open(tmp, "w", encoding="utf-8", newline="") as f:
        f.write(text)
    os.replace(tmp, path)


def _csv_header():
    return _csv_line(COLUMNS)


def _csv_line(values):
    buf = io.StringIO()
    csv.writer(buf, lineterminator="\n").writerow(values)
    return buf.getvalue()


def read_results(out):
    """results.csv of DIR as a list of dicts (texts); ScanError when it is not a scan's (names the line)."""
    path = os.path.join(out, CSV_NAME)
    data = _read_bytes(path)
    if data is None:
        raise ScanError(f"{path}: no such file (not a scan's directory)")
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        line = data[:e.start].count(b"\n") + 1
        raise ScanError(f"{path} line {line}: not UTF-8 text (the scan repairs its files when run again)") from None
    rows = list(csv.reader(io.StringIO(text, newline="")))
    if not rows or rows[0] != COLUMNS:
        raise ScanError(f"{path}: the first line is not the header of a scan's results "
                        "(the scan repairs its files when run again)")
    for n, values in enumerate(rows[1:], start=2):
        if len(values) != len(COLUMNS):
            raise ScanError(f"{path} line {n}: {len(values)} fields, not {len(COLUMNS)}")
    return [dict(zip(COLUMNS, values)) for values in rows[1:]]


def number(row, column, path="results.csv"):
    """A row's number (None for an empty field); ScanError naming the field when it is not one."""
    text = row[column]
    if text == "":
        return None
    try:
        return float(text)
    except ValueError:
        raise ScanError(f"{path}, run {row['run']!r}: {column}: not a number: {text!r}") from None


def rms_by_force(rows, column):
    """{force: rms of the column over the converged rows that have it}."""
    sums = {}
    for row in rows:
        if row["status"] == OK and row[column] != "":
            n, s = sums.get(row["force"], (0, 0.0))
            sums[row["force"]] = (n + 1, s + number(row, column) ** 2)
    return {f: math.sqrt(s / n) for f, (n, s) in sums.items()}


class Summary:
    """What a scan did: runs of the grid, new and resumed, failures, wall time, rms deviations."""

    def __init__(self, rows, new, resumed, wall, total=None):
        # One row per run.
        distinct = {}
        for r in rows:
            distinct.setdefault(r["run"], r)
        self.rows = list(distinct.values())
        self.runs = len(self.rows)
        self.total = self.runs if total is None else total  # the runs of the grid
        self.new = new
        self.resumed = resumed
        self.failed = sum(1 for r in self.rows if r["status"] == FAILED)
        # Runs that ended without converging, by status.
        self.unconverged = {}
        for r in self.rows:
            if r["status"] not in (OK, FAILED):
                self.unconverged[r["status"]] = self.unconverged.get(r["status"], 0) + 1
        self.wall = wall
        self.rms_binding = rms_by_force(self.rows, "B_diff")
        self.rms_charge_radius = rms_by_force(self.rows, "r_ch_diff")

    def line(self):
        def rms(table, unit, digits):
            return ", ".join(f"{f} {v:.{digits}f} {unit}" for f, v in table.items()) or "-"
        others = "".join(f", {n} {status}" for status, n in self.unconverged.items())
        of = f" of {self.total}" if self.total != self.runs else ""
        return (f"scan: {self.runs}{of} runs ({self.new} new, {self.resumed} resumed), {self.failed} failed{others}, "
                f"wall {self.wall:.1f} s; rms B - B_exp: {rms(self.rms_binding, 'MeV', 2)}; "
                f"rms r_ch - r_ch_exp: {rms(self.rms_charge_radius, 'fm', 3)}")

    __str__ = line


class _Lock:
    """DIR for one scan: an exclusive flock on DIR/.scan.lock (released by the system when the process ends)."""

    def __init__(self, out):
        path = os.path.join(out, LOCK_NAME)
        _regular_or_missing(path)
        fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_NONBLOCK | os.O_CLOEXEC, 0o644)
        try:
            if not stat.S_ISREG(os.fstat(fd).st_mode):
                raise ScanError(f"{path}: not a regular file")
            try:
                fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                holder = os.pread(fd, 32, 0).decode("ascii", "replace").strip()
                who = f"process {holder}" if holder.isdigit() else "another process"
                raise ScanError(f"{out} is in use by another scan ({who}); one scan at a time writes into a "
                                "directory: wait for it to end or give another one") from None
            os.ftruncate(fd, 0)
            os.pwrite(fd, f"{os.getpid()}\n".encode(), 0)
        except BaseException:
            os.close(fd)
            raise
        self.fd = fd

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        os.close(self.fd)


def _make_dir(out):
    try:
        os.makedirs(out, exist_ok=True)
    except FileExistsError:
        raise ScanError(f"{out}: not a directory") from None


# ---- Dask ----

def check_scheduler_address(address):
    """A scheduler's address as Dask reads it (tcp://HOST:PORT); shf.InvalidSettings saying what is wrong."""
    from distributed.comm.addressing import parse_address, parse_host_port
    from distributed.comm.registry import get_backend
    if not isinstance(address, str) or not address.strip():
        raise shf.InvalidSettings(f"scheduler: not an address: {address!r} (tcp://HOST:PORT)")
    try:
        scheme, location = parse_address(address)
        get_backend(scheme)
        if scheme == "tcp":
            parse_host_port(location)
    except (ValueError, TypeError) as e:
        raise shf.InvalidSettings(f"scheduler: {address}: {e} (tcp://HOST:PORT)") from None


def _connect(address, timeout):
    from distributed import Client
    from distributed.comm.addressing import parse_address, parse_host_port
    check_scheduler_address(address)
    scheme, location = parse_address(address)
    if scheme == "tcp":
        # A scheduler that is not there is told at once, without a client left half made.
        host, port = parse_host_port(location)
        try:
            socket.create_connection((host, port), timeout=timeout).close()
        except OSError as e:
            raise ScanError(f"cannot reach the scheduler at {address}: {e.strerror or e}") from None
    try:
        return Client(address, timeout=f"{timeout}s")
    except OSError as e:
        raise ScanError(f"cannot connect to the scheduler at {address}: {e}") from None


def _local_client(workers):
    from distributed import Client, LocalCluster
    cluster = LocalCluster(n_workers=workers or os.cpu_count() or 1, threads_per_worker=1, processes=True,
                           host="127.0.0.1", dashboard_address=None, silence_logs=logging.ERROR,
                           # No dashboard; the scheduler's HTTP server on a free port of 127.0.0.1.
                           scheduler_kwargs={"dashboard": False, "dashboard_address": "127.0.0.1:0"})
    client = Client(cluster)
    from ._worker import IgnoreCtrlC
    client.register_worker_plugin(IgnoreCtrlC())
    return client, cluster


def _workers(client):
    """Workers the scheduler has now; None when the scheduler cannot be asked."""
    try:
        return len(client.scheduler_info().get("workers", {}))
    except Exception:  # noqa: BLE001 - a scheduler gone: its futures say so
        return None


def scan(nuclei="all", forces="all", out="scan", *, b=None, ndim=None, scheduler=None, workers=None, client=None,
         progress=None, worker_wait=WORKER_WAIT, connect_timeout=CONNECT_TIMEOUT, **options):
    """Runs the grid nuclei x forces x b x ndim on Dask and writes DIR (out); returns a Summary.

    nuclei, forces: "all", "16O,40Ca" or a list. b [fm], ndim: a value or a
    list (None: the default of shf run). options: the other options of
    shf.run (RUN_OPTIONS), the same for every run. Every run is checked
    before any runs: shf.InvalidSettings (UnknownNucleus, UnknownForce) for
    the first that cannot be. Runs on `client` when given, else on the Dask
    scheduler at `scheduler` (tcp://HOST:PORT), else on a local cluster of
    `workers` processes (default: one per core), one thread each. Waits up
    to worker_wait seconds for a worker (at the start, or when all have
    left), connect_timeout for the scheduler. progress: a tqdm bar on
    standard error (default: when it is a terminal).

    Raises ScanError when DIR or the scheduler cannot be used (another scan
    writing into DIR, a results file that is not a regular file, no
    workers), ScanInterrupted when runs did not run because the environment
    failed, and ScanStopped (a KeyboardInterrupt) on Ctrl-C; the finished
    runs stay in DIR and the same scan runs the rest.
    """
    start = time.monotonic()
    if scheduler is not None:
        check_scheduler_address(scheduler)
    requests = grid(nuclei, forces, b=b, ndim=ndim, **options)
    keys = {run_key(r): r for r in requests}
    _make_dir(out)
    with _Lock(out):
        done = read_dir(out)
        todo = [r for k, r in keys.items() if k not in done]
        resumed = len(keys) - len(todo)
        not_run, stopped = [], False
        own = []
        bar = _bar(progress, len(todo))
        try:
            if todo:
                if client is None:
                    if scheduler:
                        bar.say("connecting to the scheduler")
                        client = _connect(scheduler, connect_timeout)
                        own.append(client)
                    else:
                        bar.say("starting a local cluster")
                        client, cluster = _local_client(workers)
                        own += [client, cluster]
                not_run = _run_all(client, todo, out, bar, worker_wait)
        except KeyboardInterrupt:
            stopped = True
        finally:
            bar.close()
            for thing in own:
                try:
                    # Not long: a client whose scheduler is gone waits for it otherwise.
                    thing.close(timeout=5)
                except Exception:  # noqa: BLE001 - a scheduler already gone
                    pass
        outcomes = read_dir(out)
    order = {k: i for i, k in enumerate(keys)}
    rows = sorted((csv_row(o) for k, o in outcomes.items() if k in keys), key=lambda r: order[r["run"]])
    new = sum(1 for r in rows if r["run"] not in done)
    summary = Summary(rows, new, resumed, time.monotonic() - start, total=len(keys))
    left = len(keys) - summary.runs
    if stopped:
        raise ScanStopped(f"scan stopped (Ctrl-C) with {summary.runs} of {len(keys)} runs in {out}; "
                          "the same command runs the other " + str(left), summary)
    if not_run:
        reasons = {}
        for _, reason in not_run:
            reasons.setdefault(reason.split(":", 1)[0], reason)
        raise ScanInterrupted(
            f"scan interrupted: {left} of {len(keys)} runs did not run ({'; '.join(reasons.values())}), a failure "
            f"of the environment, not of the runs; {out} keeps the {summary.runs} finished, the same command "
            "runs the rest", summary)
    return summary


class _Bar:
    """The progress bar (tqdm on standard error) and what the scan waits for."""

    def __init__(self, shown, total):
        self.tqdm = None
        if shown:
            from tqdm import tqdm
            self.tqdm = tqdm(total=total, unit="run", file=sys.stderr)

    def say(self, what):
        if self.tqdm is not None:
            self.tqdm.set_description_str(what)

    def step(self):
        if self.tqdm is not None:
            self.tqdm.update(1)

    def close(self):
        if self.tqdm is not None:
            self.tqdm.close()


def _bar(progress, total):
    return _Bar(sys.stderr.isatty() if progress is None else progress, total)


def _wait_for_a_worker(client, worker_wait, bar):
    """Returns once the scheduler has a worker; ScanError after worker_wait seconds without one."""
    deadline = time.monotonic() + worker_wait
    while True:
        count = _workers(client)
        if count:
            return
        if count is None:
            raise ScanError(f"the scheduler at {client.scheduler.address} does not answer")
        if time.monotonic() >= deadline:
            raise ScanError(f"the scheduler at {client.scheduler.address} has no workers (waited {worker_wait:g} s); "
                            "start workers that can import shf (PYTHONPATH=.../build/python dask-worker ADDRESS)")
        bar.say("waiting for workers")
        time.sleep(min(0.5, max(0.0, deadline - time.monotonic())))


def _reason(e):
    """Why a task did not run, the same for every task it happened to."""
    if isinstance(e, (asyncio.CancelledError, concurrent.futures.CancelledError)):
        return "CancelledError: the scheduler went away or cancelled the task"
    text = str(e).splitlines()[0] if str(e) else ""
    return f"{type(e).__name__}: {text}"[:160] if text else type(e).__name__


def _run_all(client, todo, out, bar, worker_wait):
    """Runs the requests and writes their outcomes; returns [(request, reason)] of those that did not run."""
    from distributed import as_completed
    _wait_for_a_worker(client, worker_wait, bar)
    bar.say("runs")
    tag = uuid.uuid4().hex[:8]
    futures = {}
    for i, request in enumerate(todo):
        f = client.submit(run_task, request, key=f"shf-{request['nucleus']}-{request['force']}-{tag}-{i}",
                          pure=False)
        futures[f.key] = (f, request)
    not_run = []
    csv_path, jsonl_path = os.path.join(out, CSV_NAME), os.path.join(out, JSONL_NAME)
    for path in (csv_path, jsonl_path):
        _regular_or_missing(path)
    new_csv = not os.path.exists(csv_path) or os.path.getsize(csv_path) == 0
    with open(jsonl_path, "a", encoding="utf-8") as jsonl_file, \
            open(csv_path, "a", encoding="utf-8", newline="") as csv_file:
        if new_csv:
            csv_file.write(_csv_header())
            csv_file.flush()
        completed = as_completed([f for f, _ in futures.values()])
        idle_since = last_look = time.monotonic()
        alone_since = None
        while futures:
            batch = completed.next_batch(block=False)
            if not batch:
                now = time.monotonic()
                if now - last_look >= 1.0 and now - idle_since >= 1.0:
                    # Nothing finished for a while: are there workers left?
                    last_look = now
                    count = _workers(client)
                    if count == 0:
                        alone_since = alone_since or now
                        bar.say("waiting for workers")
                        if now - alone_since >= worker_wait:
                            reason = f"no workers for {worker_wait:g} s"
                            not_run += [(request, reason) for _, request in futures.values()]
                            for f, _ in futures.values():
                                f.cancel()
                            futures.clear()
                    elif count:
                        alone_since = None
                        bar.say("runs")
                time.sleep(0.05)
                continue
            idle_since = time.monotonic()
            for future in batch:
                request = futures.pop(future.key)[1]
                try:
                    outcome = future.result()
                except (Exception, asyncio.CancelledError) as e:  # noqa: BLE001 - the task did not run
                    not_run.append((request, _reason(e)))
                    future.release()
                    continue
                future.release()
                # The document first: a run is done once its document is written.
                outcome = stamped(outcome)
                jsonl_file.write(json.dumps(outcome, separators=(",", ":")) + "\n")
                jsonl_file.flush()
                row = csv_row(outcome)
                csv_file.write(_csv_line([row[c] for c in COLUMNS]))
                csv_file.flush()
                bar.step()
    return not_run
