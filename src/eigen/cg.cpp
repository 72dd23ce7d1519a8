#include "eigen/cg.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sekcja {

namespace {

// 1-based views of the 4 x 4 matrices and 4-vectors, so that the index
// arithmetic below reads exactly as the algorithms are stated: element (i,j)
// of a matrix is M[i-1][j-1], element i of a vector is V[i-1].
struct Mat {
    Mat4& m;
    double& operator()(int i, int j) const { return m[i - 1][j - 1]; }
};

struct Vec {
    Vec4& v;
    double& operator()(int i) const { return v[i - 1]; }
};

}  // namespace

// sqrt(a^2 + b^2) by an iteration that never squares a or b themselves: with
// p = max(|a|,|b|) and r = (min/max)^2, each step raises p towards the result
// and shrinks r cubically, until r no longer affects 4 + r.
double PYTHAG(double a, double b) {
    // r never settles for a NaN, nor for two infinite arguments (inf/inf),
    // so non-finite arguments are answered before the iteration.
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
    if (std::isinf(a) || std::isinf(b)) return std::numeric_limits<double>::infinity();
    double p = std::max(std::fabs(a), std::fabs(b));
    if (p == 0.0) return p;
    double r = std::min(std::fabs(a), std::fabs(b)) / p;
    r = r * r;
    for (;;) {
        const double t = 4.0 + r;
        if (t == 4.0) break;
        const double s = r / t;
        const double u = 1.0 + 2.0 * s;
        p = u * p;
        const double q = s / u;
        r = q * q * r;
    }
    return p;
}

// Both operands are first divided by |br| + |bi|, so that the squares in the
// denominator stay near 1 whatever the magnitude of the divisor.
void CDIV(double ar, double ai, double br, double bi, double& cr, double& ci) {
    double s = std::fabs(br) + std::fabs(bi);
    const double ars = ar / s;
    const double ais = ai / s;
    const double brs = br / s;
    const double bis = bi / s;
    s = brs * brs + bis * bis;
    cr = (ars * brs + ais * bis) / s;
    ci = (ais * brs - ars * bis) / s;
}

// Principal square root: the component that does not cancel is taken as
// sqrt((|x| + |xr|)/2) and the other one from xi = 2 yr yi.  The result has
// yr >= 0, and yi carries the sign of xi when xr <= 0.
void CSROOT(double xr, double xi, double& yr, double& yi) {
    const double tr = xr;
    const double ti = xi;
    double s = std::sqrt(0.5 * (PYTHAG(tr, ti) + std::fabs(tr)));
    if (tr >= 0.0) yr = s;
    if (ti < 0.0) s = -s;
    if (tr <= 0.0) yi = s;
    if (tr < 0.0) yr = 0.5 * (ti / yi);
    if (tr > 0.0) yi = 0.5 * (ti / yr);
}

