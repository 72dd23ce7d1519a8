"""Design strength of a cold-formed member by the direct strength method.

The method (AISI S100-16, Chapters E and F) takes three elastic buckling loads
of the section and turns each into a strength:

- local buckling (Pcrl, Mcrl): the minimum of the local branch of the
  signature curve;
- distortional buckling (Pcrd, Mcrd): the minimum of the distortional branch;
- global buckling of the member (Pcre, Mcre): the lowest mode whose
  decomposition (sekcja.classify) is global at the member's length, simply
  supported ends, in one half-wave or, where lower, in m half-waves of L/m
  (a mode taken for the distortional load not counted again; of a closed
  section, not one a quarter or more distortional), checked against beam
  theory (a note where
  they differ by more than CLASSICAL_NOTE; beam theory's load where the
  strip's lowest global mode lies above it, its global mode mixed with
  distortion and labelled so).

The formulas, with Py = A fy::

  Compression
      global:       lc = sqrt(Py/Pcre);
                    Pne = 0.658^(lc^2) Py          for lc <= 1.5,
                    Pne = 0.877 Py / lc^2          above;
      local:        ll = sqrt(Pne/Pcrl);
                    Pnl = Pne                      for ll <= 0.776,
                    Pnl = (1 - 0.15 r) r Pne,      r = (Pcrl/Pne)^0.4, above;
      distortional: ld = sqrt(Py/Pcrd);
                    Pnd = Py                       for ld <= 0.561,
                    Pnd = (1 - 0.25 r) r Py,       r = (Pcrd/Py)^0.6, above;
      Pn = min(Pne, Pnl, Pnd).

Sf is the elastic section modulus to the extreme compression fibre and Sfy
to the fibre that yields first, compression or tension, both about the axis
the load bends the section about; My = Sfy Fy::

  Bending (lateral-torsional global buckling, Fcre = Mcre/Sf, Fy = fy)
      global:       Fn = Fy                               for Fcre >= 2.78 Fy,
                    Fn = (10/9) Fy (1 - 10 Fy / (36 Fcre))  for 0.56 Fy <= Fcre < 2.78 Fy,
                    Fn = Fcre                             for Fcre < 0.56 Fy;
                    Mne = Sf Fn, at most My;
      local:        as for compression, with Mne and Mcrl;
      distortional: ld = sqrt(My/Mcrd);
                    Mnd = My                       for ld <= 0.673,
                    Mnd = (1 - 0.22 r) r My,       r = (Mcrd/My)^0.5, above;
      Mn = min(Mne, Mnl, Mnd).

No resistance factor is applied (phi = 1, Omega = 1).  The method as
implemented leaves out holes, the inelastic reserve beyond first yield, and
the interaction of compression and bending.
"""

import math
import os
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, replace
from typing import Dict, NamedTuple, Optional, Tuple

import numpy as np

from . import _sekcja
from ._convert import whole
from .design import DSM_LIMIT

__all__ = ["compression", "bending", "classical_global", "classical_lateral_torsional",
           "Compression", "Bending", "Curve", "GlobalLoads", "Strength", "global_compression",
           "local_strength", "distortional_compression", "global_bending", "distortional_bending"]


class Strength(NamedTuple):
    """One nominal strength: its value, the slenderness it came from and the
    branch of the formula that gave it."""
    value: float
    slenderness: float
    branch: str


def _positive(**values):
    for name, v in values.items():
        if isinstance(v, bool) or not isinstance(v, (int, float)) and not hasattr(v, "__float__"):
            raise ValueError(f"{name} = {v!r} must be a number")
        v = float(v)
        if not (v > 0.0 and math.isfinite(v)):
            raise ValueError(f"{name} = {v!r} must be a positive finite number")
    return [float(v) for v in values.values()]


def global_compression(Py, Pcre) -> Strength:
    """Pne from the squash load Py and the global buckling load Pcre."""
    Py, Pcre = _positive(Py=Py, Pcre=Pcre)
    lam = math.sqrt(Py / Pcre)
    if lam <= 1.5:
        return Strength(math.pow(0.658, lam * lam) * Py, lam, "inelastic: lambda_c <= 1.5")
    return Strength(0.877 / (lam * lam) * Py, lam, "elastic: lambda_c > 1.5")


def local_strength(Pne, Pcrl) -> Strength:
    """Pnl (or Mnl) from the global strength Pne (Mne) and the local buckling
    load Pcrl (moment Mcrl)."""
    Pne, Pcrl = _positive(Pne=Pne, Pcrl=Pcrl)
    lam = math.sqrt(Pne / Pcrl)
    if lam <= DSM_LIMIT:
        return Strength(Pne, lam, "stocky: lambda_l <= 0.776")
    r = math.pow(Pcrl / Pne, 0.4)
    return Strength((1.0 - 0.15 * r) * r * Pne, lam, "slender: lambda_l > 0.776")


def distortional_compression(Py, Pcrd) -> Strength:
    """Pnd from the squash load Py and the distortional buckling load Pcrd."""
    Py, Pcrd = _positive(Py=Py, Pcrd=Pcrd)
    lam = math.sqrt(Py / Pcrd)
    if lam <= 0.561:
        return Strength(Py, lam, "stocky: lambda_d <= 0.561")
    r = math.pow(Pcrd / Py, 0.6)
    return Strength((1.0 - 0.25 * r) * r * Py, lam, "slender: lambda_d > 0.561")


def global_bending(My, Mcre, cap=None) -> Strength:
    """Mne from the moment My = Sf fy at which the extreme compression fibre
    yields and the lateral-torsional buckling moment Mcre (Fcre/Fy =
    Mcre/My; the slenderness given is sqrt(My/Mcre)), at most `cap` (the
    first-yield moment Sfy fy, where a tension fibre yields first)."""
    My, Mcre = _positive(My=My, Mcre=Mcre)
    if cap is not None:
        cap, = _positive(cap=cap)
        s = global_bending(My, Mcre)
        if s.value > cap:
            return Strength(cap, s.slenderness, s.branch + "; at most the first-yield moment Sfy Fy")
        return s
    ratio = Mcre / My   # Fcre / Fy
    lam = math.sqrt(My / Mcre)
    if ratio >= 2.78:
        return Strength(My, lam, "no lateral-torsional reduction: Fcre >= 2.78 Fy")
    if ratio >= 0.56:
        # at most My: the formula passes it by 9e-5 just below 2.78 Fy
        return Strength(min(My, 10.0 / 9.0 * My * (1.0 - 10.0 / (36.0 * ratio))), lam,
                        "inelastic: 0.56 Fy <= Fcre < 2.78 Fy")
    return Strength(Mcre, lam, "elastic: Fcre < 0.56 Fy")


def distortional_bending(My, Mcrd) -> Strength:
    """Mnd from the yield moment My and the distortional buckling moment Mcrd."""
    My, Mcrd = _positive(My=My, Mcrd=Mcrd)
    lam = math.sqrt(My / Mcrd)
    if lam <= 0.673:
        return Strength(My, lam, "stocky: lambda_d <= 0.673")
    r = math.sqrt(Mcrd / My)
    return Strength((1.0 - 0.22 * r) * r * My, lam, "slender: lambda_d > 0.673")


