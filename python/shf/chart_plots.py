"""Pictures of a chart (DIR/nuclei.csv and DIR/summary.json, as shf.chart writes them):

    chart_<force>.png   the chart (N across, Z up) coloured by B - B_exp, the magic
                        numbers, the computed drip lines, the outline of the measured nuclei
    s2n.png             S2n against N for selected elements: computed lines, measured points
    charge_radii.png    r_ch - r_ch_exp against A
    chart.html          the chart to explore (plotly, self-contained: no network needed to
                        view it): hover shows each nucleus, one layer per force
"""
import math
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import matplotlib.cm  # noqa: E402
import matplotlib.colors  # noqa: E402
import matplotlib.patches  # noqa: E402
from matplotlib.collections import LineCollection  # noqa: E402

from . import charts  # noqa: E402
from .chart_derived import MAGIC, read_nuclei, read_summary  # noqa: E402

# The elements of the S2n picture.
S2N_ELEMENTS = (8, 20, 28, 40, 50, 82)
MARKERS = "osD^v<>ph*"


def draw_all(out):
    """Every picture of the chart in DIR; returns their paths."""
    rows = read_nuclei(out)
    summary = read_summary(out)
    measured = charts.measured_table()
    files = [draw_chart(rows, summary, measured, force, os.path.join(out, f"chart_{force}.png"))
             for force in summary["forces"]]
    files.append(draw_s2n(rows, summary, measured, os.path.join(out, "s2n.png")))
    files.append(draw_radii(rows, summary, os.path.join(out, "charge_radii.png")))
    files.append(draw_html(rows, summary, measured, os.path.join(out, "chart.html")))
    return files


def _step(summary):
    return 2 if summary["settings"]["even_even"] else 1


def _measured_cells(measured, summary):
    """The (Z, N) of measured masses on the chart's lattice (even-even ones for an even-even chart)
    and within its elements."""
    step = _step(summary)
    lo, hi = summary["settings"]["z"]
    return {zn for zn, m in measured.items() if m["binding_energy"] is not None and lo <= zn[0] <= hi
            and (step == 1 or (zn[0] % 2 == 0 and zn[1] % 2 == 0))}


def outline(cells, step):
    """The edges between the cells of a set and the cells outside it: [((x0, y0), (x1, y1))],
    x = N, y = Z, each cell a square of side step around its nucleus."""
    h = step / 2
    segs = []
    for z, n in cells:
        if (z, n + step) not in cells:
            segs.append(((n + h, z - h), (n + h, z + h)))
        if (z, n - step) not in cells:
            segs.append(((n - h, z - h), (n - h, z + h)))
        if (z + step, n) not in cells:
            segs.append(((n - h, z + h), (n + h, z + h)))
        if (z - step, n) not in cells:
            segs.append(((n - h, z - h), (n + h, z - h)))
    return segs


def _colour_limit(values):
    """A symmetric colour range: 95 % of the deviations inside, at least 2 MeV."""
    if not values:
        return 5.0
    v = sorted(abs(x) for x in values)[int(0.95 * (len(values) - 1))]
    return max(2.0, math.ceil(v))


def _bound(rows, force):
    return [r for r in rows if r["force"] == force and r["in_chart"] and r["bound"]]


def _drip_points(summary, force, step):
    """The outer edges of the computed chart: (N, Z) points of the proton and of the neutron drip line."""
    h = step / 2
    proton, neutron = [], []
    for z, d in sorted(summary["per_force"][force]["drip_lines"].items(), key=lambda kv: int(kv[0])):
        z = int(z)
        if d["N_proton"] is not None:
            proton += [(d["N_proton"] - h, z - h), (d["N_proton"] - h, z + h)]
        if d["N_neutron"] is not None:
            neutron += [(d["N_neutron"] + h, z - h), (d["N_neutron"] + h, z + h)]
    return proton, neutron