// Balancing.  Rows and then columns that isolate an eigenvalue (all
// off-diagonal entries of the active block zero) are permuted to the bottom
// and to the top; the block LOW..IGH left over is then scaled by powers of the
// radix, which change no bits of the mantissas, until no row/column scaling
// reduces its row plus column norm by 5 % any more.
// SCALE(j) holds the index exchanged with j for j outside LOW..IGH and the
// scale factor for j inside.
void CBAL(int N, Mat4& AR_, Mat4& AI_, int& LOW, int& IGH, Vec4& SCALE_) {
    const Mat ar{AR_};
    const Mat ai{AI_};
    const Vec scale{SCALE_};
    const double radix = 16.0;
    const double b2 = radix * radix;

    int k = 1;
    int l = N;

    // Record the exchange of row/column j with m and carry it out on the
    // columns 1..l and the rows k..N.
    auto exchange = [&](int j, int m) {
        scale(m) = j;
        if (j == m) return;
        for (int i = 1; i <= l; ++i) {
            double f = ar(i, j);
            ar(i, j) = ar(i, m);
            ar(i, m) = f;
            f = ai(i, j);
            ai(i, j) = ai(i, m);
            ai(i, m) = f;
        }
        for (int i = k; i <= N; ++i) {
            double f = ar(j, i);
            ar(j, i) = ar(m, i);
            ar(m, i) = f;
            f = ai(j, i);
            ai(j, i) = ai(m, i);
            ai(m, i) = f;
        }
    };

    // Rows isolating an eigenvalue, searched from row l upwards, go to row l.
    for (;;) {
        int found = 0;
        for (int jj = 1; jj <= l; ++jj) {
            const int j = l + 1 - jj;
            bool isolated = true;
            for (int i = 1; i <= l; ++i) {
                if (i == j) continue;
                if (ar(j, i) != 0.0 || ai(j, i) != 0.0) {
                    isolated = false;
                    break;
                }
            }
            if (isolated) {
                found = j;
                break;
            }
        }
        if (found == 0) break;
        exchange(found, l);
        if (l == 1) {
            LOW = k;
            IGH = l;
            return;
        }
        l = l - 1;
    }

    // Columns isolating an eigenvalue, searched from column k on, go to
    // column k.
    for (;;) {
        int found = 0;
        for (int j = k; j <= l; ++j) {
            bool isolated = true;
            for (int i = k; i <= l; ++i) {
                if (i == j) continue;
                if (ar(i, j) != 0.0 || ai(i, j) != 0.0) {
                    isolated = false;
                    break;
                }
            }
            if (isolated) {
                found = j;
                break;
            }
        }
        if (found == 0) break;
        exchange(found, k);
        k = k + 1;
    }

    // Balance the block k..l.
    for (int i = k; i <= l; ++i) scale(i) = 1.0;

    bool noconv;
    do {
        noconv = false;
        for (int i = k; i <= l; ++i) {
            double c = 0.0;
            double r = 0.0;
            for (int j = k; j <= l; ++j) {
                if (j == i) continue;
                c = c + std::fabs(ar(j, i)) + std::fabs(ai(j, i));
                r = r + std::fabs(ar(i, j)) + std::fabs(ai(i, j));
            }
            // A zero column or row norm (possibly by underflow) gives no
            // scaling information.
            if (c == 0.0 || r == 0.0) continue;
            // Nor does an infinite or NaN norm; the radix loops below would
            // not terminate on it.
            if (!std::isfinite(c) || !std::isfinite(r)) continue;
            double g = r / radix;
            double f = 1.0;
            const double s = c + r;
            while (c < g) {
                f = f * radix;
                c = c * b2;
            }
            g = r * radix;
            while (c >= g) {
                f = f / radix;
                c = c / b2;
            }
            // c is now the column norm scaled by f^2; (c + r)/f is the new
            // row plus column norm after scaling column i by f, row i by 1/f.
            if ((c + r) / f >= 0.95 * s) continue;
            g = 1.0 / f;
            scale(i) = scale(i) * f;
            noconv = true;
            for (int j = k; j <= N; ++j) {
                ar(i, j) = ar(i, j) * g;
                ai(i, j) = ai(i, j) * g;
            }
            for (int j = 1; j <= l; ++j) {
                ar(j, i) = ar(j, i) * f;
                ai(j, i) = ai(j, i) * f;
            }
        }
    } while (noconv);

    LOW = k;
    IGH = l;
}

