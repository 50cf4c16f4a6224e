"""Readable names (shf.names): the rule of `shf run`'s result files, for scans and plots; the version."""
import os
import re
import subprocess
import sys

import pytest

import shf
from shf import names

# Quick runs (a coarse accuracy, few iterations), as shf.run arguments.
REQUESTS = [
    dict(nucleus="16O", accuracy=0.5),
    dict(nucleus="Pb208", pairing="off", accuracy=0.5),
    dict(z=50, n=71, coulomb="direct", box=14.0, step=0.25, accuracy=0.5),
    dict(nucleus="40Ca", force="SkMs", method="program", ndim=8, b=1.9, basis_iterations=5, mesh_iterations=0),
]


@pytest.mark.parametrize("request_", REQUESTS, ids=[r.get("nucleus", "Z50N71") for r in REQUESTS])
def test_names_are_those_of_the_command_line_files(cli, tmp_path, request_):
    args = [a for key, value in request_.items() for a in ("--" + key.replace("_", "-"), str(value))]
    status, _, err = cli("run", "--quiet", "--threads", "1", *args)
    assert status == 0, err
    name = names.run_name(request_)
    assert sorted(p.name for p in tmp_path.glob("structure_*")) == [f"structure_{name}.log", f"structure_{name}.txt"]
    assert re.fullmatch(r"[A-Za-z0-9.+_-]+_[0-9a-f]{10}", name)


def test_the_same_calculation_has_one_name():
    assert names.run_name(nucleus="208Pb") == names.run_name(nucleus="Pb208", force="SLy4", threads=2) == \
        names.run_name({"z": 82, "n": 126})
    assert names.run_name(nucleus="208Pb").startswith("208Pb_SLy4_")
    assert names.run_name(nucleus="208Pb", accuracy=0.0100000001) != names.run_name(nucleus="208Pb", accuracy=0.01)
    assert names.run_name(nucleus="208Pb", accuracy=0.0100000001).startswith("208Pb_SLy4_acc0.01_")


def test_a_request_that_cannot_run_has_a_name_too():
    bad = names.run_name(nucleus="Xx17", force="SLy4")
    assert re.fullmatch(r"Xx17_SLy4_invalid-[0-9a-f]{10}", bad)
    assert bad != names.run_name(nucleus="Xx17", force="SkMs")
    assert bad == names.run_name({"nucleus": "Xx17", "force": "SLy4"})
    assert names.run_name(nucleus="16O", ndim=1, method="program").startswith("16O_SLy4_invalid-")


def test_version_and_schema():
    assert re.fullmatch(r"[0-9]+\.[0-9]+\.[0-9]+(\+[0-9A-Za-z]+(\.[0-9A-Za-z]+)*)?", shf.__version__)
    doc = shf.run("16O", pairing="off", accuracy=0.5).to_dict()
    assert doc["program"] == {"name": "shf", "version": shf.__version__}
    assert doc["schema_version"] == shf.SCHEMA_VERSION == 1


def test_the_command_lines_have_the_same_version(cli):
    status, out, _ = cli("--version")
    assert (status, out) == (0, f"shf {shf.__version__}\n")
    p = subprocess.run([sys.executable, "-m", "shf", "--version"], capture_output=True, text=True,
                       env={**os.environ, "PYTHONPATH": os.path.dirname(os.path.dirname(shf.__file__))})
    assert (p.returncode, p.stdout) == (0, f"shf {shf.__version__}\n")