def draw_chart(rows, summary, measured, force, path):
    step = _step(summary)
    h = step / 2
    bound = _bound(rows, force)
    fig, ax = plt.subplots(figsize=(13, 7.5), constrained_layout=True)
    limit = _colour_limit([r["B_diff"] for r in bound if r["B_diff"] is not None])
    cmap = plt.get_cmap("RdBu_r")
    norm = matplotlib.colors.Normalize(-limit, limit)
    grey = [r for r in bound if r["B_diff"] is None]
    coloured = [r for r in bound if r["B_diff"] is not None]
    for group, colour in ((grey, lambda r: "0.82"), (coloured, lambda r: cmap(norm(r["B_diff"])))):
        for r in group:
            ax.add_patch(matplotlib.patches.Rectangle((r["N"] - h, r["Z"] - h), step, step, facecolor=colour(r),
                                                      edgecolor="none"))
    segs = outline(_measured_cells(measured, summary), step)
    ax.add_collection(LineCollection(segs, colors="black", linewidths=0.7, label="measured masses (outline)"))
    proton, neutron = _drip_points(summary, force, step)
    if proton:
        ax.plot(*zip(*proton), color="tab:red", lw=1.4, label="proton drip line (computed)")
    if neutron:
        ax.plot(*zip(*neutron), color="tab:blue", lw=1.4, label="neutron drip line (computed)")
    zmax = max([r["Z"] for r in bound] + [10]) + 4
    nmax = max([r["N"] for r in bound] + [10]) + 6
    for m in MAGIC:
        if m < nmax:
            ax.axvline(m, color="0.35", lw=0.6, ls="--")
            ax.text(m, zmax - 1, str(m), ha="center", va="top", fontsize=8, color="0.25",
                    bbox=dict(facecolor="white", edgecolor="none", pad=0.5))
        if m < zmax:
            ax.axhline(m, color="0.35", lw=0.6, ls="--")
            ax.text(nmax - 1, m, str(m), ha="right", va="center", fontsize=8, color="0.25",
                    bbox=dict(facecolor="white", edgecolor="none", pad=0.5))
    ax.set_xlim(0, nmax)
    ax.set_ylim(0, zmax)
    ax.set_aspect("equal")
    ax.set_xlabel("neutron number N")
    ax.set_ylabel("proton number Z")
    f = summary["per_force"][force]
    b = f["binding_energy"]
    kind = "even-even nuclei" if step == 2 else "nuclei"
    rms = b["all"]["rms"]
    ax.set_title(f"{force}: {f['bound']['all']} bound {kind} (grey: no measured mass); "
                 f"B - B_exp rms {rms:.2f} MeV over {b['all']['n']} measured" if rms is not None else force)
    ax.plot([], [], ls="--", color="0.35", lw=0.6, label="magic numbers")
    ax.legend(loc="lower right", bbox_to_anchor=(0.94, 0.02), fontsize=9)
    sm = matplotlib.cm.ScalarMappable(norm=norm, cmap=cmap)
    bar = fig.colorbar(sm, ax=ax, shrink=0.8, pad=0.01)
    bar.set_label(r"$B - B_{\mathrm{exp}}$ [MeV]  (> 0: computed more bound)")
    fig.savefig(path, dpi=120)
    plt.close(fig)
    return path


def _measured_s2n(measured, z):
    b = {n: m["binding_energy"] for (zz, n), m in measured.items() if zz == z and m["binding_energy"] is not None}
    return sorted((n, b[n] - b[n - 2]) for n in b if n - 2 in b)


