// The base solve: the worked example, the start offset, the step search and its cap, the
// quadrilateral intersection with its fallbacks, profile application, and no allocation per solve.

#include "engine/Log.h"
#include "solver/KestrionMath.h"
#include "solver/SensorForwardModel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_countAllocations {false};
std::atomic<int> g_allocations {0};

}  // namespace

void* operator new(std::size_t size)
{
    if (g_countAllocations) {
        ++g_allocations;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

// GCC sees free() of what operator new returned once both are inlined, and warns; here they are
// a matched pair by construction.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using KestrionMath::Coords;
using KestrionMath::NewMath;
using KestrionMath::SensorForwardModel;
using KestrionMath::SensorProfile;
using Json = nlohmann::ordered_json;

// A 700 x 400 mm frame shown 1:1 in pixels, with a fine count unit so that whole counts do not
// blur the geometry.
Json Frame700x400()
{
    return {{"v", 346},           {"sp", 0.00001},       {"type", 2},         {"m_mm", {700, 400}},
            {"s_mm", {700, 400}}, {"o_mm", {0, 0}},      {"m_p", {700, 400}}, {"m_ctp", {350, 200}},
            {"s_ofs", {0, 0, 0, 0}}};
}

class NewMathTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_solver.SetSetting(Frame700x400())); }

    void SolveImpact(Coords impact)
    {
        const auto counts = m_model.CountsForImpact(impact, 20, 2, 0);
        m_solver.NewFiguresStart(counts[0], counts[1], counts[2], counts[3], 20, 2, 0);
    }

    NewMath m_solver;
    SensorForwardModel m_model {*SensorProfile::Parse(Frame700x400())};
};

TEST_F(NewMathTest, WorkedExampleStartsAt304AndConvergesInSevenSteps)
{
    SolveImpact({300, 150});
    // Radii 0, 55.10, 136.29, 91.79 mm by slot; the top edge gives m = 700 - 91.79.
    EXPECT_NEAR(m_solver.Sensors()[0].r, 0, 1e-9);
    EXPECT_NEAR(m_solver.Sensors()[1].r, 55.10, 0.01);
    EXPECT_NEAR(m_solver.Sensors()[2].r, 136.29, 0.01);
    EXPECT_NEAR(m_solver.Sensors()[3].r, 91.79, 0.01);
    EXPECT_NEAR(m_solver.StartOffset(), 304.115, 0.005);
    EXPECT_EQ(m_solver.SearchSteps(), 7);
    EXPECT_NEAR(m_solver.ImpactMm().x, 300, 0.05);
    EXPECT_NEAR(m_solver.ImpactMm().y, 150, 0.05);
    // 1 px per mm and no offset: the screen point is the impact.
    EXPECT_NEAR(m_solver.ScreenPoint().x, 300, 0.05);
    EXPECT_NEAR(m_solver.ScreenPoint().y, 150, 0.05);
}

TEST_F(NewMathTest, EqualCountsMeetAtTheCentreThroughTheDiagonals)
{
    m_solver.NewFiguresStart(1000, 1000, 1000, 1000, 20, 2, 0);
    EXPECT_NEAR(m_solver.IntersectionMm().x, 350, 1e-6);
    EXPECT_NEAR(m_solver.IntersectionMm().y, 200, 1e-6);
    EXPECT_NEAR(m_solver.ImpactMm().x, 350, 1e-6);
    EXPECT_NEAR(m_solver.ImpactMm().y, 200, 1e-6);
}

TEST_F(NewMathTest, CountsLongerThanTheEdgesStartTheSearchAtZero)
{
    // Every radius is 415 mm: each edge's pair already overlaps, so m <= 0.
    m_solver.NewFiguresStart(120000, 120000, 120000, 120000, 20, 2, 0);
    EXPECT_EQ(m_solver.StartOffset(), 0);
}

TEST_F(NewMathTest, ImpactOnTheLeftEdgeNeedsNoStep)
{
    SolveImpact({0, 20});
    EXPECT_EQ(m_solver.SearchSteps(), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m_solver.Nodal()[i].x, m_solver.StartNodal()[i].x);
        EXPECT_EQ(m_solver.Nodal()[i].y, m_solver.StartNodal()[i].y);
    }
    EXPECT_NEAR(m_solver.ImpactMm().y, 20, 0.05);
}

TEST_F(NewMathTest, TouchingCirclesGiveTheirTouchingPoint)
{
    // Impact at the middle of the top edge: slots 0 and 3 read zero and their circles touch at the
    // start offset (plus 0.01 mm), so the top nodal point lies on the edge's middle.
    SolveImpact({350, 0});
    EXPECT_NEAR(m_solver.StartNodal()[3].x, 350, 1e-6);
    EXPECT_NEAR(m_solver.StartNodal()[3].y, 0, 2.7);  // h = sqrt(350.01^2 - 350^2)
}

TEST(NewMathCap, InconsistentCountsStopAfterFiftySteps)
{
    NewMath solver;
    ASSERT_TRUE(solver.SetSetting(Frame700x400()));
    // Counts of no real impact: the circles never close up, so the search runs out of steps.
    solver.NewFiguresStart(0, 14000, 142000, 168000, 20, 2, 0);
    EXPECT_EQ(solver.SearchSteps(), NewMath::kMaxSearchSteps);
    EXPECT_TRUE(std::isfinite(solver.ScreenPoint().x));
    EXPECT_TRUE(std::isfinite(solver.ScreenPoint().y));
}

