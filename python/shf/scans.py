"""Scans: a grid of runs (nuclei x forces x oscillator lengths x basis sizes)
as tasks on Dask distributed.

    shf.scan(["16O", "40Ca"], ["SLy4", "SkMs"], "out")            # a local cluster
    shf.scan("all", "all", "out", scheduler="tcp://127.0.0.1:8786")

DIR/results.csv has one row per run and DIR/results.jsonl the whole result
document (Result.to_dict()) per run, both appended as the runs end. A run
already in DIR is not run again (resume). A run that fails is a row with its
error; a worker that dies has its task run again on another one.
"""
import csv
import io
import json
import logging
import math
import os
import sys
import time
import uuid

import shf
from . import names

CSV_NAME = "results.csv"
JSONL_NAME = "results.jsonl"

# The columns of results.csv: energies in MeV, lengths in fm. B = -E is the
# binding energy; the differences are computed minus measured.
COLUMNS = ["run", "nucleus", "Z", "N", "A", "force", "coulomb", "method", "pairing", "ndim", "b", "basis_iterations",
           "mesh_iterations", "tol", "channels", "status", "error", "converged", "iterations", "E", "E_per_A", "r_p",
           "r_n", "r_matter", "r_ch", "skin", "gap_p", "gap_n", "B_exp", "r_ch_exp", "B_diff", "r_ch_diff"]

# Settings a scan passes on to every run (the others vary over the grid):
# the options of shf.run but the nucleus, the force and the threads.
RUN_OPTIONS = ("coulomb", "method", "pairing", "pairing_strength_n", "pairing_strength_p", "j2", "cm", "accuracy",
               "step", "box", "iterations", "basis_iterations", "mesh_iterations", "tol", "channels")


def _names(value, table):
    """'all', a comma-separated string or a list of names."""
    if value is None or value == "all" or value == ["all"]:
        return [row["name"] if isinstance(row, dict) else row.name for row in table()]
    if isinstance(value, str):
        value = value.split(",")
    return [v.strip() for v in value if v.strip()]


def _values(value):
    if value is None:
        return [None]
    if isinstance(value, (list, tuple)):
        return list(value)
    return [value]


def run_key(request):
    """The name of a run in DIR: the readable name of its settings (shf.names.run_name)."""
    return names.run_name(request)


def grid(nuclei="all", forces="all", *, b=None, ndim=None, **options):
    """The requests of a scan: one dict of shf.run arguments per run, nuclei first."""
    unknown = set(options) - set(RUN_OPTIONS)
    if unknown:
        raise TypeError(f"unknown scan options: {', '.join(sorted(unknown))}")
    common = {k: v for k, v in options.items() if v is not None}
    return [{"nucleus": n, "force": f, **({"ndim": d} if d is not None else {}),
             **({"b": x} if x is not None else {}), **common}
            for n in _names(nuclei, shf.nuclei) for f in _names(forces, shf.forces)
            for d in _values(ndim) for x in _values(b)]


def run_task(request):
    """One run of a scan, on a worker: the outcome as plain data, never an exception."""
    key = run_key(request)
    try:
        result = shf.run(**request, threads=1)
    except shf.Error as e:
        return failed(request, f"{type(e).__name__}: {e}")
    return {"run": key, "status": "ok", "error": "", "settings": result.settings, "result": result.to_dict()}


def failed(request, error):
    try:
        settings = shf.settings(**request, threads=1)
    except shf.Error:
        settings = {k: request.get(k) for k in ("nucleus", "force", "ndim", "b") + RUN_OPTIONS}
    return {"run": run_key(request), "status": "failed", "error": error, "settings": settings, "result": None}


def csv_row(outcome):
    """The results.csv row of a run's outcome."""
    s = outcome["settings"]
    row = dict.fromkeys(COLUMNS, "")
    # One line per row: the lines of a message joined by blanks (results.jsonl keeps them).
    row.update(run=outcome["run"], status=outcome["status"], error=" ".join(outcome["error"].split("\n")))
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


def _read_text(path):
    try:
        with open(path, encoding="utf-8", newline="") as f:
            return f.read()
    except FileNotFoundError:
        return None


def read_dir(out):
    """The runs already in DIR: {run: (csv line, jsonl line)}, each run once, both files agreeing.

    A part line left by an interrupted write, a run written to one file only
    or a second copy is dropped, and the files are rewritten without it.
    """
    csv_path, jsonl_path = os.path.join(out, CSV_NAME), os.path.join(out, JSONL_NAME)
    csv_text, jsonl_text = _read_text(csv_path), _read_text(jsonl_path)
    if csv_text is None and jsonl_text is None:
        return {}
    complete = lambda text: (text or "")[:(text or "").rfind("\n") + 1].splitlines(keepends=True)
    csv_lines, jsonl_lines = complete(csv_text), complete(jsonl_text)
    rows = {}
    if csv_lines and next(csv.reader([csv_lines[0]]), None) == COLUMNS:
        for line in csv_lines[1:]:
            values = next(csv.reader([line]), None)
            if values and len(values) == len(COLUMNS):
                rows.setdefault(values[0], line)
    docs = {}
    for line in jsonl_lines:
        try:
            docs.setdefault(json.loads(line)["run"], line)
        except (ValueError, KeyError, TypeError):
            continue
    done = {k: (rows[k], docs[k]) for k in rows if k in docs}
    want_csv = _csv_header() + "".join(r for r, _ in done.values())
    want_jsonl = "".join(d for _, d in done.values())
    if csv_text != want_csv:
        _rewrite(csv_path, want_csv)
    if jsonl_text != want_jsonl:
        _rewrite(jsonl_path, want_jsonl)
    return done