def draw_s2n(rows, summary, measured, path):
    present = sorted({r["Z"] for r in rows if r["in_chart"]})
    elements = [z for z in S2N_ELEMENTS if z in present]
    # A chart of a few elements: those that are there, at least three.
    elements = sorted(elements + [z for z in present if z not in elements][:max(0, 3 - len(elements))])
    cols = min(3, len(elements))
    nrows = math.ceil(len(elements) / cols)
    fig, axes = plt.subplots(nrows, cols, figsize=(4.4 * cols, 3.6 * nrows), constrained_layout=True, squeeze=False)
    for ax, z in zip(axes.flat, elements):
        name = ""
        for i, force in enumerate(summary["forces"]):
            chain = sorted((r["N"], r["S2n"], r["bound"]) for r in rows
                           if r["force"] == force and r["Z"] == z and r["S2n"] is not None)
            if chain:
                ax.plot([c[0] for c in chain], [c[1] for c in chain], lw=1.3, label=force, color=f"C{i}")
                ax.plot([c[0] for c in chain if not c[2]], [c[1] for c in chain if not c[2]], ls="none", marker="x",
                        ms=4, color=f"C{i}")
            name = name or next((r["nucleus"] for r in rows if r["Z"] == z and r["nucleus"]), "")
        exp = _measured_s2n(measured, z)
        if exp:
            ax.plot([e[0] for e in exp], [e[1] for e in exp], ls="none", marker="o", ms=3.5, mfc="none",
                    color="black", label="measured")
        ax.axhline(0, color="black", lw=0.6)
        element = "".join(c for c in name if c.isalpha())
        ax.set_title(f"{element} (Z = {z})")
        ax.set_xlabel("N")
        ax.set_ylabel(r"$S_{2n}$ [MeV]")
        ax.grid(alpha=0.3)
        ax.legend(fontsize=8)
    for ax in list(axes.flat)[len(elements):]:
        ax.set_visible(False)
    fig.suptitle("two-neutron separation energies: computed (lines; x: beyond the drip line), measured (circles)")
    fig.savefig(path, dpi=110)
    plt.close(fig)
    return path


def draw_radii(rows, summary, path):
    fig, ax = plt.subplots(figsize=(9, 5), constrained_layout=True)
    for i, force in enumerate(summary["forces"]):
        pts = sorted((r["A"], r["r_ch_diff"], r["spherical"]) for r in rows
                     if r["force"] == force and r["in_chart"] and r["r_ch_diff"] is not None)
        rms = summary["per_force"][force]["charge_radius"]["all"]["rms"]
        label = f"{force} (rms {rms:.3f} fm)" if rms is not None else force
        ax.plot([p[0] for p in pts], [p[1] for p in pts], ls="none", marker=MARKERS[i % len(MARKERS)], ms=4,
                mfc="none", color=f"C{i}", label=label)
        sph = [p for p in pts if p[2]]
        ax.plot([p[0] for p in sph], [p[1] for p in sph], ls="none", marker=MARKERS[i % len(MARKERS)], ms=4,
                color=f"C{i}")
    ax.axhline(0, color="black", lw=0.6)
    ax.set_xlabel("mass number A")
    ax.set_ylabel(r"$r_{\mathrm{ch}} - r_{\mathrm{ch,exp}}$ [fm]")
    ax.set_title("charge radii: computed minus measured (filled: magic Z or N)")
    ax.grid(alpha=0.3)
    ax.legend()
    fig.savefig(path, dpi=110)
    plt.close(fig)
    return path


def _hover(r):
    def f(x, d=3):
        return "-" if x is None else f"{x:.{d}f}"
    return (f"<b>{r['nucleus']}</b> (Z {r['Z']}, N {r['N']})<br>E = {f(r['E'])} MeV<br>"
            f"B - B_exp = {f(r['B_diff'])} MeV<br>r_ch = {f(r['r_ch'])} fm (measured {f(r['r_ch_exp'])})<br>"
            f"gaps: n {f(r['gap_n'])}, p {f(r['gap_p'])} MeV<br>S2n = {f(r['S2n'])}, S2p = {f(r['S2p'])} MeV")