# ---------------------------------------------------------------------------
# The method on a section
# ---------------------------------------------------------------------------

#: Modes looked at per length of the signature curve, and at most at the
#: member's length when the lowest ones hold no global mode.
MODES = 3
MAX_MODES = _sekcja.MAX_MODES
#: Higher modes are looked for up to this factor times the lowest.
HIGHEST = 4.0
#: Where the lowest modes at the member's length hold no global one, the
#: MAX_MODES lowest up to this factor times the lowest are looked at.
FARTHEST = 25.0
#: Lengths of the signature curve per decade, and its shortest length as a
#: fraction of the widest plate.
PER_DECADE = 12
SHORTEST = 0.2
#: Parabolas that refine a branch's minimum between the curve's lengths.
REFINE = 3


@dataclass(frozen=True)
class Curve:
    """The signature curve behind a design strength: at each half-wavelength
    (`lengths`, one half-wave along it), the critical stresses of the lowest
    modes (`stresses[i]`, lowest first, nan where fewer were found; for
    bending the stress at the extreme compression fibre) and their labels
    (`labels[i]`, "local", "distortional" or "global", "" where none)."""
    lengths: np.ndarray
    stresses: np.ndarray
    labels: Tuple[Tuple[str, ...], ...]
    fractions: Optional[np.ndarray] = None

    def branch(self, label) -> np.ndarray:
        """The lowest stress labelled `label` at each length (nan: none)."""
        pick = np.array(self.labels, dtype=object).reshape(self.stresses.shape) == label
        with np.errstate(invalid="ignore"):
            return np.fmin.reduce(np.where(pick, self.stresses, np.nan), axis=1)


def _mode_list(section, length, n, highest=None):
    """[(critical stress, label)] of the n lowest modes of `section` at the
    half-wavelength `length` (one half-wave; fewer where fewer are found up to
    `highest`, default HIGHEST, times the lowest), lowest first."""
    from .section import buckle
    highest = HIGHEST if highest is None else highest
    if _counted(buckle):
        return _counted_modes(section, length, n, highest)
    r = buckle(section, length)
    if not r.ok:
        return []
    out = [(r.critical_stress, _kind(r))]
    per_unit = r.critical_stress / r.load_parameter
    x = r.load_parameter
    top = highest * x
    for _ in range(1, n):
        # the next root up: a scan that starts just above the last one
        if not x * (1.0 + 1e-6) < top:
            break
        r = buckle(section, length, window=(x * (1.0 + 1e-6), top, 0.2))
        if not r.ok:
            break
        x = r.load_parameter
        out.append((x * per_unit, _kind(r)))
    return out


class _Kind(str):
    """A mode's label that keeps the fractions behind it."""
    fractions = None


def _kind(r):
    from .classify import classify
    c = classify(r)
    k = _Kind(c.label)
    k.fractions = c.fractions
    return k


def _counted(buckle) -> bool:
    """Whether buckle() gives the n lowest loads (modes=)."""
    import inspect
    return "modes" in inspect.signature(buckle).parameters


def _counted_modes(section, length, n, highest):
    """_mode_list by buckle(modes=n): the n lowest loads at once, and the mode
    of each higher one from a window that holds it alone (from halfway
    between it and the one below, to just above it)."""
    from .section import buckle
    r = buckle(section, length, modes=n)
    if not r.ok:
        return []
    xs = [x for x in r.load_parameters if x is not None and math.isfinite(x)]
    stresses = list(r.critical_stresses)[:len(xs)]
    out = [(stresses[0], _kind(r))]
    for k in range(1, len(xs)):
        if xs[k] > highest * xs[0]:
            break
        if xs[k] - xs[k - 1] <= 1e-9 * xs[k]:
            out.append((stresses[k], out[-1][1]))   # a double root: the same kind
            continue
        lo, hi = 0.5 * (xs[k - 1] + xs[k]), xs[k] * (1.0 + 1e-6)
        rk = buckle(section, length, window=(lo, hi, hi - lo))
        out.append((stresses[k], _kind(rk) if rk.ok else ""))
    return out


def _curve(section, lengths, n, scale, threads=None) -> Curve:
    if threads is not None and (isinstance(threads, bool) or not isinstance(threads, (int, np.integer))
                                or threads < 1):
        raise ValueError(f"threads = {threads!r} must be a positive whole number")
    workers = threads or os.cpu_count() or 1
    if workers > 1 and len(lengths) > 1:
        with ThreadPoolExecutor(workers) as pool:
            rows = list(pool.map(lambda L: _mode_list(section, L, n), lengths))
    else:
        rows = [_mode_list(section, L, n) for L in lengths]
    stresses = np.full((len(lengths), n), np.nan)
    fractions = np.full((len(lengths), n, len(_KINDS)), np.nan)
    labels = []
    for i, row in enumerate(rows):
        for k, (v, name) in enumerate(row):
            stresses[i, k] = scale * v
            if getattr(name, "fractions", None) is not None:
                fractions[i, k] = [name.fractions[key] for key in _KINDS]
        labels.append(tuple(str(name) for _, name in row) + ("",) * (n - len(row)))
    return Curve(np.asarray(lengths, dtype=float), stresses, tuple(labels), fractions)


def _lowest(rows, label, scale):
    vals = [scale * v for v, name in rows if name == label]
    return min(vals) if vals else math.nan


def _branch_minimum(section, curve, label, n, scale):
    """(stress, half-wavelength, where) of the minimum of the `label`
    branch: where is "minimum" (refined by REFINE parabolas in log length,
    each through the lowest point found and its neighbours on either side),
    "end" (still falling at the last length), "start" (rising from the first
    length), "open" (a neighbour of the lowest point has no mode of the
    label even among the MAX_MODES lowest up to FARTHEST times the lowest)
    or "none".

    A minimum is bracketed by points of the branch on both sides: where the
    lowest point's neighbour has none among the curve's modes (the branch
    runs above HIGHEST times the lowest there, or the analysis found no
    load), the neighbour is searched again, up to FARTHEST times the lowest,
    and the lowest point moves on until it is bracketed."""
    b = curve.branch(label).copy()
    if not np.isfinite(b).any():
        return math.nan, math.nan, "none"
    L = curve.lengths
    searched = set()
    wide = False
    while True:
        i = int(np.nanargmin(b))
        gaps = [j for j in (i - 1, i + 1) if 0 <= j < len(L) and not np.isfinite(b[j])
                and j not in searched]
        if not gaps:
            break
        for j in gaps:
            searched.add(j)
            b[j] = _lowest(_mode_list(section, float(L[j]), MAX_MODES, FARTHEST), label, scale)
            wide = True
    if i == len(L) - 1:
        return float(b[i]), float(L[i]), "end"
    if i == 0:
        return float(b[i]), float(L[i]), "start"
    if not np.isfinite(b[i - 1]) or not np.isfinite(b[i + 1]):
        return float(b[i]), float(L[i]), "open"
    xs = list(np.log(L[i - 1:i + 2]))
    ys = list(b[i - 1:i + 2])
    for _ in range(REFINE):
        k = int(np.argmin(ys))
        order = np.argsort(xs)
        pos = int(np.where(order == k)[0][0])
        if pos == 0 or pos == len(xs) - 1:
            break
        x = [xs[order[pos + j]] for j in (-1, 0, 1)]
        y = [ys[order[pos + j]] for j in (-1, 0, 1)]
        den = (x[0] - x[1]) * (x[0] - x[2]) * (x[1] - x[2])
        a = (x[2] * (y[1] - y[0]) + x[1] * (y[0] - y[2]) + x[0] * (y[2] - y[1])) / den
        if not a > 0.0:
            break
        bb = (x[2] ** 2 * (y[0] - y[1]) + x[1] ** 2 * (y[2] - y[0]) + x[0] ** 2 * (y[1] - y[2])) / den
        xv = min(max(-bb / (2.0 * a), x[0]), x[2])
        if min(abs(xv - v) for v in xs) < 1e-4:
            break
        xs.append(xv)
        rows = (_mode_list(section, float(np.exp(xv)), MAX_MODES, FARTHEST) if wide
                else _mode_list(section, float(np.exp(xv)), n))
        ys.append(_lowest(rows, label, scale))
        if not np.isfinite(ys[-1]):
            ys[-1] = math.inf
    k = int(np.argmin(ys))
    return float(ys[k]), float(np.exp(xs[k])), "minimum"


