import os
import pathlib
import subprocess

import pytest

import shf

# The build directory: the compiled module lies in build/python/shf.
BUILD = pathlib.Path(shf._shf.__file__).resolve().parent.parent.parent
SHF_EXE = BUILD / "shf"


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