def draw_html(rows, summary, measured, path):
    import plotly.graph_objects as go

    step = _step(summary)
    forces = summary["forces"]
    every = [r for r in rows if r["in_chart"] and r["bound"]]
    ns = list(range(0, max([r["N"] for r in every] + [10]) + step + 1, step))
    zs = list(range(0, max([r["Z"] for r in every] + [10]) + step + 1, step))
    limit = _colour_limit([r["B_diff"] for r in every if r["B_diff"] is not None])
    fig = go.Figure()
    layers = []
    for k, force in enumerate(forces):
        bound = _bound(rows, force)
        first = len(fig.data)
        for with_exp in (True, False):
            z = [[None] * len(ns) for _ in zs]
            text = [[None] * len(ns) for _ in zs]
            for r in bound:
                if (r["B_diff"] is not None) != with_exp:
                    continue
                i, j = r["Z"] // step, r["N"] // step
                z[i][j] = r["B_diff"] if with_exp else 0.0
                text[i][j] = _hover(r)
            fig.add_trace(go.Heatmap(
                x=ns, y=zs, z=z, text=text, hovertemplate="%{text}<extra>" + force + "</extra>",
                zmin=-limit if with_exp else 0, zmax=limit if with_exp else 1,
                colorscale="RdBu_r" if with_exp else [[0, "#d0d0d0"], [1, "#d0d0d0"]],
                showscale=with_exp, visible=k == 0, hoverongaps=False,
                colorbar=dict(title="B - B_exp [MeV]") if with_exp else None,
                name=f"{force} " + ("measured" if with_exp else "no measured mass")))
        proton, neutron = _drip_points(summary, force, step)
        for pts, colour, label in ((proton, "red", "proton drip line"), (neutron, "blue", "neutron drip line")):
            fig.add_trace(go.Scatter(x=[p[0] for p in pts], y=[p[1] for p in pts], mode="lines",
                                     line=dict(color=colour, width=2), name=f"{force}: {label}",
                                     hoverinfo="skip", visible=k == 0))
        layers.append(range(first, len(fig.data)))
    xs, ys = [], []
    for (x0, y0), (x1, y1) in outline(_measured_cells(measured, summary), step):
        xs += [x0, x1, None]
        ys += [y0, y1, None]
    fig.add_trace(go.Scatter(x=xs, y=ys, mode="lines", line=dict(color="black", width=1),
                             name="measured masses (outline)", hoverinfo="skip"))
    shared = len(fig.data) - 1
    for m in MAGIC:
        if m <= ns[-1]:
            fig.add_vline(x=m, line=dict(color="grey", dash="dash", width=1))
        if m <= zs[-1]:
            fig.add_hline(y=m, line=dict(color="grey", dash="dash", width=1))
    buttons = []
    for k, force in enumerate(forces):
        visible = [False] * len(fig.data)
        for i in layers[k]:
            visible[i] = True
        visible[shared] = True
        f = summary["per_force"][force]
        rms = f["binding_energy"]["all"]["rms"]
        title = f"{force}: {f['bound']['all']} bound nuclei" + (
            f", B - B_exp rms {rms:.2f} MeV" if rms is not None else "")
        buttons.append(dict(label=force, method="update", args=[{"visible": visible}, {"title": title}]))
    f0 = summary["per_force"][forces[0]]
    rms0 = f0["binding_energy"]["all"]["rms"]
    fig.update_layout(
        title=f"{forces[0]}: {f0['bound']['all']} bound nuclei" + (
            f", B - B_exp rms {rms0:.2f} MeV" if rms0 is not None else ""),
        # Square cells: the axes keep their ranges and give up width or height instead.
        xaxis=dict(title="neutron number N", constrain="domain", range=[-step, ns[-1] + step]),
        yaxis=dict(title="proton number Z", scaleanchor="x", scaleratio=1, constrain="domain",
                   range=[-step, zs[-1] + step]),
        updatemenus=[dict(type="buttons", direction="right", x=0.0, y=1.08, xanchor="left", buttons=buttons)],
        legend=dict(x=1.0, y=0.0, xanchor="right", yanchor="bottom", bgcolor="rgba(255,255,255,0.8)"),
        plot_bgcolor="white", width=1300, height=800)
    # plotly.js inside the file: it opens without a network.
    fig.write_html(path, include_plotlyjs=True, full_html=True)
    return path

