"""Design-rule bending resistances of a box section, beside the program's limit state.

Two rules a designer would compare ``sekcja``'s limit state with:

``en1993_moment``
    the elastic moment of the effective section by EN 1993-1-5 (effective
    widths of the compression flange and of the webs, gamma_M0 = 1);
``dsm_moment``
    the local-buckling moment of the direct strength method, from the yield
    moment and the member's elastic local-buckling moment.

Both take numbers or numpy arrays (broadcast against each other) and return a
float for numbers, an array otherwise.  A NaN argument gives NaN; a value that
is zero, negative or infinite raises ValueError.  Any consistent units: the
steel factor eps = sqrt(235/fy) of EN 1993 holds fy in MPa, and is taken here
as sqrt(235/fy * E/210000), the same for a steel of E = 210 000 MPa and
unit-free, so lengths in m and stresses in Pa give the same moment in N m as
mm and MPa give in N mm.
"""

import math
import warnings

import numpy as np

__all__ = ["en1993_moment", "dsm_moment", "flange_slenderness", "DSM_LIMIT", "STEEL_E", "STEEL_E_BAND"]

#: Local slenderness up to which the direct strength method gives the yield moment.
DSM_LIMIT = 0.776

#: The modulus of EN 1993's steel, MPa: eps = sqrt(235/fy) assumes it.
STEEL_E = 210000.0
#: Moduli, in MPa, taken for steel by sekcja.sweep's M_en1993 (carbon and
#: stainless steels); EN 1993-1-5's rules are for steel alone.
STEEL_E_BAND = (190000.0, 220000.0)


def _positive(**values):
    arrays = []
    for name, v in values.items():
        a = np.asarray(v, dtype=float)
        bad = (a <= 0) | np.isinf(a)
        if np.any(bad):
            raise ValueError(f"{name} = {a[bad].flat[0]!r} must be a finite positive number")
        arrays.append(a)
    return np.broadcast_arrays(*arrays)


def _out(a):
    return float(a) if np.ndim(a) == 0 else a


def _eps(fy, E):
    """EN 1993's eps = sqrt(235/fy), fy in MPa, written without units as
    sqrt(235/fy * E/210000); fy and E are broadcast arrays."""
    return np.sqrt((235.0 / fy) * (E / STEEL_E))


def _modulus(E, caller):
    if E is None:
        warnings.warn(f"{caller} without E is deprecated: it takes fy in MPa then; give E in the unit "
                      "of fy (eps = sqrt(235/fy * E/210000) holds in any unit)",
                      DeprecationWarning, stacklevel=3)
        return STEEL_E
    return E


def flange_slenderness(A, HA, fy, E=None):
    """Plate slenderness of the compression flange, lambda_p = (A/HA) / (28.4 eps sqrt(4)),
    eps = sqrt(235/fy * E/210000) (fy and E in one unit, any)."""
    A, HA, fy, E = _positive(A=A, HA=HA, fy=fy, E=_modulus(E, "flange_slenderness"))
    return _out((A / HA) / (28.4 * _eps(fy, E) * 2.0))