TEST(NewMathProfile, NothingIsSolvedBeforeAProfile)
{
    NewMath solver;
    for (int inch : {0, 1, 2}) {
        solver.NewFiguresStart(100, 0, 200, 300, 25, inch, 1);
        EXPECT_FALSE(solver.IsConfigured());
        EXPECT_EQ(solver.ScreenPoint().x, 0);
        EXPECT_EQ(solver.ScreenPoint().y, 0);
    }
}

TEST(NewMathProfile, NumericTextsAreAcceptedAndTheScalesFollow)
{
    Json profile = Frame700x400();
    profile["sp"] = "0.001";
    profile["m_mm"] = {"350", 200};
    profile["o_mm"] = {"10.5", "-2"};
    NewMath solver;
    ASSERT_TRUE(solver.SetSetting(profile));
    EXPECT_DOUBLE_EQ(solver.PixelToMm().x, 0.5);
    EXPECT_DOUBLE_EQ(solver.MmToPixel().y, 2);
    EXPECT_DOUBLE_EQ(solver.ConvertOffset().x, 21);
    EXPECT_DOUBLE_EQ(solver.ConvertOffset().y, -4);
    for (double speed : solver.Speeds()) {
        EXPECT_EQ(speed, NewMath::kDefaultSpeed);
    }
}

TEST(NewMathProfile, ABadProfileIsRefusedWholeAndTheOldOneStays)
{
    NewMath solver;
    ASSERT_TRUE(solver.SetSetting(Frame700x400()));
    struct Case {
        const char* key;
        Json value;
    };
    const Case cases[] = {{"sp", "fast"}, {"m_mm", {0, 400}}, {"s_mm", {700}}, {"m_p", nullptr}, {"type", 2.5}};
    for (const Case& c : cases) {
        Json profile = Frame700x400();
        profile["s_mm"] = {900, 500};
        profile[c.key] = c.value;
        engine::LogCapture log;
        EXPECT_FALSE(solver.SetSetting(profile)) << c.key;
        EXPECT_EQ(solver.SensorSizeMm().x, 700) << c.key;
        EXPECT_EQ(log.Lines().size(), 1u) << c.key;
    }
    Json missing = Frame700x400();
    missing.erase("s_ofs");
    EXPECT_FALSE(solver.SetSetting(missing));
    EXPECT_FALSE(solver.SetSetting(Json()));
}

TEST(NewMathIntersect, SegmentsCrossOnlyWithinBothSegments)
{
    struct Case {
        Coords a, b, c, d;
        Coords expected;
    };
    const Case cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, {5, 5}},    // crossing diagonals
        {{0, 0}, {10, 0}, {0, 5}, {10, 5}, {-1, -1}},    // parallel: den = 0
        {{0, 0}, {4, 4}, {0, 10}, {10, 0}, {-1, -1}},    // would meet beyond b
        {{0, 0}, {10, 0}, {2, 0}, {8, 0}, {-1, -1}},     // overlapping on one line
        {{0, 0}, {10, 0}, {0, 0}, {0, 10}, {-1, -1}},    // meeting at a shared end: both numerators 0
        {{0, 0}, {10, 0}, {10, -5}, {10, 5}, {10, 0}},   // touching at b
    };
    for (const Case& c : cases) {
        const Coords p = NewMath::IntersectPoint2D(c.a, c.b, c.c, c.d);
        EXPECT_NEAR(p.x, c.expected.x, 1e-12);
        EXPECT_NEAR(p.y, c.expected.y, 1e-12);
    }
}

TEST(NewMathIntersect, QuadrilateralFallsBackToItsSides)
{
    struct Case {
        std::array<Coords, 4> p;
        Coords expected;
    };
    const Case cases[] = {
        // Diagonals P0-P2 and P1-P3 cross.
        {{{{5, 0}, {0, 5}, {5, 10}, {10, 5}}}, {5, 5}},
        // Parallel diagonals: P0-P1 crosses P2-P3.
        {{{{0, 0}, {10, 5}, {10, 0}, {0, 5}}}, {5, 2.5}},
        // Parallel diagonals and parallel P0-P1, P2-P3: P0-P3 crosses P2-P1.
        {{{{0, 0}, {0, 5}, {10, 0}, {10, 5}}}, {5, 2.5}},
        // Parallel diagonals, P0-P1 misses P2-P3 (the marker is negative): P0-P3 crosses P2-P1.
        {{{{2, 1}, {4, -1}, {8, 1}, {6, -1}}}, {5, -0.5}},
        // Nothing crosses (all on one line): the bounding box's centre, not (-1, -1).
        {{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}}, {1.5, 0}},
    };
    for (const Case& c : cases) {
        const Coords t = NewMath::QuadIntersection(c.p);
        EXPECT_NEAR(t.x, c.expected.x, 1e-12);
        EXPECT_NEAR(t.y, c.expected.y, 1e-12);
    }
}

TEST(NewMathAllocation, ASolveAllocatesNothing)
{
    NewMath solver;
    ASSERT_TRUE(solver.SetSetting(Frame700x400()));
    g_allocations = 0;
    g_countAllocations = true;
    for (int i = 0; i < 200; ++i) {
        solver.NewFiguresStart(i * 37 % 5000, 0, 2000 + i, 40000 - i * 11, 20 + i % 20, i % 5, i % 2);
    }
    g_countAllocations = false;
    EXPECT_EQ(g_allocations, 0);
}

}  // namespace