// Reduction of rows and columns LOW..IGH to upper Hessenberg form by unitary
// Householder similarity transformations.  For column m-1 the reflector
// vector u (rows m..IGH) is kept scaled: u(m) in ORTR(m), ORTI(m), the rest in
// AR, AI below the subdiagonal of column m-1, where the reduction leaves the
// scaled original column untouched.
void CORTH(int N, int LOW, int IGH, Mat4& AR_, Mat4& AI_, Vec4& ORTR_, Vec4& ORTI_) {
    const Mat ar{AR_};
    const Mat ai{AI_};
    const Vec ortr{ORTR_};
    const Vec orti{ORTI_};

    const int la = IGH - 1;
    const int kp1 = LOW + 1;
    if (la < kp1) return;

    for (int m = kp1; m <= la; ++m) {
        double h = 0.0;
        ortr(m) = 0.0;
        orti(m) = 0.0;
        double scale = 0.0;
        // Scaling the column makes an underflow tolerance unnecessary.
        for (int i = m; i <= IGH; ++i) scale = scale + std::fabs(ar(i, m - 1)) + std::fabs(ai(i, m - 1));
        if (scale == 0.0) continue;

        const int mp = m + IGH;
        // i = IGH, IGH-1, ..., m
        for (int ii = m; ii <= IGH; ++ii) {
            const int i = mp - ii;
            ortr(i) = ar(i, m - 1) / scale;
            orti(i) = ai(i, m - 1) / scale;
            h = h + ortr(i) * ortr(i) + orti(i) * orti(i);
        }

        double g = std::sqrt(h);
        const double f = PYTHAG(ortr(m), orti(m));
        if (f != 0.0) {
            // u(m) = x(m) (1 + ||x||/|x(m)|): the leading element is moved
            // away from zero along its own phase.
            h = h + f * g;
            g = g / f;
            ortr(m) = (1.0 + g) * ortr(m);
            orti(m) = (1.0 + g) * orti(m);
        } else {
            ortr(m) = g;
            ar(m, m - 1) = scale;
        }

        // (I - u u*/h) A, columns m..N.
        for (int j = m; j <= N; ++j) {
            double fr = 0.0;
            double fi = 0.0;
            for (int ii = m; ii <= IGH; ++ii) {
                const int i = mp - ii;
                fr = fr + ortr(i) * ar(i, j) + orti(i) * ai(i, j);
                fi = fi + ortr(i) * ai(i, j) - orti(i) * ar(i, j);
            }
            fr = fr / h;
            fi = fi / h;
            for (int i = m; i <= IGH; ++i) {
                ar(i, j) = ar(i, j) - fr * ortr(i) + fi * orti(i);
                ai(i, j) = ai(i, j) - fr * orti(i) - fi * ortr(i);
            }
        }

        // (I - u u*/h) A (I - u u*/h), rows 1..IGH.
        for (int i = 1; i <= IGH; ++i) {
            double fr = 0.0;
            double fi = 0.0;
            for (int jj = m; jj <= IGH; ++jj) {
                const int j = mp - jj;
                fr = fr + ortr(j) * ar(i, j) - orti(j) * ai(i, j);
                fi = fi + ortr(j) * ai(i, j) + orti(j) * ar(i, j);
            }
            fr = fr / h;
            fi = fi / h;
            for (int j = m; j <= IGH; ++j) {
                ar(i, j) = ar(i, j) - fr * ortr(j) - fi * orti(j);
                ai(i, j) = ai(i, j) + fr * orti(j) - fi * ortr(j);
            }
        }

        ortr(m) = scale * ortr(m);
        orti(m) = scale * orti(m);
        ar(m, m - 1) = -g * ar(m, m - 1);
        ai(m, m - 1) = -g * ai(m, m - 1);
    }
}

