// Any cross-section through its assembled stiffness: a chain given by nodes
// against the chain's own transfer-matrix search, branched and closed
// sections against plate theory and symmetry, the count against the roots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "buckling/count.hpp"
#include "buckling/topology.hpp"
#include "driver/sekcja.hpp"
#include "model/section.hpp"
#include "test_sections.hpp"

namespace sekcja {
namespace {

Plate steel(float width, float t, float sig1 = 1.0f, float sig2 = 1.0f, int steps = 20) {
    return test_sections::plate(width, t, steps, 0.0f, sig1, sig2);
}

// The same chain given by nodes: plate p from node p to node p+1, the first
// along x, each junction turning by its angle, each curved plate by its arc.
Section chain_by_nodes(const Section& chain) {
    Section s = chain;
    s.angles.clear();
    double x = 0.0, y = 0.0, dir = 0.0;
    s.nodes.push_back({0.0f, 0.0f});
    for (std::size_t p = 0; p < chain.plates.size(); ++p) {
        const Plate& pl = chain.plates[p];
        if (p > 0) dir += chain.angles[p - 1] * M_PI / 180.0;
        if (pl.radius == 0.0f) {
            x += pl.width * std::cos(dir);
            y += pl.width * std::sin(dir);
        } else {
            const double turn = pl.width / pl.radius;
            const double chord = 2.0 * std::fabs(pl.radius) * std::sin(std::fabs(turn) / 2.0);
            x += chord * std::cos(dir + turn / 2.0);
            y += chord * std::sin(dir + turn / 2.0);
            dir += turn;
        }
        s.nodes.push_back({static_cast<float>(x), static_cast<float>(y)});
        s.plate_nodes.push_back({static_cast<int>(p) + 1, static_cast<int>(p) + 2});
        // The width as the nodes now give it (single-precision coordinates).
        s.plates[p].width = static_cast<float>(plate_line(s, static_cast<int>(p) + 1).width);
    }
    s.node_edges = {{1, chain.start}, {static_cast<int>(chain.plates.size()) + 1, chain.end}};
    return s;
}

Section lipped_channel(float L) {
    Section s;
    s.length = L;
    s.plates = {steel(20.0f, 2.0f, 1, 1, 6), steel(70.0f, 2.0f, 1, 1, 8), steel(200.0f, 2.0f, 1, 1, 20),
                steel(70.0f, 2.0f, 1, 1, 8), steel(20.0f, 2.0f, 1, 1, 6)};
    s.angles = {90.0f, 90.0f, 90.0f, 90.0f};
    s.start = s.end = Edge::free;
    s.reference = 3;
    return s;
}

TEST(Topology, AChainGivenByNodesBucklesAsTheChain) {
    const struct {
        const char* what;
        Section chain;
    } cases[] = {
        {"lipped channel, local", lipped_channel(120.0f)},
        {"lipped channel, distortional", lipped_channel(600.0f)},
        {"lipped channel, member", lipped_channel(3000.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome chain = buckle(c.chain);
        const Outcome nodes = buckle(chain_by_nodes(c.chain));
        ASSERT_FALSE(chain.stopped) << chain.stop;
        ASSERT_FALSE(nodes.stopped) << nodes.stop;
        const double x = chain.buckling->load_parameter;
        EXPECT_NEAR(nodes.buckling->load_parameter, x, 1e-6 * x);
        ASSERT_TRUE(chain.coefficients && nodes.coefficients);
        EXPECT_NEAR(nodes.coefficients->ETA, chain.coefficients->ETA, 1e-4 * std::fabs(chain.coefficients->ETA));
        // The same deflection, plate by plate: both are scaled to a largest
        // deflection of +2 (the thickness), which of a symmetric section's
        // two equal extremes that is being a matter of rounding.
        double dot = 0.0;
        for (std::size_t p = 0; p < chain.buckling->mode.size(); ++p) {
            const std::vector<double>& a = chain.buckling->mode[p].states;
            const std::vector<double>& b = nodes.buckling->mode[p].states;
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t k = 0; k < a.size(); ++k) dot += a[k] * b[k];
        }
        const double sign = dot < 0.0 ? -1.0 : 1.0;
        for (std::size_t p = 0; p < chain.buckling->mode.size(); ++p) {
            const std::vector<double>& a = chain.buckling->mode[p].states;
            const std::vector<double>& b = nodes.buckling->mode[p].states;
            const std::size_t n = a.size() / 8;
            for (std::size_t k = 0; k < n; ++k) EXPECT_NEAR(sign * b[4 * n + k], a[4 * n + k], 1e-4 * 2.0);
        }
    }
}

// An I section 200 x 100 x 2 x 3 given by nodes (flanges split at the web),
// free at the four tips; and a cruciform of four arms 50 x 2.
Section i_section(float L) {
    Section s;
    s.length = L;
    s.nodes = {{0.0f, 0.0f}, {0.0f, 200.0f}, {-50.0f, 0.0f}, {50.0f, 0.0f}, {-50.0f, 200.0f}, {50.0f, 200.0f}};
    s.plate_nodes = {{1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}};
    s.plates = {steel(200.0f, 2.0f), steel(50.0f, 3.0f, 1, 1, 6), steel(50.0f, 3.0f, 1, 1, 6),
                steel(50.0f, 3.0f, 1, 1, 6), steel(50.0f, 3.0f, 1, 1, 6)};
    s.reference = 1;
    return s;
}

Section cruciform(float L) {
    Section s;
    s.length = L;
    s.nodes = {{0.0f, 0.0f}, {50.0f, 0.0f}, {0.0f, 50.0f}, {-50.0f, 0.0f}, {0.0f, -50.0f}};
    s.plate_nodes = {{1, 2}, {1, 3}, {1, 4}, {1, 5}};
    s.plates.assign(4, steel(50.0f, 2.0f));
    return s;
}

// The n lowest roots of the governing half-wave number, and the count just
// below and just above each: it rises by the roots there and nowhere between.
TEST(Topology, CountsAgreeWithTheLowestRoots) {
    const struct {
        const char* what;
        Section s;
        int n;
        bool pair;  // the lowest root is double (a doubly symmetric member)
    } cases[] = {
        {"I section, local", i_section(150.0f), 4, false},
        {"I section, member", i_section(3000.0f), 4, false},
        {"cruciform, torsion and the arms", cruciform(500.0f), 3, false},
        {"cruciform, flexure about either axis", cruciform(5000.0f), 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = make_analysis();
        NullSink none;
        Output out(none, none, std::string());
        const Outcome o = buckle(*a, out, c.s);
        ASSERT_FALSE(o.stopped) << o.stop;
        const Connectivity conn = section_connectivity(c.s);
        const std::vector<double> roots = topology_roots(*a, conn, scan_end(*a), c.n);
        ASSERT_EQ(static_cast<int>(roots.size()), c.n);
        EXPECT_EQ(roots[0], o.buckling->load_parameter);
        const auto among = [&roots](double x) {
            return static_cast<int>(std::count_if(roots.begin(), roots.end(), [x](double r) { return r < x; }));
        };
        for (int k = 0; k < c.n; ++k) {
            const double r = roots[static_cast<std::size_t>(k)];
            if (k > 0) {
                EXPECT_GE(r, roots[static_cast<std::size_t>(k - 1)]);
            }
            const double lo = r * (1.0 - 1e-6), hi = r * (1.0 + 1e-6);
            EXPECT_EQ(topology_count(*a, conn, lo), among(lo)) << "root " << k << " at " << r;
            if (among(hi) < c.n) {
                EXPECT_EQ(topology_count(*a, conn, hi), among(hi)) << "root " << k << " at " << r;
            } else {
                EXPECT_GE(topology_count(*a, conn, hi), c.n) << "root " << k << " at " << r;
            }
        }
        if (c.pair) {
            EXPECT_NEAR(roots[1], roots[0], 1e-9 * roots[0]);
        }
        else
            EXPECT_GT(roots[1], roots[0] * (1.0 + 1e-6));
    }
}

// A plate between two nodes: the simply supported plate's k = 4 at L = b and
// (1 + 4)^2 / 4 = 6.25 at L = b/2, the clamped-fixed one above both.
TEST(Topology, APlateBetweenTwoNodes) {
    const struct {
        const char* what;
        Edge edge;
        float L;
        double k;
    } cases[] = {
        {"simple, L = b", Edge::simple, 100.0f, 4.0},
        {"simple, L = b/2", Edge::simple, 50.0f, 6.25},
        {"clamped, L = 2b/3", Edge::clamped_fixed, 66.7f, 6.97},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Section s;
        s.length = c.L;
        s.nodes = {{0.0f, 0.0f}, {0.0f, 100.0f}};
        s.plate_nodes = {{1, 2}};
        s.plates = {steel(100.0f, 0.5f, 1, 1, 40)};
        s.node_edges = {{1, c.edge}, {2, c.edge}};
        const Outcome o = buckle(s);
        ASSERT_FALSE(o.stopped) << o.stop;
        EXPECT_NEAR(o.buckling->load_parameter, c.k, 2e-3 * c.k);
        ASSERT_TRUE(o.coefficients.has_value());
        // The mode: no deflection at the supported edges, the largest one the
        // plate's thickness.
        const PlateMode& m = o.buckling->mode[0];
        const std::size_t n = m.eta.size();
        EXPECT_NEAR(m.states[4 * n], 0.0, 1e-6);
        EXPECT_NEAR(m.states[4 * n + n - 1], 0.0, 1e-6);
        double wmax = 0.0;
        for (std::size_t k = 0; k < n; ++k) wmax = std::max(wmax, m.states[4 * n + k]);
        EXPECT_FLOAT_EQ(static_cast<float>(wmax), 0.5f);
    }
}

}  // namespace
}  // namespace sekcja
