#include "capacity/ultimate.hpp"

#include <cmath>

#include "output/stop.hpp"

namespace sekcja {

std::vector<PathPoint> elastic_path(float A1A0, float A1A1111, const LimitStateResult& limit) {
    constexpr int kSamples = 200;
    const float m_end = limit.moment_ratio;
    std::vector<PathPoint> path;
    path.reserve(kSamples + 1);
    for (int k = 0; k < kSamples; ++k) {
        const float m = 1.0f + (m_end - 1.0f) * (static_cast<float>(k) / kSamples);
        const float x2 = (m - 1.0f) * A1A1111;
        const float X = x2 > 0.0f ? std::sqrt(x2) : 0.0f;
        path.push_back({(X * 0.5f) * (X * A1A0) + m, m});
    }
    path.push_back({limit.shortening_ratio, m_end});
    return path;
}

// Model of the bent box: flanges of width A and thickness HA (one in
// compression, one in tension), webs of depth B and thickness HB, alpha the
// web-to-flange area ratio.  Once the compression flange buckles its stiffness
// falls to ETAX of the pre-buckling value; that is represented by an effective
// flange width KAPA*A, which shifts the neutral axis by e towards the tension
// flange and reduces the second moment of area to Io*ETAX.  The moment ratio is
// raised in small steps until the stress in the extreme fibre of the
// compression flange reaches the yield stress.
void SZEROKOSC(Analysis& a, Output& out, CapacityResult& r) {
    EquilibriumState st;
    st.A1A0 = a.A1A0;
    st.A1A1111 = a.A1A1111;
    st.X0 = 0.0f;

    Trace& tr = a.trace;
    tr.MMKR_steps = 0;
    tr.limit_reached = false;
    tr.MMKR_limit = tr.DEL_limit = tr.X_limit = tr.SIG_limit = 0.0f;
    a.EPSXGR = 0.0f;
    a.MKRGR = 0.0f;

    // In the deck's units: the record's modulus carries an exact power-of-two scale.
    const float sigma_kr = std::ldexp(a.E * a.EPSX, -a.stress_exp);
    tr.sigma_kr = sigma_kr;
    r = CapacityResult();
    r.critical_stress = sigma_kr;
    out.critical_stress(sigma_kr);

    float start = 1.0f;
    const float end = 1000.0f;
    const float step = 0.0001f;

    const float alpha = (a.HB * a.B) / (a.HA * a.A);
    const float Io = (alpha / 3.0f + 1.0f) * (a.B * a.B * (a.HA * a.A)) / 2.0f;
    const float Mkr = (a.E * a.EPSX * Io * 2.0f) / a.B;
    const float My = ((a.SIGY * 2.0f) / a.B) * Io;
    tr.Io = Io;
    tr.Mkr = Mkr;
    tr.My = My;
    r.Io = Io;
    r.Mkr = std::ldexp(Mkr, -a.stress_exp);
    r.My = std::ldexp(My, -a.stress_exp);

    // The section yields before it buckles: there is no post-buckling path.
    if (Mkr / My > 1.0f) throw Stop(stops::kMkrAboveMy);

    float XPOCZ = 1.0E-7f;
    const float XKON = 100.5f;
    const float XKROK = 0.0001f;
    const float DOKL = 0.0001f;

    // At MMKR = 1 exactly the amplitude root is zero, where the equilibrium
    // function touches zero without a sign change: begin just above it.
    if (start == 1.0f) start = 1.0f + 1.0E-5f;
    st.MMKR = start;
    int NGR = 1;

    AmplitudeScan scan(st.X0, st.A1A1111, XKON, XKROK);
    for (;;) {
        ++tr.MMKR_steps;
        bool found = false;
        float root = 0.0f;
        scan.root(st.MMKR, XPOCZ, DOKL, found, root);
        if (!found) throw Stop(stops::kMinimum);
        const float X = root;
        const float ETAX = 1.0f / ((X * 0.5f + st.X0) * ((st.MMKR * st.A1A0) * X) + 1.0f);
        const float KAPA = ((alpha + 3.0f) * ((2.0f * alpha + 1.0f) * ETAX) -
                            (alpha + 2.0f) * (2.0f * alpha)) /
                           ((4.0f * alpha + 6.0f) - (alpha + 3.0f) * ETAX);
        if (!std::isfinite(KAPA)) throw Stop(stops::kUltimate);
        // A non-positive effective width means the web itself would have to
        // carry the buckled flange: the section has to be redesigned.
        if (KAPA <= 0.0f) {
            out.kapa_message();
            throw Stop(stops::kKapa);
        }
        const float e = ((1.0f - KAPA) / 2.0f) / ((2.0f * alpha + 1.0f) + KAPA) * a.B;
        const float Ired = Io * ETAX;
        const float Mg = st.MMKR * Mkr;
        const float SIG = ((a.B / 2.0f + e) * Mg) / Ired;
        const float DEL = (X * 0.5f + st.X0) * (X * st.A1A0) + st.MMKR;
        if (!std::isfinite(SIG) || !std::isfinite(DEL)) throw Stop(stops::kUltimate);

        if (!(SIG < a.SIGY) && NGR <= 2) {
            if (!tr.limit_reached) {
                tr.limit_reached = true;
                tr.MMKR_limit = st.MMKR;
                tr.DEL_limit = DEL;
                tr.X_limit = X;
                tr.SIG_limit = SIG;
                r.limit = LimitStateResult{st.MMKR, DEL, X, std::ldexp(SIG, -a.stress_exp)};
                r.elastic_path = elastic_path(st.A1A0, st.A1A1111, *r.limit);
            }
            a.EPSXGR = a.EPSX;
            a.MKRGR = Mkr;
            out.limit_state(a.ETA, st.MMKR, DEL);
            ++NGR;
            // A stress exactly at yield gives a second record set at the next step.
            if (SIG > a.SIGY) return;
        }
        if (st.MMKR > end) return;
        st.MMKR = st.MMKR + step;
        XPOCZ = X * 0.8f;
    }
}

}  // namespace sekcja
