"""pip install of the sources into a new virtual environment, as the README shows, and the
installed package used from elsewhere without PYTHONPATH.

To keep the suite short the install takes the compiled module of this build
(SHF_BUILD_DIR, see setup.py) instead of building it again; a build from a
fresh clone runs the same CMake (README, "Installing").
"""
import json
import os
import pathlib
import subprocess

import shf
from conftest import BUILD

ROOT = pathlib.Path(__file__).resolve().parents[2]

CHECK = """
import json, shf, sys
r = shf.run("16O", threads=1)
print(json.dumps({"version": shf.__version__, "file": shf.__file__, "data": shf.data_directory(),
                  "energy": r.energy, "document": r.to_dict()["program"], "experiment": shf.experiment("16O"),
                  "name": shf.names.run_name(nucleus="16O")}))
"""


def test_pip_install_into_a_virtual_environment(tmp_path):
    venv = tmp_path / "venv"
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", str(venv)], check=True)
    python = venv / "bin" / "python3"
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "SHF_DATA_DIR", "SHF_VERSION")}
    p = subprocess.run([str(python), "-m", "pip", "install", "--no-build-isolation", "--no-index", "--quiet",
                        str(ROOT)], env={**env, "SHF_BUILD_DIR": str(BUILD)}, cwd=tmp_path, capture_output=True,
                       text=True, timeout=900)
    assert p.returncode == 0, p.stdout + p.stderr

    # Elsewhere, without PYTHONPATH: the installed package, with the installed data.
    p = subprocess.run([str(python), "-c", CHECK], env=env, cwd=tmp_path, capture_output=True, text=True,
                       timeout=300)
    assert p.returncode == 0, p.stderr
    got = json.loads(p.stdout)
    site = pathlib.Path(got["file"]).parent
    assert site.is_relative_to(venv) and site.name == "shf"
    assert pathlib.Path(got["data"]) == site / "data"
    assert got["version"] == shf.__version__
    assert got["document"] == {"name": "shf", "version": shf.__version__}
    assert got["experiment"] == shf.experiment("16O") and got["experiment"]["charge_radius"] is not None
    assert got["energy"] == shf.run("16O", threads=1).energy
    assert got["name"] == shf.names.run_name(nucleus="16O")

    # The package's metadata has the same version; python3 -m shf runs.
    p = subprocess.run([str(python), "-m", "pip", "show", "shf"], env=env, capture_output=True, text=True)
    assert f"Version: {shf.__version__}\n" in p.stdout
    p = subprocess.run([str(python), "-m", "shf", "--help"], env=env, cwd=tmp_path, capture_output=True, text=True)
    assert p.returncode == 0 and "scan" in p.stdout, p.stderr