def _rewrite(path, text):
    tmp = path + ".tmp"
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
    """results.csv of DIR as a list of dicts (texts)."""
    with open(os.path.join(out, CSV_NAME), encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f))


def rms_by_force(rows, column):
    """{force: rms of the column over the rows that have it}."""
    sums = {}
    for row in rows:
        if row["status"] == "ok" and row[column] != "":
            n, s = sums.get(row["force"], (0, 0.0))
            sums[row["force"]] = (n + 1, s + float(row[column]) ** 2)
    return {f: math.sqrt(s / n) for f, (n, s) in sums.items()}


class Summary:
    """What a scan did: runs of the grid, new and resumed, failures, wall time, rms deviations."""

    def __init__(self, rows, new, resumed, wall):
        self.rows = rows
        self.runs = len(rows)
        self.new = new
        self.resumed = resumed
        self.failed = sum(1 for r in rows if r["status"] != "ok")
        self.wall = wall
        self.rms_binding = rms_by_force(rows, "B_diff")
        self.rms_charge_radius = rms_by_force(rows, "r_ch_diff")

    def line(self):
        def rms(table, unit, digits):
            return ", ".join(f"{f} {v:.{digits}f} {unit}" for f, v in table.items()) or "-"
        return (f"scan: {self.runs} runs ({self.new} new, {self.resumed} resumed), {self.failed} failed, "
                f"wall {self.wall:.1f} s; rms B - B_exp: {rms(self.rms_binding, 'MeV', 2)}; "
                f"rms r_ch - r_ch_exp: {rms(self.rms_charge_radius, 'fm', 3)}")

    __str__ = line


def _local_client(workers):
    from distributed import Client, LocalCluster
    cluster = LocalCluster(n_workers=workers or os.cpu_count() or 1, threads_per_worker=1, processes=True,
                           host="127.0.0.1", dashboard_address=None, silence_logs=logging.ERROR,
                           # No dashboard; the scheduler's HTTP server on a free port of 127.0.0.1.
                           scheduler_kwargs={"dashboard": False, "dashboard_address": "127.0.0.1:0"})
    return Client(cluster), cluster


def scan(nuclei="all", forces="all", out="scan", *, b=None, ndim=None, scheduler=None, workers=None, client=None,
         progress=None, **options):
    """Runs the grid nuclei x forces x b x ndim on Dask and writes DIR (out); returns a Summary.

    nuclei, forces: "all", "16O,40Ca" or a list. b [fm], ndim: a value or a
    list (None: the default of shf run). options: the other options of
    shf.run (RUN_OPTIONS), the same for every run. Runs on `client`
    when given, else on the Dask scheduler at `scheduler` (tcp://HOST:PORT),
    else on a local cluster of `workers` processes (default: one per core),
    one thread each. progress: a tqdm bar on standard error (default: when
    it is a terminal).
    """
    from distributed import Client, as_completed

    start = time.monotonic()
    requests = grid(nuclei, forces, b=b, ndim=ndim, **options)
    os.makedirs(out, exist_ok=True)
    done = read_dir(out)
    keys = {run_key(r): r for r in requests}
    todo = [r for k, r in keys.items() if k not in done]
    resumed = len(keys) - len(todo)

    own = []
    if todo:
        if client is None:
            if scheduler:
                client = Client(scheduler, timeout="30s")
                own.append(client)
            else:
                client, cluster = _local_client(workers)
                own += [client, cluster]
    try:
        if todo:
            _run_all(client, todo, out, progress, as_completed)
    finally:
        for thing in own:
            thing.close()
    order = {k: i for i, k in enumerate(keys)}
    rows = sorted((r for r in read_results(out) if r["run"] in keys), key=lambda r: order[r["run"]])
    return Summary(rows, len(todo), resumed, time.monotonic() - start)


def _run_all(client, todo, out, progress, as_completed):
    if progress is None:
        progress = sys.stderr.isatty()
    bar = None
    if progress:
        from tqdm import tqdm
        bar = tqdm(total=len(todo), unit="run", file=sys.stderr)
    tag = uuid.uuid4().hex[:8]
    futures = {}
    for i, request in enumerate(todo):
        f = client.submit(run_task, request, key=f"shf-{request['nucleus']}-{request['force']}-{tag}-{i}",
                          pure=False)
        futures[f.key] = (f, request)
    csv_path, jsonl_path = os.path.join(out, CSV_NAME), os.path.join(out, JSONL_NAME)
    new_csv = not os.path.exists(csv_path) or os.path.getsize(csv_path) == 0
    with open(csv_path, "a", encoding="utf-8", newline="") as csv_file, \
            open(jsonl_path, "a", encoding="utf-8") as jsonl_file:
        if new_csv:
            csv_file.write(_csv_header())
            csv_file.flush()
        for future in as_completed([f for f, _ in futures.values()]):
            request = futures.pop(future.key)[1]
            try:
                outcome = future.result()
            except Exception as e:  # the task could not be run: a worker died too often, ...
                outcome = failed(request, f"{type(e).__name__}: {e}")
            future.release()
            # The document first: a run counts as done once its row is written.
            outcome = {**outcome, "program": {"name": "shf", "version": shf.__version__},
                       "schema_version": shf.SCHEMA_VERSION}
            jsonl_file.write(json.dumps(outcome, separators=(",", ":")) + "\n")
            jsonl_file.flush()
            row = csv_row(outcome)
            csv_file.write(_csv_line([row[c] for c in COLUMNS]))
            csv_file.flush()
            if bar is not None:
                bar.update(1)
    if bar is not None:
        bar.close()
