"""Skyrme-Hartree-Fock ground state of spherical nuclei.

    import shf
    r = shf.run("208Pb", "SLy4")          # the defaults of `shf run`
    r.energy, r.radii.charge, r.levels    # MeV, fm
    r.radial["rho_p"]                     # numpy arrays against r.radial["r"]
    r.to_dict()                           # the document of `shf run --json`

shf.scan(...) runs a grid of calculations on Dask (see shf.scans.scan);
shf.plot draws them. `python3 -m shf --help` for the command line.
"""
import os as _os

# The OpenMP runtime reads its wait policy when it is loaded, with the module
# below: threads that spin while waiting for work collapse when other
# processes (a scan's workers, say) want the cores; sleeping ones do not.
_os.environ.setdefault("OMP_WAIT_POLICY", "passive")

from . import _shf  # noqa: E402
from .errors import (ERROR_CLASSES, AllocationError, Cancelled, EigensolverFailed, Error, IntegrationFailed,
                     InvalidArgument, InvalidSettings, NoConvergence, NotANumber, OutsideMesh, UnknownForce,
                     UnknownNucleus, Warning)

_shf._error_classes.update(ERROR_CLASSES)
_shf._error_classes["Warning"] = Warning

Result = _shf.Result
Level = _shf.Level
Radii = _shf.Radii

#: The defaults of `shf run` (b: oscillator_length_factor * A^(1/6) fm).
DEFAULTS = dict(_shf.defaults)


def run(nucleus=DEFAULTS["nucleus"], force=DEFAULTS["force"], coulomb=DEFAULTS["coulomb"], *, ndim=None, b=None,
        basis_iterations=None, mesh_iterations=None, tol=None, channels=None, threads=None, callback=None):
    """One calculation, with the defaults and checks of `shf run`; returns a Result.

    None stands for the default of `shf run`: ndim, b [fm] (factor * A^(1/6)),
    basis_iterations, mesh_iterations, tol [MeV], channels (the highest
    occupied one), threads (the OpenMP limit). coulomb is "on", "direct" or
    "off". The GIL is released while it computes. callback(stage, iteration,
    energy) is called after each iteration ("basis" or "mesh", from 1, the
    total energy in MeV); an exception raised in it ends the run and comes
    out of run() as it is. Errors are shf.Error subclasses, one per kind,
    with the message `shf run` prints; the engine's warnings are shf.Warning.
    """
    return _shf.run(nucleus, force, coulomb, ndim, b, basis_iterations, mesh_iterations, tol, channels, threads,
                    callback)


def settings(nucleus=DEFAULTS["nucleus"], force=DEFAULTS["force"], coulomb=DEFAULTS["coulomb"], *, ndim=None,
             b=None, basis_iterations=None, mesh_iterations=None, tol=None, channels=None, threads=None):
    """The settings run() would use, as in Result.to_dict()["settings"], checked the same way."""
    return _shf.settings(nucleus, force, coulomb, ndim, b, basis_iterations, mesh_iterations, tol, channels,
                         threads)


def nuclei():
    """The nuclei of the table: name, Z, N, A and the highest occupied channel."""
    return _shf.nuclei()


def forces():
    """The Skyrme forces and their parameters (t0 MeV fm^3, t1 t2 MeV fm^5, t3 MeV fm^(3+3 alpha), W0 MeV fm^5)."""
    return _shf.forces()


def experiment(name):
    """The measured binding energy [MeV] and charge radius [fm] of a nucleus of the table, or None."""
    return _shf.experiment(name)


def scan(*args, **kwargs):
    """A grid of runs on Dask; see shf.scans.scan."""
    from .scans import scan as _scan
    return _scan(*args, **kwargs)


__all__ = ["run", "settings", "nuclei", "forces", "experiment", "scan", "Result", "Level", "Radii", "DEFAULTS",
           "Error", "InvalidSettings", "UnknownForce", "UnknownNucleus", "AllocationError", "NotANumber",
           "EigensolverFailed", "IntegrationFailed", "NoConvergence", "OutsideMesh", "InvalidArgument",
           "Cancelled", "Warning"]
