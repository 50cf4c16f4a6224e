"""Readable names of runs, the rule of `shf run`'s result files.

    shf.names.run_name(nucleus="208Pb", force="SLy4")            # '208Pb_SLy4_c514506156'
    shf.names.run_name(nucleus="72Ge", method="program", ndim=8)  # '72Ge_SLy4_program_ndim8_87ce955d1d'

NUCLEUS_FORCE[_CHOICE...]_DIGEST: the nucleus and the force, the settings
that differ from the defaults of `shf run` (real numbers in at most four
significant digits) and the first ten hexadecimal digits of the SHA-256 of
the exact settings, so that different settings never share a name and the
same calculation, however it was asked for, always has the same one. The
rule itself is the library's (src/cli/file_names.hpp); `shf run` names its
result files "structure_" + this name, scans name their runs with it and
plot_run its plots.
"""
import hashlib
import json
import re

from . import _shf
from .errors import Error


def run_name(request=None, **options):
    """The name of the run shf.run(**options) would do (or of a dict of those options).

    A request that shf.run would refuse (an unknown nucleus, say) has no
    settings to name; it is named for its nucleus and force as given, with
    "invalid" and the digest of the request itself.
    """
    request = {**(request or {}), **options}
    request.pop("threads", None)
    try:
        return _shf.run_name(request)
    except (Error, TypeError):
        return invalid_request_name(request)


def invalid_request_name(request):
    """NUCLEUS_FORCE_invalid-DIGEST of a request that cannot be run."""
    def part(value, default):
        if value is None:
            return default
        name = value if isinstance(value, str) else getattr(value, "name", str(value))
        return re.sub(r"[^A-Za-z0-9.+_-]", "-", name) or default

    def plain(value):
        return value.to_dict() if hasattr(value, "to_dict") else value

    text = json.dumps({k: plain(v) for k, v in request.items()}, sort_keys=True, separators=(",", ":"), default=str)
    digest = hashlib.sha256(text.encode("utf-8")).hexdigest()[:10]
    nucleus = request.get("nucleus")
    if nucleus is None and request.get("z") is not None:
        nucleus = f"Z{request.get('z')}N{request.get('n')}"
    return f"{part(nucleus, _shf.defaults['nucleus'])}_{part(request.get('force'), _shf.defaults['force'])}_invalid-{digest}"