_KINDS = ("local", "distortional", "global")


def _by_fraction(curve, label, lo, hi):
    """(stress, half-wavelength, fraction) of the mode whose `label`
    fraction is the largest among the curve's modes at half-wavelengths
    from lo to hi, or None."""
    if curve.fractions is None:
        return None
    j = _KINDS.index(label)
    best = None
    for i, L in enumerate(curve.lengths):
        if not lo * (1 - 1e-9) <= L <= hi * (1 + 1e-9):
            continue
        for k in range(curve.stresses.shape[1]):
            f = curve.fractions[i, k, j]
            if np.isfinite(f) and np.isfinite(curve.stresses[i, k]) and (best is None or f > best[2]):
                best = (float(curve.stresses[i, k]), float(L), float(f))
    return best


class GlobalLoads(NamedTuple):
    """Classical buckling loads of a pin-ended member of length L (thin-walled
    beam theory, principal axes 1 major and 2 minor, shear centre offset
    (u0, v0) from the centroid along them, r0^2 = (I1 + I2)/A + u0^2 + v0^2,
    G = E / (2 (1 + nu)))::

      flexural_major  pi^2 E I1 / L^2
      flexural_minor  pi^2 E I2 / L^2
      torsional       (G J + pi^2 E Iw / L^2) / r0^2
      lowest          the lowest root P of the coupled equation
                      r0^2 (P - P1)(P - P2)(P - Pt) - u0^2 P^2 (P - P2) - v0^2 P^2 (P - P1) = 0,
                      which is the flexural-torsional load of a singly symmetric
                      section, (P1 + Pt - sqrt((P1 + Pt)^2 - 4 b P1 Pt)) / (2 b),
                      b = 1 - (u0/r0)^2 with the symmetry along axis 1, and the
                      least of the three of a doubly symmetric one.
    """
    flexural_major: float
    flexural_minor: float
    torsional: float
    lowest: float


def classical_global(section, length) -> GlobalLoads:
    """The classical global buckling loads of `section` (isotropic, one
    material) as a pin-ended member of `length`, from sekcja.properties.  A
    closed section takes Bredt's torsion constant, no warping constant and
    its shear centre at the centroid."""
    from .properties import properties
    E, nu = _material(section)
    L = _length(length)
    p = properties(section)
    # a closed section: Bredt's J, warping left out, the shear centre taken
    # at the centroid (exact for the doubly symmetric tube and cells)
    sc = p.shear_centre if p.shear_centre is not None else p.centroid
    Iw = p.Iw if p.Iw is not None else 0.0
    th = math.radians(p.angle)
    dx, dy = sc[0] - p.centroid[0], sc[1] - p.centroid[1]
    u0 = dx * math.cos(th) + dy * math.sin(th)
    v0 = -dx * math.sin(th) + dy * math.cos(th)
    r02 = (p.I1 + p.I2) / p.area + u0 * u0 + v0 * v0
    G = E / (2.0 * (1.0 + nu))
    k = math.pi ** 2 * E / (L * L)
    P1, P2 = k * p.I1, k * p.I2
    Pt = (G * p.J + k * Iw) / r02
    # r0^2 (P-P1)(P-P2)(P-Pt) - u0^2 P^2 (P-P2) - v0^2 P^2 (P-P1), by powers of P
    coef = [r02 - u0 * u0 - v0 * v0,
            -r02 * (P1 + P2 + Pt) + u0 * u0 * P2 + v0 * v0 * P1,
            r02 * (P1 * P2 + P2 * Pt + Pt * P1),
            -r02 * P1 * P2 * Pt]
    roots = np.roots(coef)
    real = [float(z.real) for z in roots if abs(z.imag) <= 1e-9 * abs(z) and z.real > 0.0]
    lowest = min(real) if real else min(P1, P2, Pt)
    return GlobalLoads(P1, P2, Pt, min(lowest, P1, P2, Pt))


def _bending_frame(section):
    """The centre line of `section` sampled at Gauss points, seen from the
    axis its own stress pattern bends it about: (eta, xi, dA, ghat, p), eta
    the distance from the centroid towards the compressed side (along the
    stress's gradient ghat), xi along the axis of bending, p the section's
    properties.  ValueError for a pattern that does not vary across the
    section."""
    from .properties import _U, _W, _lines, properties
    p = properties(section)
    lines, _, ts = _lines(section)
    xs, ys, ws, ss = [], [], [], []
    for ln, t, pl in zip(lines, ts, section.plates):
        x, y = ln.points(_U)
        s0, s1 = (float(v) for v in pl.stress)
        xs.append(x - p.centroid[0])
        ys.append(y - p.centroid[1])
        ws.append(t * ln.b * _W)
        ss.append(s0 + _U * (s1 - s0))
    x, y, w, st = (np.concatenate(v) for v in (xs, ys, ws, ss))
    root = np.sqrt(w)
    coef, *_ = np.linalg.lstsq(np.stack([root, root * x, root * y], axis=1), root * st, rcond=None)
    g = coef[1:]
    size = math.sqrt((p.I1 + p.I2) / p.area)
    if not math.hypot(*g) * size > 1e-9 * float(np.max(np.abs(st))):
        raise ValueError("the section's load does not vary across it: it bends it about no axis")
    ghat = g / math.hypot(*g)
    eta = x * ghat[0] + y * ghat[1]
    xi = -x * ghat[1] + y * ghat[0]
    return eta, xi, w, ghat, p


#: Bending counts as about a principal axis when the product of inertia of
#: the axis of bending and the one across it is below this fraction of I1 + I2.
PRINCIPAL = 1e-6


