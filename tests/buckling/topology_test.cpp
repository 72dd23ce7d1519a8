// Any cross-section through its assembled stiffness: a chain given by nodes
// against the chain's own transfer-matrix search, branched and closed
// sections against plate theory and symmetry, the count against the roots.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "buckling/count.hpp"
#include "buckling/topology.hpp"
#include "driver/sekcja.hpp"
#include "model/section.hpp"

namespace sekcja {
namespace {

Plate steel(float width, float t, float sig1 = 1.0f, float sig2 = 1.0f, int steps = 20) {
    Plate p;
    p.width = width;
    p.thickness = t;
    p.layers.push_back(isotropic_layer(t, 2.1E5f, 0.3f));
    p.steps = steps;
    p.sig1 = sig1;
    p.sig2 = sig2;
    return p;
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
        std::printf("%s: chain %.12g nodes %.12g  eta %g %g\n", c.what, x, nodes.buckling->load_parameter,
                    chain.coefficients ? chain.coefficients->ETA : -1.0f,
                    nodes.coefficients ? nodes.coefficients->ETA : -1.0f);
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

}  // namespace
}  // namespace sekcja
