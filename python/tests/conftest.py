import os
import pathlib
import subprocess

import pytest
from distributed import Client, LocalCluster

import shf

# The build directory: the compiled module lies in build/python/shf.
BUILD = pathlib.Path(shf._shf.__file__).resolve().parent.parent.parent
SHF_EXE = BUILD / "shf"

# The small scan the scan and plot tests share: two runs fail in the
# calculation (force T: the program's Newton search finds no level).
GRID = dict(nuclei=["16O", "40Ca"], forces=["SLy4", "SkMs", "T"], method="program")
GRID_KEYS = [f"{n} {f} method='program'" for n in GRID["nuclei"] for f in GRID["forces"]]


def run_cli(*args, cwd):
    """`shf ARGS` in cwd: (status, stdout, stderr)."""
    p = subprocess.run([str(SHF_EXE), *args], cwd=cwd, capture_output=True, text=True, timeout=120,
                       env={**os.environ, "OMP_NUM_THREADS": "1"})
    return p.returncode, p.stdout, p.stderr


@pytest.fixture
def cli(tmp_path):
    return lambda *args: run_cli(*args, cwd=tmp_path)


def pytest_configure(config):
    # Dask's event loop set-up on this Python's tornado; nothing of ours.
    config.addinivalue_line("filterwarnings", "ignore:make_current is deprecated:DeprecationWarning")


def local_cluster(workers):
    return LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                        dashboard_address=None, silence_logs=40,
                        scheduler_kwargs={"dashboard": False, "dashboard_address": "127.0.0.1:0"})


@pytest.fixture(scope="session")
def client():
    with local_cluster(2) as cluster, Client(cluster) as c:
        yield c


@pytest.fixture(scope="session")
def small_scan(client, tmp_path_factory):
    out = tmp_path_factory.mktemp("scan")
    summary = shf.scan(out=str(out), client=client, **GRID)
    return out, summary
