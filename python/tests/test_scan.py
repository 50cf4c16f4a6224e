"""Scans on Dask: a local cluster, resume, a worker killed mid-task, a scheduler started here."""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import warnings

import pytest
from distributed import Client

import shf
from conftest import ENV, GRID, GRID_KEYS, local_cluster
from shf import names, scans

CLI_GRID = ["--nuclei", "16O,40Ca", "--forces", "SLy4,SkMs,T", "--method", "program"]


def lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


def test_every_run_is_a_row_once(small_scan):
    out, summary = small_scan
    rows = scans.read_results(out)
    docs = [json.loads(line) for line in lines(out / "results.jsonl")]
    assert sorted(r["run"] for r in rows) == sorted(d["run"] for d in docs) == sorted(
        GRID_KEYS)
    # Each line says which program wrote it.
    assert all(d["program"] == {"name": "shf", "version": shf.__version__} for d in docs)
    assert all(d["schema_version"] == shf.SCHEMA_VERSION for d in docs)
    assert (summary.runs, summary.new, summary.resumed, summary.failed) == (6, 6, 0, 2)
    assert set(summary.rms_binding) == {"SLy4", "SkMs"}
    for row, doc in zip(sorted(rows, key=lambda r: r["run"]), sorted(docs, key=lambda d: d["run"])):
        nucleus, force = row["nucleus"], row["force"]
        if force == "T":
            assert row["status"] == doc["status"] == "failed" and doc["result"] is None
            assert row["error"] == "NoConvergence: Newton does not converge."
            continue
        # The worker's numbers are those of the same run here.
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", shf.Warning)
            expected = shf.run(nucleus, force, method="program", threads=1).to_dict()
        assert row["status"] == "ok" and row["error"] == "" and doc["result"] == expected
        assert float(row["E"]) == expected["energy"]["total"]
        assert float(row["r_ch"]) == expected["radii"]["charge"]
        assert float(row["B_diff"]) == expected["experiment"]["binding_energy_difference"]
        assert float(row["r_ch_diff"]) == expected["experiment"]["charge_radius_difference"]
        assert row["method"] == "program" and row["ndim"] == "12"


def cut_rows(out):
    """The last two rows gone, a part row left: made again from their documents."""
    text = (out / "results.csv").read_text()
    kept = text.splitlines(keepends=True)
    (out / "results.csv").write_text("".join(kept[:-2]) + kept[-2][:15])
    return 0


def document_without_row(out):
    """Stopped between a run's document and its row: the row is made from the document."""
    kept = (out / "results.csv").read_text().splitlines(keepends=True)
    (out / "results.csv").write_text("".join(kept[:-1]))
    return 0


def part_document(out):
    kept = (out / "results.jsonl").read_text().splitlines(keepends=True)
    (out / "results.jsonl").write_text("".join(kept[:-1]) + kept[-1][:40])
    return 1


def untouched(out):
    return 0


@pytest.mark.parametrize("damage", [cut_rows, document_without_row, part_document, untouched])
def test_rerun_resumes(small_scan, client, tmp_path, damage):
    out = tmp_path / "scan"
    shutil.copytree(small_scan[0], out)
    missing = damage(out)
    summary = shf.scan(out=str(out), client=client, **GRID)
    assert (summary.new, summary.resumed, summary.runs) == (missing, 6 - missing, 6)
    # Each run once, with the same numbers as the first scan.
    before = {d["run"]: d for d in map(json.loads, lines(small_scan[0] / "results.jsonl"))}
    after = [json.loads(line) for line in lines(out / "results.jsonl")]
    assert len(after) == 6 and {d["run"]: d for d in after} == before
    rows = lines(out / "results.csv")
    assert rows[0] == lines(small_scan[0] / "results.csv")[0]
    assert sorted(rows[1:]) == sorted(lines(small_scan[0] / "results.csv")[1:])


def test_a_worker_killed_mid_task_has_its_task_run_again(tmp_path):
    killed = []
    with local_cluster(2) as cluster, Client(cluster) as c:
        def kill_a_busy_worker():
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and not killed:
                state = c.run(lambda dask_worker: (os.getpid(), dask_worker.executing_count))
                busy = [pid for pid, executing in state.values() if executing > 0]
                if busy:
                    os.kill(busy[0], signal.SIGKILL)
                    killed.append(busy[0])
                time.sleep(0.02)

        killer = threading.Thread(target=kill_a_busy_worker)
        killer.start()
        # The program's stages, every iteration (tol 0): runs long enough to be caught.
        summary = shf.scan(["40Ca", "48Ca", "56Ni", "90Zr"], ["SLy4", "SkMs"], str(tmp_path), client=c,
                           method="program", tol=0)
        killer.join()
    assert killed
    runs = [json.loads(line)["run"] for line in lines(tmp_path / "results.jsonl")]
    assert sorted(runs) == sorted(names.run_name(nucleus=n, force=f, method="program", tol=0)
                                  for n in ["40Ca", "48Ca", "56Ni", "90Zr"] for f in ["SLy4", "SkMs"])
    assert (summary.runs, summary.failed) == (8, 0)
    # Tolerance 0 runs every iteration: none meets a tolerance, none counts as converged.
    assert [r["status"] for r in scans.read_results(tmp_path)] == ["not converged"] * 8
    assert summary.unconverged == {"not converged": 8} and summary.rms_binding == {}


@pytest.fixture
def scheduler(dask_processes):
    """dask-scheduler and two dask-workers on 127.0.0.1; the scheduler's address."""
    return dask_processes(workers=2).address


def scan_cli(*args, cwd):
    return subprocess.run([sys.executable, "-m", "shf", "scan", *args], env=ENV, cwd=cwd, capture_output=True,
                          text=True, timeout=180)


def test_scan_on_a_scheduler_gives_the_same_numbers(small_scan, scheduler, tmp_path):
    p = scan_cli(*CLI_GRID, "--out", str(tmp_path / "s"), "--scheduler", scheduler, cwd=tmp_path)
    assert p.returncode == 0, p.stderr
    assert p.stdout.startswith("scan: 6 runs (6 new, 0 resumed), 2 failed, wall ")
    assert sorted(lines(tmp_path / "s" / "results.csv")) == sorted(lines(small_scan[0] / "results.csv"))
    assert sorted(lines(tmp_path / "s" / "results.jsonl")) == sorted(lines(small_scan[0] / "results.jsonl"))


def test_command_line_scan_on_its_own_local_cluster(small_scan, tmp_path):
    p = scan_cli(*CLI_GRID, "--out", str(tmp_path / "s"), "--workers", "1", cwd=tmp_path)
    assert p.returncode == 0, p.stderr
    rows = sorted(scans.read_results(small_scan[0]), key=lambda r: GRID_KEYS.index(r["run"]))
    expected = shf.scans.Summary(rows, 6, 0, 0.0).line()
    # The same line but for the wall time.
    assert re.sub(r"wall [0-9.]+ s", "", p.stdout) == re.sub(r"wall [0-9.]+ s", "", expected) + "\n"
    assert sorted(lines(tmp_path / "s" / "results.csv")) == sorted(lines(small_scan[0] / "results.csv"))