def classical_lateral_torsional(section, length) -> float:
    """The classical elastic lateral-torsional buckling moment of `section`
    as a simply supported beam of `length` under uniform moment (Cb = 1),
    bent by its own stress pattern (the plates' `stress`) about the axis
    that pattern bends it about.

    With eta across that axis (towards the compressed side), xi along it,
    Ia and Ib the second moments of area about it and about the axis across
    it, (eta0, xi0) the shear centre from the centroid, r0^2 = (Ia + Ib)/A
    + eta0^2 + xi0^2, Pb = pi^2 E Ib / L^2 and Pt as in GlobalLoads:

    - about a principal axis (AISI S100-16 F2.1.1 and F2.1.2; a doubly
      symmetric section, a singly symmetric one bent about its axis of
      symmetry or across it, any section bent about a principal axis):
      Mcre = Pb (j + sqrt(j^2 + r0^2 Pt / Pb)), j = eta0 - (integral of
      eta (xi^2 + eta^2) dA) / (2 Ia), the Wagner term: j is 0 for bending
      about an axis of symmetry (Mcre = r0 sqrt(Pb Pt)) and positive where
      the shear centre lies on the compressed side (Cs = +1);
    - about a point-symmetric section's axis that is not principal (a zed
      about its geometric axis), F2.1.3: Mcre = r0 sqrt(Pb Pt) / 2.

    ValueError where no formula holds: a section bent about its minor
    principal axis with no Wagner term (an I bent about its weak axis,
    which does not buckle laterally), and an unsymmetric section bent
    about an axis that is not principal (an angle about a leg's direction)."""
    E, nu = _material(section)
    L = _length(length)
    eta, xi, w, ghat, p = _bending_frame(section)
    Ia, Ib, Iab = (float(np.dot(w, v)) for v in (eta * eta, xi * xi, eta * xi))
    size = math.sqrt((p.I1 + p.I2) / p.area)
    sc = p.shear_centre if p.shear_centre is not None else p.centroid
    dx, dy = sc[0] - p.centroid[0], sc[1] - p.centroid[1]
    eta0 = dx * ghat[0] + dy * ghat[1]
    xi0 = -dx * ghat[1] + dy * ghat[0]
    r02 = (Ia + Ib) / p.area + eta0 * eta0 + xi0 * xi0
    G = E / (2.0 * (1.0 + nu))
    k = math.pi ** 2 * E / (L * L)
    Pb = k * Ib
    Pt = (G * p.J + k * (p.Iw if p.Iw is not None else 0.0)) / r02
    third = float(np.dot(w, eta * (xi * xi + eta * eta)))
    if abs(Iab) <= PRINCIPAL * (Ia + Ib):
        j = eta0 - third / (2.0 * Ia)
        if Ia < Ib * (1.0 - PRINCIPAL) and abs(j) <= 1e-9 * size:
            raise ValueError("the section is bent about its minor principal axis and is not "
                             "singly symmetric across it: it does not buckle laterally")
        return Pb * (j + math.sqrt(j * j + r02 * Pt / Pb))
    odd = [float(np.dot(w, v)) for v in (eta ** 3, xi ** 3, eta * eta * xi, eta * xi * xi)]
    if math.hypot(dx, dy) <= 1e-9 * size and max(map(abs, odd)) <= 1e-9 * size * (Ia + Ib):
        return 0.5 * math.sqrt(r02) * math.sqrt(Pb * Pt)
    raise ValueError("the section is bent about an axis that is not principal and it is not "
                     "point-symmetric: no classical lateral-torsional formula holds")


def _length(v, name="length"):
    """A member's length: a positive number, finite in single precision (as
    the analysis takes it)."""
    if isinstance(v, bool) or not isinstance(v, (int, float, np.integer, np.floating)):
        raise ValueError(f"{name} = {v!r} must be a number")
    v = float(v)
    if not (v > 0.0 and abs(v) < 3.4e38):
        raise ValueError(f"{name} = {v!r} must be a positive finite number")
    return v


def _material(section):
    """(E, nu) of a section whose plates are all isotropic of one material."""
    from .section import Section
    if not isinstance(section, Section):
        raise ValueError(f"section = {section!r} must be a Section")
    mats = set()
    for i, p in enumerate(section.plates):
        if p.layers is not None:
            raise ValueError(f"plates[{i}] is a laminate: the direct strength method is for "
                             "isotropic sections of one metal (cold-formed steel, aluminium)")
        mats.add((float(p.E if p.E is not None else section.E),
                  float(p.nu if p.nu is not None else section.nu)))
    if len(mats) != 1:
        raise ValueError("the plates differ in E or nu: the direct strength method is for "
                         "isotropic sections of one metal (cold-formed steel, aluminium)")
    return mats.pop()


def _whole(section):
    """Refuses a section modelled in part (cut at planes of symmetry) or held
    along an edge: the method needs the member's own global modes."""
    for i, p in enumerate(section.plates):
        if tuple(float(v) for v in p.part) != (0.0, 1.0):
            raise ValueError(f"plates[{i}]: part = {p.part!r}: the direct strength method needs "
                             "the whole section, not a part cut at a plane of symmetry")
    edges = [(name, getattr(section, name, None)) for name in ("start", "end")]
    edges += [(f"node_edges[{k}]", e) for k, e in (getattr(section, "node_edges", None) or {}).items()]
    for name, edge in edges:
        if edge not in (None, "free"):
            raise ValueError(f"{name} = {edge!r}: the direct strength method needs a member "
                             "whose plate edges are free (not held, not cut at a plane of symmetry)")


def _modes(modes):
    # the compiled module checks the range (1 to MAX_MODES) when buckle takes it
    return whole("", "modes", modes)


def _fy(fy):
    if isinstance(fy, bool) or not isinstance(fy, (int, float, np.integer, np.floating)):
        raise ValueError(f"fy = {fy!r} must be a number")
    fy = float(fy)
    if not (fy > 0.0 and math.isfinite(fy)):
        raise ValueError(f"fy = {fy!r} must be a positive finite number")
    return fy


def _lengths(section, length):
    """The half-wavelengths of the signature curve: PER_DECADE a decade from
    SHORTEST times the widest plate up to the member's length."""
    widest = max(float(p.width) for p in section.plates)
    start = SHORTEST * widest
    if section.angles is None:
        # a closed or branched section: its narrowest wall buckles first at
        # the shortest half-wavelengths
        from .properties import properties
        if properties(section).cells:
            start = SHORTEST * min(float(p.width) for p in section.plates)
    if length <= start:
        raise ValueError(f"length = {length:g} is shorter than the local half-wavelength: the "
                         f"signature curve starts at {start:g} ({SHORTEST:g} times the widest plate)")
    count = max(3, int(math.ceil(PER_DECADE * math.log10(length / start))) + 1)
    return np.geomspace(start, length, count)


