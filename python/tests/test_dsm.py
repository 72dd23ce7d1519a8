import math

import pytest

import sekcja
from sekcja import dsm

# The formulas of the direct strength method (AISI S100-16), each branch,
# worked by hand.  ln 0.658 = -0.418550.
FORMULAS = [
    # global, compression: lc = sqrt(Py/Pcre)
    pytest.param(dsm.global_compression, (100.0, 400.0), 90.06509, 0.5, "inelastic",
                 # lc = 0.5: 0.658^0.25 = exp(-0.104638) = 0.900651 -> 90.0651
                 id="Pne-inelastic"),
    pytest.param(dsm.global_compression, (225.0, 100.0), 87.73862, 1.5, "inelastic",
                 # lc = 1.5 exactly (still the first branch): 0.658^2.25 = exp(-0.941738)
                 # = 0.389949 -> 87.7386 (the second branch would give 0.877 * 225 / 2.25 = 87.7)
                 id="Pne-at-1.5"),
    pytest.param(dsm.global_compression, (400.0, 100.0), 87.7, 2.0, "elastic",
                 # lc = 2: 0.877 * 400 / 4 = 87.7
                 id="Pne-elastic"),
    # local (compression and bending alike): ll = sqrt(Pne/Pcrl)
    pytest.param(dsm.local_strength, (100.0, 200.0), 100.0, math.sqrt(0.5), "stocky",
                 # ll = 0.7071 <= 0.776 -> Pne
                 id="Pnl-stocky"),
    pytest.param(dsm.local_strength, (100.0, 100.0 / 0.776 ** 2), 100.0, 0.776, "stocky",
                 # ll = 0.776 exactly -> Pne
                 id="Pnl-at-0.776"),
    pytest.param(dsm.local_strength, (100.0, 50.0), 67.17059, math.sqrt(2.0), "slender",
                 # ll = 1.4142: r = 0.5^0.4 = 0.757858, (1 - 0.113679) * 0.757858 * 100 = 67.1706
                 id="Pnl-slender"),
    # distortional, compression: ld = sqrt(Py/Pcrd)
    pytest.param(dsm.distortional_compression, (100.0, 400.0), 100.0, 0.5, "stocky",
                 # ld = 0.5 <= 0.561 -> Py
                 id="Pnd-stocky"),
    pytest.param(dsm.distortional_compression, (100.0, 50.0), 55.09351, math.sqrt(2.0), "slender",
                 # ld = 1.4142: r = 0.5^0.6 = 0.659754, (1 - 0.164938) * 0.659754 * 100 = 55.0935
                 id="Pnd-slender"),
    # global, bending: Fcre/Fy = Mcre/My
    pytest.param(dsm.global_bending, (100.0, 300.0), 100.0, math.sqrt(1.0 / 3.0), "no lateral",
                 # Fcre = 3 Fy >= 2.78 Fy -> My
                 id="Mne-no-reduction"),
    pytest.param(dsm.global_bending, (100.0, 278.0), 100.0, math.sqrt(100.0 / 278.0), "no lateral",
                 # Fcre = 2.78 Fy exactly -> My (the middle formula would give 100.0089)
                 id="Mne-at-2.78"),
    pytest.param(dsm.global_bending, (100.0, 100.0), 80.24691, 1.0, "inelastic",
                 # Fcre = Fy: (10/9) * 100 * (1 - 10/36) = 111.111 * 0.722222 = 80.2469
                 id="Mne-inelastic"),
    pytest.param(dsm.global_bending, (100.0, 56.0), 55.99647, math.sqrt(100.0 / 56.0), "inelastic",
                 # Fcre = 0.56 Fy exactly: (10/9) * 100 * (1 - 10/20.16) = 55.9965
                 id="Mne-at-0.56"),
    pytest.param(dsm.global_bending, (100.0, 50.0), 50.0, math.sqrt(2.0), "elastic",
                 # Fcre = 0.5 Fy < 0.56 Fy -> Mcre
                 id="Mne-elastic"),
    # distortional, bending: ld = sqrt(My/Mcrd)
    pytest.param(dsm.distortional_bending, (100.0, 400.0), 100.0, 0.5, "stocky",
                 # ld = 0.5 <= 0.673 -> My
                 id="Mnd-stocky"),
    pytest.param(dsm.distortional_bending, (100.0, 50.0), 59.71068, math.sqrt(2.0), "slender",
                 # ld = 1.4142: r = 0.5^0.5 = 0.707107, (1 - 0.155563) * 0.707107 * 100 = 59.7107
                 id="Mnd-slender"),
]


@pytest.mark.parametrize("formula, args, value, slenderness, branch", FORMULAS)
def test_formulas_against_hand_values(formula, args, value, slenderness, branch):
    s = formula(*args)
    assert s.value == pytest.approx(value, rel=1e-6)
    assert s.slenderness == pytest.approx(slenderness, rel=1e-12)
    assert s.branch.startswith(branch)


@pytest.mark.parametrize("formula", [dsm.global_compression, dsm.local_strength,
                                     dsm.distortional_compression, dsm.global_bending,
                                     dsm.distortional_bending])
@pytest.mark.parametrize("bad", [0.0, -1.0, math.inf, math.nan, "100", None])
def test_formulas_refuse_values_that_are_not_positive_and_finite(formula, bad):
    with pytest.raises(ValueError, match="must be"):
        formula(100.0, bad)
    with pytest.raises(ValueError, match="must be"):
        formula(bad, 100.0)
