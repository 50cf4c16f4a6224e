"""The worker processes of a scan's own local cluster ignore Ctrl-C (a Dask
worker plugin): a terminal sends Ctrl-C to every process of the scan; the
scan itself stops its workers, which would otherwise each print how they
were interrupted."""
import signal

from distributed import WorkerPlugin


class IgnoreCtrlC(WorkerPlugin):
    name = "shf-ignore-ctrl-c"

    def setup(self, worker):  # noqa: ARG002 - Dask's plugin interface
        signal.signal(signal.SIGINT, signal.SIG_IGN)