@dataclass(frozen=True)
class Compression:
    """The direct strength method for a column (loads in force units).

    Py = A fy; Pcrl, Pcrd the local and distortional buckling loads (minima
    of their branches of the signature curve up to the member's length) at
    the half-wavelengths Lcrl, Lcrd; Pcre the lowest global buckling load at
    the member's length; Pne, Pnl, Pnd the nominal strengths, Pn their least
    and `governs` its label ("global", "local" or "distortional"; on a tie
    the first of these).  `strengths` holds each strength with its slenderness
    and the branch of its formula; `classical` the classical global loads of
    the member (a closed section's with Bredt's J, no warping and its shear
    centre at the centroid); `curve` the signature curve behind the values;
    `notes` says where a value was not a branch's minimum and why.  Pcrd,
    Lcrd and Pnd are None when no distortional mode was found (Pn is then
    the least of the other two).  `Pcre_mode` names the global mode that
    gives Pcre, from its decomposition ("flexural about the major axis",
    "flexural about the minor axis", "torsional", "flexural-torsional"; None
    where it could not be named), and `Pcre_classical` is beam theory's load of that mode
    (classical.lowest for a flexural-torsional one)."""
    section: object
    length: float
    fy: float
    A: float
    Py: float
    Pcrl: float
    Lcrl: float
    Pcrd: Optional[float]
    Lcrd: Optional[float]
    Pcre: float
    Pne: float
    Pnl: float
    Pnd: Optional[float]
    Pn: float
    governs: str
    strengths: Dict[str, Strength]
    classical: Optional[GlobalLoads]
    curve: Curve
    notes: Tuple[str, ...]
    Pcre_mode: Optional[str] = None
    Pcre_classical: Optional[float] = None

    @property
    def global_mode(self) -> Optional[str]:
        """The name of the global mode that gives Pcre (Pcre_mode)."""
        return self.Pcre_mode


@dataclass(frozen=True)
class Bending:
    """The direct strength method for a beam (moments), as Compression: Sf
    and Sfy the elastic section moduli, about the axis the section's own
    stress pattern bends it about, to the extreme compression fibre and to
    the fibre that yields first (compression or tension); My = Sfy fy;
    Mcrl, Mcrd, Mcre the buckling moments; Mne (Sf Fn, at most My), Mnl,
    Mnd, Mn the strengths.  The curve holds the stress at the extreme
    compression fibre.  `Mcre_mode` names the global mode: "lateral-torsional"
    (under a uniform moment every global mode twists as it sways), None where
    it could not be named; `Mcre_classical` is beam theory's lateral-torsional
    moment for the axis the load bends the section about, where a formula
    holds (classical_lateral_torsional)."""
    section: object
    length: float
    fy: float
    Sf: float
    Sfy: float
    My: float
    Mcrl: float
    Lcrl: float
    Mcrd: Optional[float]
    Lcrd: Optional[float]
    Mcre: float
    Mne: float
    Mnl: float
    Mnd: Optional[float]
    Mn: float
    governs: str
    strengths: Dict[str, Strength]
    curve: Curve
    notes: Tuple[str, ...]
    Mcre_mode: Optional[str] = None
    Mcre_classical: Optional[float] = None

    @property
    def global_mode(self) -> Optional[str]:
        """The name of the global mode that gives Mcre (Mcre_mode)."""
        return self.Mcre_mode


def _refined(section):
    """A closed section with its wider walls split in line into pieces about
    as wide as its narrowest wall (MAX_PLATES plates at most), so that the
    short half-wavelengths of the narrow walls' local buckling are within
    the steps' reach; a node in line changes no label (see
    sekcja.classify).  Any other section as it is."""
    from .properties import properties
    from .section import Plate, Section
    if section.angles is not None or not properties(section).cells:
        return section
    if any(float(p.radius) for p in section.plates):
        return section
    widths = [float(p.width) for p in section.plates]
    target = min(widths)
    while sum(math.ceil(w / target - 1e-9) for w in widths) > _sekcja.MAX_PLATES:
        target *= 1.25
    nodes = [tuple(map(float, v)) for v in section.nodes]
    plates = []
    for (i, j), p, w in zip(section.connectivity, section.plates, widths):
        m = max(1, math.ceil(w / target - 1e-9))
        (x0, y0), (x1, y1) = nodes[i], nodes[j]
        s0, s1 = (float(v) for v in p.stress)
        ids = [i]
        for q in range(1, m):
            nodes.append((x0 + (x1 - x0) * q / m, y0 + (y1 - y0) * q / m))
            ids.append(len(nodes) - 1)
        ids.append(j)
        for q in range(m):
            stress = (s0 + (s1 - s0) * q / m, s0 + (s1 - s0) * (q + 1) / m)
            plates.append((ids[q], ids[q + 1], Plate(None, p.thickness, stress=stress, E=p.E, nu=p.nu)))
    if len(plates) == len(section.plates):
        return section
    return Section.from_nodes(nodes, plates, E=section.E, nu=section.nu)


def _gapless(curve):
    """The curve without the leading lengths where the analysis found no
    mode, and the notes that say where it found none."""
    ok = np.isfinite(curve.stresses[:, 0])
    notes = []
    if not ok.any():
        return curve, notes
    first = int(np.argmax(ok))
    if first:
        notes.append(f"curve: at half-wavelengths below {curve.lengths[first]:g} the analysis "
                     "found no buckling load; the curve starts there")
        curve = Curve(curve.lengths[first:], curve.stresses[first:], curve.labels[first:],
                      None if curve.fractions is None else curve.fractions[first:])
        ok = ok[first:]
    if not ok.all():
        gaps = ", ".join(f"{v:g}" for v in curve.lengths[~ok])
        notes.append(f"curve: no buckling load found at the half-wavelengths {gaps}")
    return curve, notes


def _open_note(label, at):
    return (f"{label}: the branch's lowest point, at {at:g}, has a neighbour on the curve with no "
            f"{label} mode among the {MAX_MODES} lowest up to {FARTHEST:g} times the lowest: the "
            "minimum is not bracketed and the value there is taken")


