import numpy as np
import pytest

from sekcja import design

# EN 1993-1-5 moments of box sections (centre-line model), worked by hand,
# in N and mm, steel of E = 210 000 MPa.
# y is measured from the compression flange; "webs" means both webs together.
EN1993 = [
    pytest.param(
        # Stocky 100 x 100 x 5, fy 235 (eps 1): fully effective.
        # flange: lambda_p = 20 / (28.4 * 2) = 0.3521 < 0.673 -> rho 1
        # gross NA at 50, psi = -1, k = 7.81 + 6.29 + 9.78 = 23.88, sqrt 4.8867
        # web: lambda_p = 20 / (28.4 * 4.8867) = 0.1441 < 0.5 + sqrt(0.14) = 0.8742 -> rho 1
        # I = 2 * 500 * 50^2 + 2 * 5 * 100^3 / 12 = 2 500 000 + 833 333.3 = 3 333 333.3
        # M = 235 * 3 333 333.3 / 50 = 15 666 666.7
        (100, 100, 5, 5, 235, 2.1e5), 15_666_666.67, id="stocky-100x100x5"),
    pytest.param(
        # Slender flange 200 x 100 x 2, fy 235.
        # flange: lambda_p = 100 / 56.8 = 1.76056, rho = 1.54056 / 3.09958 = 0.497023,
        #   effective width 99.40, area 198.809
        # NA: (400 * 100 + 400 * 50) / (198.809 + 400 + 400) = 60 000 / 998.809 = 60.0715
        # psi = -(100 - 60.0715) / 60.0715 = -0.66468
        # web: k = 7.81 + 4.18083 + 4.32084 = 16.3117, lambda_p = 50 / (28.4 * 4.03877) = 0.43592
        #   < 0.5 + sqrt(0.085 + 0.036558) = 0.84865 -> rho 1: the webs stay whole
        # Ieff = 198.809 * 60.0715^2 + 400 * 39.9285^2 + 400 * 100^2 / 12 + 400 * 10.0715^2
        #      = 717 419 + 637 714 + 333 333 + 40 574 = 1 729 041
        # M = 235 * 1 729 041 / 60.0715 = 6 764 012
        (200, 100, 2, 2, 235, 2.1e5), 6_764_012.06, id="slender-flange-200x100x2"),
    pytest.param(
        # Slender webs 100 x 200, flanges 4, webs 1, fy 355: eps = sqrt(235/355) = 0.813617.
        # flange: lambda_p = 25 / (28.4 * 0.813617 * 2) = 0.54097 < 0.673 -> rho 1
        # NA at 100, psi = -1, k = 23.88: lambda_p = 200 / (28.4 * 0.813617 * 4.88672) = 1.77123
        #   rho = (1.77123 - 0.11) / 1.77123^2 = 1.66123 / 3.13725 = 0.529517
        # bc = 100, be1 = 0.4 * 52.9517 = 21.1807, be2 = 0.6 * 52.9517 = 31.7710:
        #   hole from y = 21.1807 to 100 - 31.7710 = 68.2290 (47.0483 long, in each web)
        # parts: flanges 400 at 0 and at 200; webs 0-21.1807 (42.361 at 10.590) and
        #   68.2290-200 (263.542 at 134.115): area 1105.90
        # NA: (80 000 + 448.62 + 35 344.8) / 1105.90 = 104.7048
        # I about the compression flange: 400 * 200^2 + 2 * 21.1807^3 / 3 + 2 * (200^3 - 68.229^3) / 3
        #   = 16 000 000 + 6 335 + 5 121 587 = 21 127 922;  Ieff = 21 127 922 - 1105.90 * 104.7048^2
        #   = 9 003 791
        # M = 355 * 9 003 791 / 104.7048 (the compression flange is the farther) = 30 527 205
        (100, 200, 4, 1, 355, 2.1e5), 30_527_205.38, id="slender-webs-100x200-4-1"),
    pytest.param(
        # Both slender, 100 x 200 x 1, fy 235 (the bundled deck box-100x200).
        # flange: lambda_p = 1.76056, rho 0.497023, area 49.7023
        # NA: (100 * 200 + 400 * 100) / (49.7023 + 100 + 400) = 60 000 / 549.702 = 109.150
        # psi = -90.850 / 109.150 = -0.832341, k = 7.81 + 5.23543 + 6.77538 = 19.8208
        # web: lambda_p = 200 / (28.4 * 4.45207) = 1.58179, rho = (1.58179 - 0.119221) / 2.50207
        #   = 0.584545; bc = 109.150, be1 = 25.5212, be2 = 38.2818: hole 25.5212 to 70.8682
        # area 549.702 - 2 * 45.3469 = 459.008, NA: (20 000 + 40 000 - 90.6938 * 48.1947) / 459.008
        #   = 121.1939
        # Ieff = 49.7023 * 121.194^2 + 100 * 78.806^2 + 400 * 200^2 / 12 + 400 * 21.194^2
        #        - 90.6938 * 45.3469^2 / 12 - 90.6938 * 72.999^2 = 2 365 233
        # M = 235 * 2 365 233 / 121.194 = 4 586 282
        (100, 200, 1, 1, 235, 2.1e5), 4_586_282.50, id="slender-both-100x200x1"),
]