namespace {

// The iteration shared by COMQR and COMQR2.  With vectors, the
// transformations reach across the whole matrix (columns up to N, rows from
// 1) and are accumulated into ZR, ZI; without them they are confined to the
// active block.  Returns false when the iteration budget ran out, with IERR
// set to the index of the eigenvalue being sought.
//
// Each QR step works on the active block L..EN (L the row below the last
// negligible subdiagonal element): subtract the shift, reduce to upper
// triangular form by 2 x 2 unitary rotations stored in WR/WI (cosines, real
// on the diagonal) and HI(i,i-1) (sines), make the last diagonal element real
// and apply the rotations from the right.
bool complex_qr(int N, int LOW, int IGH, const Mat& hr, const Mat& hi, const Vec& wr, const Vec& wi,
                const Mat* zr, const Mat* zi, int& IERR) {
    const bool vectors = zr != nullptr;

    // Roots isolated by the balancing.
    for (int i = 1; i <= N; ++i) {
        if (i >= LOW && i <= IGH) continue;
        wr(i) = hr(i, i);
        wi(i) = hi(i, i);
    }

    int en = IGH;
    double tr = 0.0;
    double ti = 0.0;
    int itn = 30 * N;

    while (en >= LOW) {
        int its = 0;
        const int enm1 = en - 1;

        for (;;) {
            // Look for a single negligible subdiagonal element, from the
            // bottom of the block upwards.
            int l = LOW;
            for (int ll = LOW; ll <= en; ++ll) {
                l = en + LOW - ll;
                if (l == LOW) break;
                const double tst1 = std::fabs(hr(l - 1, l - 1)) + std::fabs(hi(l - 1, l - 1)) +
                                    std::fabs(hr(l, l)) + std::fabs(hi(l, l));
                const double tst2 = tst1 + std::fabs(hr(l, l - 1));
                if (tst2 == tst1) break;
            }

            if (l == en) break;  // a root found
            if (itn == 0) {
                IERR = en;
                return false;
            }

            double sr;
            double si;
            if (its == 10 || its == 20) {
                // Exceptional shift.  For en = 2 the element (en-1, en-2)
                // lies outside the matrix and counts as zero.
                sr = std::fabs(hr(en, enm1)) + (en - 2 >= 1 ? std::fabs(hr(enm1, en - 2)) : 0.0);
                si = 0.0;
            } else {
                // Eigenvalue of the trailing 2 x 2 block nearer to hr(en,en)
                // + i hi(en,en).  The subdiagonal is real here.
                sr = hr(en, en);
                si = hi(en, en);
                double xr = hr(enm1, en) * hr(en, enm1);
                double xi = hi(enm1, en) * hr(en, enm1);
                if (xr != 0.0 || xi != 0.0) {
                    const double yr = (hr(enm1, enm1) - sr) / 2.0;
                    const double yi = (hi(enm1, enm1) - si) / 2.0;
                    double zzr = 0.0;
                    double zzi = 0.0;
                    CSROOT(yr * yr - yi * yi + xr, 2.0 * yr * yi + xi, zzr, zzi);
                    if (yr * zzr + yi * zzi < 0.0) {
                        zzr = -zzr;
                        zzi = -zzi;
                    }
                    CDIV(xr, xi, yr + zzr, yi + zzi, xr, xi);
                    sr = sr - xr;
                    si = si - xi;
                }
            }

            for (int i = LOW; i <= en; ++i) {
                hr(i, i) = hr(i, i) - sr;
                hi(i, i) = hi(i, i) - si;
            }
            tr = tr + sr;
            ti = ti + si;
            its = its + 1;
            itn = itn - 1;

            // Reduce to triangle (rows).
            const int lp1 = l + 1;
            const int jlast = vectors ? N : en;
            for (int i = lp1; i <= en; ++i) {
                sr = hr(i, i - 1);
                hr(i, i - 1) = 0.0;
                const double norm = PYTHAG(PYTHAG(hr(i - 1, i - 1), hi(i - 1, i - 1)), sr);
                const double xr = hr(i - 1, i - 1) / norm;
                wr(i - 1) = xr;
                const double xi = hi(i - 1, i - 1) / norm;
                wi(i - 1) = xi;
                hr(i - 1, i - 1) = norm;
                hi(i - 1, i - 1) = 0.0;
                hi(i, i - 1) = sr / norm;

                for (int j = i; j <= jlast; ++j) {
                    const double yr = hr(i - 1, j);
                    const double yi = hi(i - 1, j);
                    const double zzr = hr(i, j);
                    const double zzi = hi(i, j);
                    hr(i - 1, j) = xr * yr + xi * yi + hi(i, i - 1) * zzr;
                    hi(i - 1, j) = xr * yi - xi * yr + hi(i, i - 1) * zzi;
                    hr(i, j) = xr * zzr - xi * zzi - hi(i, i - 1) * yr;
                    hi(i, j) = xr * zzi + xi * zzr - hi(i, i - 1) * yi;
                }
            }

            // Make the last diagonal element real.
            si = hi(en, en);
            if (si != 0.0) {
                const double norm = PYTHAG(hr(en, en), si);
                sr = hr(en, en) / norm;
                si = si / norm;
                hr(en, en) = norm;
                hi(en, en) = 0.0;
                if (vectors) {
                    for (int j = en + 1; j <= N; ++j) {
                        const double yr = hr(en, j);
                        const double yi = hi(en, j);
                        hr(en, j) = sr * yr + si * yi;
                        hi(en, j) = sr * yi - si * yr;
                    }
                }
            }

            // Inverse operation (columns).
            for (int j = lp1; j <= en; ++j) {
                const double xr = wr(j - 1);
                const double xi = wi(j - 1);

                for (int i = vectors ? 1 : l; i <= j; ++i) {
                    const double yr = hr(i, j - 1);
                    double yi = 0.0;
                    const double zzr = hr(i, j);
                    const double zzi = hi(i, j);
                    if (i != j) {
                        yi = hi(i, j - 1);
                        hi(i, j - 1) = xr * yi + xi * yr + hi(j, j - 1) * zzi;
                    }
                    hr(i, j - 1) = xr * yr - xi * yi + hi(j, j - 1) * zzr;
                    hr(i, j) = xr * zzr + xi * zzi - hi(j, j - 1) * yr;
                    hi(i, j) = xr * zzi - xi * zzr - hi(j, j - 1) * yi;
                }

                if (vectors) {
                    for (int i = LOW; i <= IGH; ++i) {
                        const double yr = (*zr)(i, j - 1);
                        const double yi = (*zi)(i, j - 1);
                        const double zzr = (*zr)(i, j);
                        const double zzi = (*zi)(i, j);
                        (*zr)(i, j - 1) = xr * yr - xi * yi + hi(j, j - 1) * zzr;
                        (*zi)(i, j - 1) = xr * yi + xi * yr + hi(j, j - 1) * zzi;
                        (*zr)(i, j) = xr * zzr + xi * zzi - hi(j, j - 1) * yr;
                        (*zi)(i, j) = xr * zzi - xi * zzr - hi(j, j - 1) * yi;
                    }
                }
            }

            if (si != 0.0) {
                for (int i = vectors ? 1 : l; i <= en; ++i) {
                    const double yr = hr(i, en);
                    const double yi = hi(i, en);
                    hr(i, en) = sr * yr - si * yi;
                    hi(i, en) = sr * yi + si * yr;
                }
                if (vectors) {
                    for (int i = LOW; i <= IGH; ++i) {
                        const double yr = (*zr)(i, en);
                        const double yi = (*zi)(i, en);
                        (*zr)(i, en) = sr * yr - si * yi;
                        (*zi)(i, en) = sr * yi + si * yr;
                    }
                }
            }
        }

        // A root found: undo the accumulated shift.
        if (vectors) {
            hr(en, en) = hr(en, en) + tr;
            wr(en) = hr(en, en);
            hi(en, en) = hi(en, en) + ti;
            wi(en) = hi(en, en);
        } else {
            wr(en) = hr(en, en) + tr;
            wi(en) = hi(en, en) + ti;
        }
        en = enm1;
    }
    return true;
}

// Makes the subdiagonal elements i = LOW+1..IGH real and non-negative by
// scaling row i by conj(y) and column i by y, y = h(i,i-1)/|h(i,i-1)|.
// Row i is scaled in columns i..jlast, column i in rows ifirst..min(i+1,IGH).
void real_subdiagonal(int LOW, int IGH, int jlast, int ifirst, const Mat& hr, const Mat& hi,
                      const Mat* zr, const Mat* zi) {
    for (int i = LOW + 1; i <= IGH; ++i) {
        const int ll = std::min(i + 1, IGH);
        if (hi(i, i - 1) == 0.0) continue;
        const double norm = PYTHAG(hr(i, i - 1), hi(i, i - 1));
        const double yr = hr(i, i - 1) / norm;
        const double yi = hi(i, i - 1) / norm;
        hr(i, i - 1) = norm;
        hi(i, i - 1) = 0.0;

        for (int j = i; j <= jlast; ++j) {
            const double si = yr * hi(i, j) - yi * hr(i, j);
            hr(i, j) = yr * hr(i, j) + yi * hi(i, j);
            hi(i, j) = si;
        }
        for (int j = ifirst; j <= ll; ++j) {
            const double si = yr * hi(j, i) + yi * hr(j, i);
            hr(j, i) = yr * hr(j, i) - yi * hi(j, i);
            hi(j, i) = si;
        }
        if (zr != nullptr) {
            for (int j = LOW; j <= IGH; ++j) {
                const double si = yr * (*zi)(j, i) + yi * (*zr)(j, i);
                (*zr)(j, i) = yr * (*zr)(j, i) - yi * (*zi)(j, i);
                (*zi)(j, i) = si;
            }
        }
    }
}

}  // namespace