def _critical(section, L, fy, scale, modes, threads, what, beam=None):
    """The signature curve and the three buckling stresses (at the extreme
    compression fibre: the section's stresses times `scale`) of the method,
    with the notes on how each was taken.  `beam`: beam theory's global
    buckling stress at the extreme fibre, when known."""
    lengths = _lengths(section, L)
    section = _refined(section)
    curve, notes = _gapless(_curve(section, lengths, modes, scale, threads))
    lengths = curve.lengths
    # the standard's characteristic half-wavelengths: local buckling at
    # most the section's largest dimension, distortional buckling longer
    from .properties import properties
    xmin, xmax, ymin, ymax = properties(section).extent
    size = max(xmax - xmin, ymax - ymin)
    fl, Ll, where = _branch_minimum(section, curve, "local", modes, scale)
    if where in ("none", "start"):
        pick = _by_fraction(curve, "local", lengths[0], min(L, size))
        if pick is not None and pick[2] >= BY_FRACTION:
            why = ("no mode is labelled local" if where == "none"
                   else "it rises from the shortest half-wavelength of the curve")
            notes.append(f"local: the branch has no distinct minimum ({why}); "
                         f"the mode of the largest local fraction ({pick[2]:.2f}) at half-wavelengths "
                         f"up to the section's largest dimension, {size:g}, is taken, at {pick[1]:g}")
            fl, Ll, where = pick[0], pick[1], "fraction"
    if where == "none":
        raise ValueError(f"no local mode among the {modes} lowest at any half-wavelength from "
                         f"{lengths[0]:g} to {L:g}: the local buckling {what} is not defined")
    if where == "end":
        raise ValueError(f"length = {L:g} is shorter than the local half-wavelength: the local "
                         "branch of the signature curve still falls at the member's length")
    if where == "start":
        notes.append(f"local: the branch rises from the shortest half-wavelength of the curve, "
                     f"{Ll:g}; its value there is taken")
    if where == "open":
        notes.append(_open_note("local", Ll))
    fd, Ld, where = _branch_minimum(section, curve, "distortional", modes, scale)
    if where in ("none", "start"):
        pick = _by_fraction(curve, "distortional", min(size, L), L)
        if pick is not None and pick[2] >= BY_FRACTION:
            why = ("no mode is labelled distortional" if where == "none"
                   else "it rises from the shortest half-wavelength where it appears")
            notes.append(f"distortional: the branch has no distinct minimum ({why}); "
                         f"the mode of the largest distortional fraction ({pick[2]:.2f}) at "
                         f"half-wavelengths from the section's largest dimension, {size:g}, to the "
                         f"member's length is taken, at {pick[1]:g}")
            fd, Ld, where = pick[0], pick[1], "fraction"
    if where == "none":
        fd = Ld = None
        notes.append(f"distortional: no mode among the {modes} lowest at any half-wavelength up "
                     "to the member's length is distortional (no edge stiffener that moves); "
                     "the distortional strength is left out")
    elif where == "end":
        notes.append(f"distortional: the branch still falls at the member's length; its value at "
                     f"L = {L:g} (one half-wave over the member) is taken, above the minimum "
                     "of a longer member")
    elif where == "start":
        notes.append(f"distortional: the branch rises from the shortest half-wavelength where "
                     f"it appears, {Ld:g}; its value there is taken")
    elif where == "open":
        notes.append(_open_note("distortional", Ld))
    # one mode is not counted twice: the mode at the member's length taken
    # as distortional (by its fraction) is not its global mode too
    taken = fd if fd is not None and abs(Ld - L) <= 1e-9 * L else None

    def other(v):
        return taken is None or abs(v - taken) > 1e-7 * taken

    # a closed cell's rigid torsion (Bredt's warping) mixes with the
    # distortion of its walls at short lengths, far below beam theory's
    # torsional load: a mode of a closed section whose distortional fraction
    # is BY_FRACTION or more is not its global mode
    closed = properties(section).cells > 0
    d = _KINDS.index("distortional")

    def rigid(fractions):
        return not closed or fractions is None or not fractions[d] >= BY_FRACTION

    rows = list(zip(curve.stresses[-1], curve.labels[-1],
                    [None] * len(curve.labels[-1]) if curve.fractions is None else curve.fractions[-1]))
    fe = min((v for v, n, f in rows if n == "global" and other(v) and rigid(f)), default=math.nan)
    if not math.isfinite(fe):
        # a short member: its global mode lies far above the lowest ones
        more = _mode_list(section, L, MAX_MODES, FARTHEST)
        fe = _lowest([(v, n) for v, n in more if other(scale * v) and rigid(
            None if getattr(n, "fractions", None) is None else [n.fractions[k] for k in _KINDS])],
            "global", scale)
    if taken is not None and any(n == "global" and not other(v) for v, n, _ in rows):
        notes.append(f"global: the mode at the member's length taken for the distortional "
                     f"{what} (critical stress {taken:.6g}) is also labelled global, its "
                     "distortion mixed with the global deformations; it is counted once, as "
                     "distortional, and the global one is the next mode labelled global")
    if beam is not None and not fe <= BEAM_ABOVE * beam:
        finer = _global_near(section, L, beam / scale)
        if finer is not None and not scale * finer >= fe:
            notes.append(f"global: the scan at the member's length passed over a global mode; a "
                         f"finer scan near beam theory's load found it at {scale * finer:.6g}")
            fe = scale * finer
    # a pin-ended member buckles in m half-waves of L/m where that is lower:
    # a short member whose global mode is held by its walls' own bending (a
    # tee's stem turning about the flange) does so before its load rises
    Le = L
    if math.isfinite(fe):
        prev = fe
        for m in range(2, 1000):
            Lm = L / m
            if Lm < lengths[0]:
                break
            gm = min((scale * v for v, n in _mode_list(section, Lm, modes)
                      if n == "global" and rigid(None if getattr(n, "fractions", None) is None
                                                 else [n.fractions[k] for k in _KINDS])),
                     default=math.nan)
            if not gm < prev:
                break
            prev = gm
            if gm < fe:
                fe, Le = gm, Lm
        if Le != L:
            notes.append(f"global: the member buckles lower in {round(L / Le)} half-waves of "
                         f"{Le:g} than in one: its global mode there is taken (where the number "
                         "of half-waves changes, Pcre may rise a little with the member's length, "
                         "as the curve of the global mode rises either side of its minimum)")
    return curve, fl, Ll, fd, Ld, fe, Le, notes


#: A global mode of the strip more than this factor above beam theory's (at
#: the extreme compression fibre) is searched again, finely, from BEAM_BELOW
#: times beam theory's load up to this factor times it: the strip's
#: distortion lowers it and the plates' own bending stiffness raises it by
#: well under 2 % (see the README), and a scan passes over two modes closer
#: than its step.
BEAM_ABOVE = 1.02
BEAM_BELOW = 0.8


def _global_near(section, L, stress):
    """The critical stress of a global mode at L found by a fine scan from
    BEAM_BELOW to BEAM_ABOVE times `stress` (in the section's own relative
    stress), or None."""
    from .classify import classify
    from .section import buckle
    r = buckle(section, L)
    if not r.ok:
        return None
    per_unit = r.critical_stress / r.load_parameter
    lo, hi = BEAM_BELOW * stress / per_unit, BEAM_ABOVE * stress / per_unit
    r = buckle(section, L, window=(lo, hi, (hi - lo) / 1000.0))
    if r.ok and classify(r).label == "global":
        return r.critical_stress
    return None


#: Where a branch has no distinct minimum, the mode of the largest fraction
#: of its kind stands in for it when that fraction is at least this.
BY_FRACTION = 0.25

#: Beam theory and the strip's global load differing by more than this
#: fraction earn a note.
CLASSICAL_NOTE = 0.05


def _global_mode(section, L, stress, classical, notes, what, scale, bending=False):
    """(name, beam theory's value) of the global mode at L whose critical
    stress (at the extreme compression fibre, per unit of the section's own
    stress) is `stress`, from its decomposition (in `bending` a twisting
    mode is lateral-torsional); a note where the two differ by more than
    CLASSICAL_NOTE.  `classical`: GlobalLoads (compression), a
    stress (bending: the lateral-torsional moment over Sf) or None."""
    from .classify import decompose
    from .section import buckle
    name = None
    r = buckle(section, L)
    if r.ok and r.critical_stress:
        per_unit = r.critical_stress / r.load_parameter
        x = stress / per_unit
        rk = buckle(section, L, window=(x * (1.0 - 1e-4), x * (1.0 + 1e-4), 2e-4 * x))
        if rk.ok:
            name = decompose(rk).global_mode
    if bending and name is not None and name != "axial":
        # under a uniform moment a mode that only sways does no work: every
        # global mode of a beam twists as it sways, however little
        name = "lateral-torsional"
    if classical is None:
        return name, None
    if isinstance(classical, GlobalLoads):
        value = {"flexural about the major axis": classical.flexural_major,
                 "flexural about the minor axis": classical.flexural_minor,
                 "torsional": classical.torsional}.get(name, classical.lowest)
    else:
        value = classical * scale
    mine = stress * scale
    if abs(mine - value) > CLASSICAL_NOTE * value:
        notes.append(f"global: {what} = {mine:.6g} ({name or 'unnamed'}) differs from beam theory's "
                     f"{value:.6g} by {100.0 * (mine / value - 1.0):+.1f} %: beam theory leaves out "
                     "the distortion of the section and the shear and bending of its walls")
    return name, value