@pytest.mark.parametrize("args, expected", EN1993)
def test_en1993_moment_by_hand(args, expected):
    assert design.en1993_moment(*args) == pytest.approx(expected, rel=1e-6)


def test_en1993_fully_effective_is_the_elastic_moment():
    # I = A H B^2 / 2 + H B^3 / 6 whatever the proportions while nothing is slender
    A, B, H, fy = 60.0, 90.0, 6.0, 460.0
    I = A * H * B ** 2 / 2 + H * B ** 3 / 6
    assert design.en1993_moment(A, B, H, H, fy, 2.1e5) == pytest.approx(fy * I / (B / 2), rel=1e-12)


def test_en1993_takes_arrays_like_numbers():
    args = np.array([a for a, _ in (p.values for p in EN1993)], dtype=float).T
    got = design.en1993_moment(*args)
    assert isinstance(got, np.ndarray)
    assert got == pytest.approx([e for _, e in (p.values for p in EN1993)], rel=1e-6)
    assert np.isnan(design.en1993_moment(100, np.nan, 1, 1, 235, 2.1e5))
    assert np.isnan(design.en1993_moment(100, 200, 1, 1, 235, np.nan))


@pytest.mark.parametrize("length, stress", [(1.0, 1.0), (1e-3, 1e6), (1e-3, 1e3), (25.4, 1.0 / 6.894757)],
                         ids=["N, mm", "N, m", "kN, m", "lbf, in"])
def test_en1993_moment_in_any_consistent_units(length, stress):
    # The slender-flange box in N and m gave 53.6 N m where N and mm give
    # 6.76e6 N mm: eps = sqrt(235/fy) took fy = 235e6 Pa for MPa.
    A, B, H, fy, E = 200.0, 100.0, 2.0, 235.0, 2.1e5
    in_mm = design.en1993_moment(A, B, H, H, fy, E)
    got = design.en1993_moment(A * length, B * length, H * length, H * length, fy * stress, E * stress)
    assert got == pytest.approx(in_mm * stress * length ** 3, rel=1e-12)
    assert design.flange_slenderness(A * length, H * length, fy * stress, E * stress) == \
        pytest.approx(design.flange_slenderness(A, H, fy, E), rel=1e-12)


def test_en1993_moment_without_a_modulus_is_deprecated_and_takes_mpa():
    with pytest.warns(DeprecationWarning, match="give E in the unit of fy"):
        old = design.en1993_moment(200, 100, 2, 2, 235)
    assert old == design.en1993_moment(200, 100, 2, 2, 235, 2.1e5)


DSM = [
    # (My, Mcrl, expected): lambda_l = sqrt(My / Mcrl)
    (100.0, 400.0, 100.0),       # lambda 0.5: the yield moment
    (100.0, 100.0, 85.0),        # lambda 1: (1 - 0.15) * 1 * 100
    (100.0, 156.25, 98.10789),   # lambda 0.8: 1.5625^0.4 = 1.195441, (1 - 0.179316) * 1.195441 * 100
    (100.0, 25.0, 52.48676),     # lambda 2: 0.25^0.4 = 0.574349, (1 - 0.086152) * 0.574349 * 100
    (2.0e6, 2.0e6 / 0.25, 2.0e6),  # lambda 0.5, other units
]


@pytest.mark.parametrize("My, Mcrl, expected", DSM)
def test_dsm_moment_by_hand(My, Mcrl, expected):
    assert design.dsm_moment(My, Mcrl) == pytest.approx(expected, rel=1e-6)


@pytest.mark.parametrize("lam", [0.776 - 1e-9, 0.776, 0.776 + 1e-9])
def test_dsm_moment_at_the_limit_slenderness(lam):
    # both branches meet within 1.4e-4 of My at lambda_l = 0.776:
    # (1/0.776^2)^0.4 = 1.224928, (1 - 0.183739) * 1.224928 = 0.999861
    My = 100.0
    got = design.dsm_moment(My, My / lam ** 2)
    assert got == pytest.approx(My, rel=2e-4)
    if lam < 0.776:
        assert got == My
    if lam > 0.776:
        assert got < My


def test_dsm_moment_takes_arrays_and_passes_nan():
    got = design.dsm_moment([100.0, 100.0, np.nan, 100.0], [400.0, 25.0, 100.0, np.nan])
    assert got[:2] == pytest.approx([100.0, 52.48676], rel=1e-6)
    assert np.isnan(got[2:]).all()


@pytest.mark.parametrize("call, name", [
    (lambda: design.en1993_moment(0, 200, 1, 1, 235, 2.1e5), "A"),
    (lambda: design.en1993_moment(100, 200, 1, -1, 235, 2.1e5), "HB"),
    (lambda: design.en1993_moment(100, 200, 1, 1, np.inf, 2.1e5), "fy"),
    (lambda: design.en1993_moment([100, 100], [200, 0], 1, 1, 235, 2.1e5), "B"),
    (lambda: design.en1993_moment(100, 200, 1, 1, 235, 0.0), "E"),
    (lambda: design.dsm_moment(-5, 10), "My"),
    (lambda: design.dsm_moment(5, 0), "Mcrl"),
])
def test_non_positive_values_are_rejected(call, name):
    with pytest.raises(ValueError, match=f"^{name} = .* must be a finite positive number"):
        call()