def en1993_moment(A, B, HA, HB, fy, E=None):
    """Elastic bending resistance of the effective box section by EN 1993-1-5 (gamma_M0 = 1).

    Centre-line model: two flanges of width A and thickness HA (one in
    compression, one in tension) joined by two webs of depth B and thickness
    HB; fy the yield stress and E Young's modulus, in one stress unit, and
    lengths in one length unit, any (the moment comes in their product, N mm
    for N/mm2 and mm): eps = sqrt(235/fy * E/210000), EN 1993's
    sqrt(235/fy) for a steel of 210 000 MPa.  Without E (deprecated) fy is
    taken in MPa.  The rules are steel's.  The effective section is formed
    in one step (EN 1993-1-5 4.4(3)):

    1. Compression flange, internal element in uniform compression:
       psi = 1, k_sigma = 4,
       lambda_p = (A/HA) / (28.4 eps sqrt(k_sigma)),
       rho = (lambda_p - 0.22) / lambda_p^2 for lambda_p > 0.673, else 1;
       effective width rho*A, centred on the flange.
    2. Neutral axis of the gross webs, the effective compression flange and
       the full tension flange, at y_c below the compression flange; the
       webs' stress ratio is psi = -(B - y_c) / y_c.
    3. Webs, internal elements under the stress ratio psi:
       k_sigma = 7.81 - 6.29 psi + 9.78 psi^2 for 0 >= psi >= -1,
       k_sigma = 5.98 (1 - psi)^2 for psi < -1,
       lambda_p = (B/HB) / (28.4 eps sqrt(k_sigma)),
       rho = (lambda_p - 0.055 (3 + psi)) / lambda_p^2, at most 1, for
       lambda_p > 0.5 + sqrt(0.085 - 0.055 psi), else 1.
       The compression zone bc = B / (1 - psi) keeps rho*bc: 0.4 rho bc next to
       the compression flange and 0.6 rho bc next to the neutral axis; the
       rest, (1 - rho) bc, is a hole in both webs.
    4. Second moment of area Ieff of the effective section about its own
       neutral axis; the result is fy * Ieff / z_max, z_max the larger distance
       from that axis to a flange.

    A fully effective section gives fy * I / (B/2), I = A HA B^2 / 2 + HB B^3 / 6.
    """
    A, B, HA, HB, fy, E = _positive(A=A, B=B, HA=HA, HB=HB, fy=fy, E=_modulus(E, "en1993_moment"))
    eps = _eps(fy, E)

    # 1. compression flange
    lam_f = (A / HA) / (28.4 * eps * 2.0)
    rho_f = np.where(lam_f > 0.673, np.minimum((lam_f - 0.22) / lam_f ** 2, 1.0), 1.0)
    af_c = rho_f * A * HA          # effective compression flange, at y = 0
    af_t = A * HA                  # tension flange, at y = B
    aw = 2.0 * B * HB              # both webs

    # 2. neutral axis with the effective compression flange; y downwards from it
    yc = (aw * B / 2.0 + af_t * B) / (af_c + af_t + aw)
    psi = -(B - yc) / yc

    # 3. webs
    k_w = np.where(psi >= -1.0, 7.81 - 6.29 * psi + 9.78 * psi ** 2, 5.98 * (1.0 - psi) ** 2)
    lam_w = (B / HB) / (28.4 * eps * np.sqrt(k_w))
    rho_w = np.where(lam_w > 0.5 + np.sqrt(0.085 - 0.055 * psi),
                     np.minimum((lam_w - 0.055 * (3.0 + psi)) / lam_w ** 2, 1.0), 1.0)
    bc = B / (1.0 - psi)           # equals yc
    hole_top = 0.4 * rho_w * bc            # hole from y = hole_top ...
    hole_bot = bc - 0.6 * rho_w * bc       # ... to y = hole_bot
    ah = 2.0 * HB * (hole_bot - hole_top)  # area of the holes in both webs
    yh = (hole_top + hole_bot) / 2.0

    # 4. effective section
    area = af_c + af_t + aw - ah
    y = (af_t * B + aw * B / 2.0 - ah * yh) / area
    I = (af_c * y ** 2 + af_t * (B - y) ** 2
         + aw * B ** 2 / 12.0 + aw * (B / 2.0 - y) ** 2
         - ah * (hole_bot - hole_top) ** 2 / 12.0 - ah * (yh - y) ** 2)
    # a NaN in E or fy leaves the slenderness NaN, and no comparison with it holds
    return _out(np.where(np.isnan(eps), np.nan, fy * I / np.maximum(y, B - y)))


def dsm_moment(My, Mcrl):
    """Local-buckling moment of the direct strength method: the local check of
    sekcja.dsm (dsm.local_strength) with Mne = My, that is for a member whose
    global buckling does not reduce it (a box, or a beam braced against
    lateral-torsional buckling).

    lambda_l = sqrt(My / Mcrl);
    Mnl = My                                               for lambda_l <= 0.776,
    Mnl = (1 - 0.15 (Mcrl/My)^0.4) (Mcrl/My)^0.4 My        for lambda_l > 0.776.

    My the yield moment, Mcrl the elastic local-buckling moment of the member.
    sekcja.dsm.bending gives the whole method (global, local, distortional)
    for any section.
    """
    from .dsm import local_strength
    My, Mcrl = _positive(My=My, Mcrl=Mcrl)
    # value by value, with the C library's pow: numpy's vector power (AVX-512)
    # can differ from it in the last bit, so a value would depend on its neighbours
    Mnl = np.array([math.nan if math.isnan(m) or math.isnan(c) else local_strength(m, c).value
                    for m, c in zip(My.ravel(), Mcrl.ravel())], dtype=float).reshape(My.shape)
    return _out(Mnl)