def _classical_name(g):
    """The name of the mode that gives beam theory's lowest load."""
    for value, name in ((g.flexural_minor, "flexural about the minor axis"),
                        (g.flexural_major, "flexural about the major axis"), (g.torsional, "torsional")):
        if abs(g.lowest - value) <= 1e-6 * value:
            return name
    return "flexural-torsional"


def _strengths(yielding, global_load, local_load, distortional_load, global_formula,
               distortional_formula):
    """The three strengths (the distortional one left out when its load is
    None) and the label of the least: on a tie global, then local."""
    strengths = {"global": global_formula(yielding, global_load)}
    strengths["local"] = local_strength(strengths["global"].value, local_load)
    if distortional_load is not None:
        strengths["distortional"] = distortional_formula(yielding, distortional_load)
    order = ("global", "local", "distortional")
    governs = min((strengths[k].value, i, k) for i, k in enumerate(order) if k in strengths)[2]
    return strengths, governs


def compression(section, length, fy, *, modes=MODES, threads=None) -> Compression:
    """The direct strength method for `section` as a pin-ended column of
    `length` with the yield stress `fy` (isotropic, one metal, the whole
    section; consistent units, e.g. mm and MPa give N).

    The section is loaded in uniform compression: a section given another
    load is analysed with every plate's stress replaced by (1, 1), and a note
    says so.  The signature curve runs from SHORTEST times the widest plate to
    the member's length, PER_DECADE lengths a decade, with the `modes` lowest
    modes at each length, each classified by sekcja.classify; `threads`
    (default: one per core) share the lengths out.

    - Pcrl: the minimum of the local branch (ValueError when the branch still
      falls at the member's length: the member is shorter than the local
      half-wavelength).
    - Pcrd: the minimum of the distortional branch; where the branch still
      falls at the member's length, its value at the member's length, and
      where no mode is distortional, none (the distortional strength is left
      out).  A note says which.
    - Pcre: the lowest global mode at the member's length (one half-wave,
      or m half-waves of L/m where that is lower, with a note);
      where no mode up to FARTHEST times the lowest (MAX_MODES at most) is
      global, the classical flexural-torsional load (classical_global), with
      a note.

    Raises ValueError for fy or a length that is not a positive finite
    number, a laminate, plates of different materials, a section cut at a
    plane of symmetry or held along an edge, and a member shorter than its
    local half-wavelength."""
    from .properties import properties
    _material(section)
    _whole(section)
    fy = _fy(fy)
    L = _length(length)
    modes = _modes(modes)
    notes = []
    if any(tuple(float(v) for v in p.stress) != (1.0, 1.0) for p in section.plates):
        section = replace(section, plates=tuple(replace(p, stress=(1.0, 1.0)) for p in section.plates))
        notes.append("the section's own load was replaced by uniform compression")
    A = properties(section).area
    Py = A * fy
    try:
        classical = classical_global(section, L)
    except ValueError:
        classical = None
    curve, fl, Ll, fd, Ld, fe, Le, more = _critical(
        section, L, fy, 1.0, modes, threads, "load",
        beam=None if classical is None else classical.lowest / A)
    notes += more
    cap = None if classical is None else (1.0 + CLASSICAL_NOTE) * classical.lowest
    if math.isfinite(fe) and cap is not None and A * fe > cap:
        # the strip's lowest global mode lies well above the rigid section's:
        # the member's global mode has mixed with distortion at this length
        # (and is labelled by it), or the walls' own stiffness holds a short
        # member; no more than beam theory's load, by a few per cent, is taken
        Pcre = cap
        notes.append(f"global: the lowest mode labelled global at the member's length, "
                     f"{A * fe:.6g}, lies more than {100 * CLASSICAL_NOTE:g} % above beam theory's "
                     f"flexural-torsional load {classical.lowest:.6g}: Pcre is taken "
                     f"{100 * CLASSICAL_NOTE:g} % above beam theory's")
    elif math.isfinite(fe):
        Pcre = A * fe
    elif classical is not None:
        Pcre = classical.lowest
        notes.append(f"global: no mode at the member's length up to {FARTHEST:g} times the lowest "
                     f"({MAX_MODES} at most) is global; Pcre is the classical flexural-torsional "
                     "load")
    else:
        raise ValueError(f"no mode at the member's length up to {FARTHEST:g} times the lowest "
                         f"({MAX_MODES} at most) is global")
    strengths, governs = _strengths(Py, Pcre, A * fl, None if fd is None else A * fd,
                                    global_compression, distortional_compression)
    Pne = strengths["global"].value
    if classical is not None and Pcre in (classical.lowest, cap):
        # beam theory's load stands in: its mode is beam theory's
        mode, beam_value = _classical_name(classical), classical.lowest
    else:
        mode, beam_value = _global_mode(section, Le, Pcre / A, classical if Le == L
                                        else classical_global(section, Le), notes, "Pcre", A)
    return Compression(
        section=section, length=L, fy=fy, A=A, Py=Py, Pcrl=A * fl, Lcrl=Ll,
        Pcrd=None if fd is None else A * fd, Lcrd=Ld, Pcre=Pcre, Pne=Pne,
        Pnl=strengths["local"].value,
        Pnd=strengths["distortional"].value if fd is not None else None,
        Pn=strengths[governs].value, governs=governs, strengths=strengths,
        classical=classical, curve=curve, notes=tuple(notes), Pcre_mode=mode,
        Pcre_classical=beam_value)