void COMQR(int N, int LOW, int IGH, Mat4& HR_, Mat4& HI_, Vec4& WR_, Vec4& WI_, int& IERR) {
    const Mat hr{HR_};
    const Mat hi{HI_};
    const Vec wr{WR_};
    const Vec wi{WI_};

    IERR = 0;
    if (LOW != IGH) real_subdiagonal(LOW, IGH, IGH, LOW, hr, hi, nullptr, nullptr);
    complex_qr(N, LOW, IGH, hr, hi, wr, wi, nullptr, nullptr, IERR);
}

void COMQR2(int N, int LOW, int IGH, Vec4& ORTR_, Vec4& ORTI_, Mat4& HR_, Mat4& HI_, Vec4& WR_,
            Vec4& WI_, Mat4& ZR_, Mat4& ZI_, int& IERR) {
    const Vec ortr{ORTR_};
    const Vec orti{ORTI_};
    const Mat hr{HR_};
    const Mat hi{HI_};
    const Vec wr{WR_};
    const Vec wi{WI_};
    const Mat zr{ZR_};
    const Mat zi{ZI_};

    IERR = 0;

    for (int j = 1; j <= N; ++j) {
        for (int i = 1; i <= N; ++i) {
            zr(i, j) = 0.0;
            zi(i, j) = 0.0;
        }
        zr(j, j) = 1.0;
    }

    // Accumulate the Householder reflections left by CORTH, last one first
    // (i = IGH-1 down to LOW+1).  The full vector u is ORTR/ORTI(i) followed
    // by column i-1 of H below the subdiagonal; Re(conj(h(i,i-1)) u(i)) is
    // minus the h of the reflection, so the update is Z += u (u* Z)/norm.
    const int iend = IGH - LOW - 1;
    if (iend >= 0) {
        for (int ii = 1; ii <= iend; ++ii) {
            const int i = IGH - ii;
            if (ortr(i) == 0.0 && orti(i) == 0.0) continue;
            if (hr(i, i - 1) == 0.0 && hi(i, i - 1) == 0.0) continue;
            const double norm = hr(i, i - 1) * ortr(i) + hi(i, i - 1) * orti(i);
            for (int k = i + 1; k <= IGH; ++k) {
                ortr(k) = hr(k, i - 1);
                orti(k) = hi(k, i - 1);
            }
            for (int j = i; j <= IGH; ++j) {
                double sr = 0.0;
                double si = 0.0;
                for (int k = i; k <= IGH; ++k) {
                    sr = sr + ortr(k) * zr(k, j) + orti(k) * zi(k, j);
                    si = si + ortr(k) * zi(k, j) - orti(k) * zr(k, j);
                }
                sr = sr / norm;
                si = si / norm;
                for (int k = i; k <= IGH; ++k) {
                    zr(k, j) = zr(k, j) + sr * ortr(k) - si * orti(k);
                    zi(k, j) = zi(k, j) + sr * orti(k) + si * ortr(k);
                }
            }
        }
        real_subdiagonal(LOW, IGH, N, 1, hr, hi, &zr, &zi);
    }

    if (!complex_qr(N, LOW, IGH, hr, hi, wr, wi, &zr, &zi, IERR)) return;

    // All roots found.  Back substitution for the eigenvectors of the upper
    // triangular form, whose diagonal now holds the eigenvalues.
    double norm = 0.0;
    for (int i = 1; i <= N; ++i) {
        for (int j = i; j <= N; ++j) {
            const double t = std::fabs(hr(i, j)) + std::fabs(hi(i, j));
            if (t > norm) norm = t;
        }
    }
    if (N == 1 || norm == 0.0) return;

    // Column en of H becomes the eigenvector of eigenvalue en: element en is
    // 1, elements en-1 down to 1 follow from the rows of (T - lambda I) x = 0.
    // en runs down to 1 so that every diagonal element, the first included,
    // holds the (possibly rescaled) leading element of its vector; the first
    // vector is then e1 and the diagonal no longer holds eigenvalues.
    for (int nn = 1; nn <= N; ++nn) {
        const int en = N + 1 - nn;
        const double xr = wr(en);
        const double xi = wi(en);
        hr(en, en) = 1.0;
        hi(en, en) = 0.0;
        const int enm1 = en - 1;
        for (int ii = 1; ii <= enm1; ++ii) {
            const int i = en - ii;
            double zzr = 0.0;
            double zzi = 0.0;
            for (int j = i + 1; j <= en; ++j) {
                zzr = zzr + hr(i, j) * hr(j, en) - hi(i, j) * hi(j, en);
                zzi = zzi + hr(i, j) * hi(j, en) + hi(i, j) * hr(j, en);
            }
            double yr = xr - wr(i);
            const double yi = xi - wi(i);
            if (yr == 0.0 && yi == 0.0) {
                // Equal eigenvalues: perturb the divisor by the smallest power
                // of 0.01 times the norm that is still lost against the norm.
                const double tst1 = norm;
                yr = tst1;
                double tst2;
                do {
                    yr = 0.01 * yr;
                    tst2 = norm + yr;
                } while (tst2 > tst1);
            }
            CDIV(zzr, zzi, yr, yi, hr(i, en), hi(i, en));

            // Overflow control: when the new element is so large that its
            // reciprocal is lost against it, rescale the part of the vector
            // computed so far.
            const double t = std::fabs(hr(i, en)) + std::fabs(hi(i, en));
            if (t == 0.0) continue;
            const double tst1 = t;
            const double tst2 = tst1 + 1.0 / tst1;
            if (tst2 > tst1) continue;
            for (int j = i; j <= en; ++j) {
                hr(j, en) = hr(j, en) / t;
                hi(j, en) = hi(j, en) / t;
            }
        }
    }

    // Vectors of the isolated roots: their rows of the triangular vectors are
    // the eigenvector components themselves, diagonal included, since the
    // overflow control may have scaled it away from 1.
    for (int i = 1; i <= N; ++i) {
        if (i >= LOW && i <= IGH) continue;
        for (int j = i; j <= N; ++j) {
            zr(i, j) = hr(i, j);
            zi(i, j) = hi(i, j);
        }
    }

    // Multiply by the transformation matrix, columns N down to LOW so that
    // the columns of Z still needed are not yet overwritten.  Column LOW is
    // included too: its diagonal element is 1 only if the overflow control
    // left it alone.
    for (int jj = LOW; jj <= N; ++jj) {
        const int j = N + LOW - jj;
        const int m = std::min(j, IGH);
        for (int i = LOW; i <= IGH; ++i) {
            double zzr = 0.0;
            double zzi = 0.0;
            for (int k = LOW; k <= m; ++k) {
                zzr = zzr + zr(i, k) * hr(k, j) - zi(i, k) * hi(k, j);
                zzi = zzi + zr(i, k) * hi(k, j) + zi(i, k) * hr(k, j);
            }
            zr(i, j) = zzr;
            zi(i, j) = zzi;
        }
    }
}

