"""The plots of a run and of a scan, through the command line."""
import os
import subprocess
import sys

import matplotlib.image
import pytest

import shf

ENV = {**os.environ, "PYTHONPATH": os.path.dirname(os.path.dirname(shf.__file__))}

# (command line after `plot`, files written)
PLOTS = [
    (["run", "--nucleus", "16O", "--force", "SkMs", "--pairing", "off"],
     [f"{shf.names.run_name(nucleus='16O', force='SkMs', pairing='off')}_{kind}.png" for kind in ("fields", "levels")]),
    (["scan", "{scan}"], ["binding_energy_differences.png", "charge_radius_differences.png"]),
    (["matter", "--forces", "SLy4,SkMs,SV-bas"], ["equation_of_state.png"]),
]


@pytest.mark.parametrize("args,files", PLOTS, ids=[p[0][0] for p in PLOTS])
def test_plots_are_written(small_scan, tmp_path, args, files):
    args = [a.format(scan=small_scan[0]) for a in args]
    p = subprocess.run([sys.executable, "-m", "shf", "plot", *args, "--out", str(tmp_path)], env=ENV,
                       capture_output=True, text=True, timeout=120)
    assert p.returncode == 0, p.stderr
    assert p.stdout.split() == [str(tmp_path / f) for f in files]
    for f in files:
        with open(tmp_path / f, "rb") as png:
            assert png.read(8) == b"\x89PNG\r\n\x1a\n"
        image = matplotlib.image.imread(tmp_path / f)
        # Drawn on: not one colour all over.
        assert image.shape[0] > 300 and image.shape[1] > 500 and image.std() > 0.05