def _bending_modulus(result):
    """(Sf, Sfy, s_max) of the section's own stress pattern: s_max the
    largest relative compression; Sf and Sfy the moment of the pattern about
    the axis it bends the section about (its neutral axis, through the
    centroid) per unit stress at the extreme compression fibre and at the
    fibre that yields first (the largest stress, compression or tension).
    ValueError for a pattern that is not pure bending (it carries an axial
    force) or has no compression."""
    from .geometry import section_geometry
    sec = result.section
    # A beam load of a section between nodes (Section.beam_load) is linear
    # in x and y, not along an arc: its curved plates take it point by
    # point, where the section is drawn at its nodes, so that an extreme
    # fibre inside an arc is the extreme fibre.
    field = getattr(sec, "beam_load", None)
    at_nodes = field is not None and sec.nodes is not None
    geometry = section_geometry(result, None if at_nodes else 0.0)
    stresses = []
    for k, (p, (x, y, _, _)) in enumerate(zip(sec.plates, geometry)):
        seg = np.hypot(np.diff(x), np.diff(y))
        f = np.concatenate([[0.0], np.cumsum(seg)]) / np.sum(seg)
        s = float(p.stress[0]) + f * (float(p.stress[1]) - float(p.stress[0]))
        if at_nodes and p.radius and k in field[3]:
            beam = field[0] + field[1] * x + field[2] * y
            if abs(beam[0] - s[0]) <= 1e-6 * (1.0 + abs(s[0])) and \
                    abs(beam[-1] - s[-1]) <= 1e-6 * (1.0 + abs(s[-1])):
                s = beam  # the load is still the beam's (not replaced since)
        stresses.append(s)
    smax = max(float(np.max(s)) for s in stresses)
    smin = min(float(np.min(s)) for s in stresses)
    if not smax > 0.0:
        raise ValueError("the section's load compresses no fibre: nothing to bend")
    force = mx = my = absolute = 0.0
    pts, vals = [], []
    for p, (x, y, _, _), s in zip(sec.plates, geometry, stresses):
        seg = np.hypot(np.diff(x), np.diff(y))
        pts.append(np.stack([np.ones_like(x), x, y], axis=1))
        vals.append(s)
        t = float(p.thickness)
        sa, sb = s[:-1], s[1:]
        # exact for s, x, y linear along each segment
        force += t * float(np.sum(seg * (sa + sb))) / 2.0
        absolute += t * float(np.sum(seg * (np.abs(sa) + np.abs(sb)))) / 2.0
        mx += t * float(np.sum(seg * (2 * sa * y[:-1] + sa * y[1:] + sb * y[:-1] + 2 * sb * y[1:]))) / 6.0
        my += t * float(np.sum(seg * (2 * sa * x[:-1] + sa * x[1:] + sb * x[:-1] + 2 * sb * x[1:]))) / 6.0
    if abs(force) > 1e-4 * absolute:
        raise ValueError("the section's load is not pure bending (its stresses add up to an axial "
                         "force): give a bending pattern, e.g. sections.lipped_channel(..., "
                         "load=\"bending\"), or use dsm.compression")
    # the stress's gradient across the section: the axis of bending is
    # perpendicular to it (a zed stressed in proportion to y, restrained,
    # bends about its geometric axis: Ix / ymax, not the moment vector's size)
    coef, *_ = np.linalg.lstsq(np.concatenate(pts), np.concatenate(vals), rcond=None)
    grad = coef[1:]
    size = math.hypot(*grad)
    moment = (grad[0] * my + grad[1] * mx) / size if size > 0.0 else math.hypot(mx, my)
    moment = abs(moment)
    return moment / smax, moment / max(smax, -smin), smax


def bending(section, length, fy, *, modes=MODES, threads=None) -> Bending:
    """The direct strength method for `section` as a beam of `length` bent by
    its own stress pattern (the plates' `stress`, e.g. a ready-made section
    with load="bending"), yield stress `fy`.

    My = Sfy fy, Sfy the elastic section modulus to the fibre that yields
    first (the largest relative stress, compression or tension); Sf, to the
    extreme compression fibre, turns Mcre into Fcre.  Both are taken about
    the axis the stress pattern bends the section about (perpendicular to
    its gradient): a zed stressed in proportion to y, restrained against
    lateral movement, has Sf = Ix / ymax about its geometric axis.  Mcrl,
    Mcrd and Mcre are the local and distortional
    minima and the lowest global (lateral-torsional) mode at the member's
    length, found as in compression(), with the same notes; where no mode at
    the member's length up to FARTHEST times the lowest is global, the
    classical lateral-torsional moment (classical_lateral_torsional) with a
    note, or ValueError where that formula does not hold.  Uniform
    moment, simply supported ends, Cb = 1.

    Raises ValueError as compression() does, and for a stress pattern that
    is not pure bending."""
    from .section import buckle
    _material(section)
    _whole(section)
    fy = _fy(fy)
    L = _length(length)
    modes = _modes(modes)
    first = buckle(section, L)
    if first.mode is None:
        raise ValueError(f"the buckling analysis at the member's length stopped: {first.stop}")
    Sf, Sfy, smax = _bending_modulus(first)
    My = Sfy * fy
    try:
        beam = classical_lateral_torsional(section, L) / Sf
        why = None
    except ValueError as e:
        beam, why = None, str(e)
    curve, fl, Ll, fd, Ld, fe, Le, notes = _critical(section, L, fy, smax, modes, threads,
                                                     "moment", beam=beam)
    if why is not None:
        notes.append(f"global: {why}; Mcre is the strip's lowest global mode at the member's "
                     "length, not checked against beam theory")
    if not math.isfinite(fe) and beam is not None:
        fe = beam
        notes.append(f"global: no mode at the member's length up to {FARTHEST:g} times the lowest "
                     f"({MAX_MODES} at most) is global; Mcre is the classical lateral-torsional "
                     "moment")
    if not math.isfinite(fe):
        raise ValueError(f"no mode at the member's length up to {FARTHEST:g} times the lowest "
                         f"({MAX_MODES} at most) is global")
    if beam is not None and fe > (1.0 + CLASSICAL_NOTE) * beam:
        # as for a column: at most a few per cent above beam theory
        notes.append(f"global: the lowest mode labelled global at the member's length, "
                     f"{Sf * fe:.6g}, lies more than {100 * CLASSICAL_NOTE:g} % above beam theory's "
                     f"lateral-torsional moment {Sf * beam:.6g}: Mcre is taken "
                     f"{100 * CLASSICAL_NOTE:g} % above beam theory's")
        fe = (1.0 + CLASSICAL_NOTE) * beam
    strengths, governs = _strengths(My, Sf * fe, Sf * fl, None if fd is None else Sf * fd,
                                    lambda _, m: global_bending(Sf * fy, m, cap=My),
                                    distortional_bending)
    Mne = strengths["global"].value
    if beam is not None and fe in (beam, (1.0 + CLASSICAL_NOTE) * beam):
        # beam theory's moment stands in: its mode is beam theory's
        mode, beam_value = "lateral-torsional", Sf * beam
    else:
        # the stress per unit of the section's own, and the moment per unit of that
        at = beam if beam is None or Le == L else classical_lateral_torsional(section, Le) / Sf
        mode, beam_value = _global_mode(section, Le, fe / smax, None if at is None else at / smax,
                                        notes, "Mcre", Sf * smax, bending=True)
    return Bending(
        section=section, length=L, fy=fy, Sf=Sf, Sfy=Sfy, My=My, Mcrl=Sf * fl, Lcrl=Ll,
        Mcrd=None if fd is None else Sf * fd, Lcrd=Ld, Mcre=Sf * fe, Mne=Mne,
        Mnl=strengths["local"].value,
        Mnd=strengths["distortional"].value if fd is not None else None,
        Mn=strengths[governs].value, governs=governs, strengths=strengths, curve=curve,
        notes=tuple(notes), Mcre_mode=mode, Mcre_classical=beam_value)