// Undo the balancing on columns 1..M of Z: scale rows LOW..IGH, then repeat
// the recorded exchanges for the rows outside that range in reverse order
// (rows LOW-1 down to 1, then IGH+1 up to N).
void CBABK2(int N, int LOW, int IGH, Vec4& SCALE_, int M, Mat4& ZR_, Mat4& ZI_) {
    const Vec scale{SCALE_};
    const Mat zr{ZR_};
    const Mat zi{ZI_};

    if (M == 0) return;
    if (IGH != LOW) {
        for (int i = LOW; i <= IGH; ++i) {
            const double s = scale(i);
            for (int j = 1; j <= M; ++j) {
                zr(i, j) = zr(i, j) * s;
                zi(i, j) = zi(i, j) * s;
            }
        }
    }
    for (int ii = 1; ii <= N; ++ii) {
        int i = ii;
        if (i >= LOW && i <= IGH) continue;
        if (i < LOW) i = LOW - ii;
        const int k = static_cast<int>(scale(i));  // truncation
        if (k == i) continue;
        for (int j = 1; j <= M; ++j) {
            double s = zr(i, j);
            zr(i, j) = zr(k, j);
            zr(k, j) = s;
            s = zi(i, j);
            zi(i, j) = zi(k, j);
            zi(k, j) = s;
        }
    }
}

void CG(int NM, int N, Mat4& AR, Mat4& AI, Vec4& WR, Vec4& WI, int MATZ, Mat4& ZR, Mat4& ZI,
        Vec4& FV1, Vec4& FV2, Vec4& FV3, int& IERR) {
    if (N > NM) {
        IERR = 10 * N;
        return;
    }
    int is1 = 0;
    int is2 = 0;
    CBAL(N, AR, AI, is1, is2, FV1);
    CORTH(N, is1, is2, AR, AI, FV2, FV3);
    if (MATZ == 0) {
        COMQR(N, is1, is2, AR, AI, WR, WI, IERR);
        return;
    }
    COMQR2(N, is1, is2, FV2, FV3, AR, AI, WR, WI, ZR, ZI, IERR);
    if (IERR != 0) return;
    CBABK2(N, is1, is2, FV1, N, ZR, ZI);
}

}  // namespace sekcja
