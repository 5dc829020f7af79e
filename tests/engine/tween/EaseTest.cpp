// Easing curves: known values, exact ends, and the mirror relations that tie
// each In curve to its Out and InOut forms (a wrong sign or exponent in one
// formula breaks them).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/tween/Ease.h"

namespace {

using engine::Ease;
using engine::EaseValue;

// Checks the easing functions through one table of curves, which the tests walk to compare end
// values, symmetry and names. The order of the table matters: Linear comes first, then each family
// as In, Out, InOut, because the mirror test finds a family's three curves by index. A new family
// must keep that grouping, and the family count in that test must grow with it.
constexpr Ease kAll[] = {
    Ease::Linear,    Ease::InSine,     Ease::OutSine,      Ease::InOutSine,  Ease::InQuad,    Ease::OutQuad,
    Ease::InOutQuad, Ease::InCubic,    Ease::OutCubic,     Ease::InOutCubic, Ease::InQuart,   Ease::OutQuart,
    Ease::InOutQuart, Ease::InQuint,   Ease::OutQuint,     Ease::InOutQuint, Ease::InExpo,    Ease::OutExpo,
    Ease::InOutExpo, Ease::InCirc,     Ease::OutCirc,      Ease::InOutCirc,  Ease::InBack,    Ease::OutBack,
    Ease::InOutBack, Ease::InElastic,  Ease::OutElastic,   Ease::InOutElastic, Ease::InBounce, Ease::OutBounce,
    Ease::InOutBounce,
};

TEST(Ease, KnownValues) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // Values can be worked by hand: OutQuad at 0.25 is 1 - 0.75 * 0.75 = 0.4375, and InExpo at 0.5
    // is 2 to the power -5 = 0.03125.
    const Case cases[] = {
        {engine::kDefaultEase, 0.5f, 0.75f},  // the default is OutQuad
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.25f, 0.4375f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::OutSine, 0.5f, 0.70710678f},
        {Ease::InOutSine, 0.25f, 0.14644661f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::OutCirc, 0.5f, 0.86602540f},
        {Ease::InBack, 0.5f, -0.0876975f},  // dips below the start
        {Ease::OutBack, 0.5f, 1.0876975f},   // overshoots the end
        {Ease::OutBounce, 0.2f, 0.3025f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutElastic, 0.1f, 1.25f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f) << engine::EaseName(c.ease) << " at " << c.t;
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsExactlyAtOne) {
    for (Ease e : kAll) {
        SCOPED_TRACE(std::string(engine::EaseName(e)));
        // Exact comparison is intended at both ends, so a finished tween lands on its target with
        // no rounding residue.
        EXPECT_EQ(EaseValue(e, 0.0f), 0.0f);
        EXPECT_EQ(EaseValue(e, 1.0f), 1.0f);
        EXPECT_EQ(EaseValue(e, -0.5f), 0.0f) << "progress is clamped";
        EXPECT_EQ(EaseValue(e, 1.5f), 1.0f) << "progress is clamped";
        // NaN compares false with everything, so an ordinary range check alone lets it through; it
        // has to come out as 0.
        EXPECT_EQ(EaseValue(e, std::nanf("")), 0.0f);
        // The tolerance leaves room for steep curves: OutCirc at 1e-6 is already about 0.0014.
        EXPECT_NEAR(EaseValue(e, 1e-6f), 0.0f, 0.01f) << "no jump at the start";
        EXPECT_NEAR(EaseValue(e, 1.0f - 1e-6f), 1.0f, 0.01f) << "no jump at the end";
    }
}

TEST(Ease, OutAndInOutCurvesMirrorTheirInCurve) {
    // Each family is laid out In, Out, InOut after Linear.
    for (int family = 0; family < 10; ++family) {
        // Family 0 takes entries 1 to 3 and family 9 takes 28 to 30, the end of the table.
        const Ease in = kAll[1 + family * 3], out = kAll[2 + family * 3], inOut = kAll[3 + family * 3];
        SCOPED_TRACE(std::string(engine::EaseName(in)));
        for (float t = 0.05f; t < 1.0f; t += 0.05f) {
            // Out is In turned by half a turn about the middle: for the quad pair at 0.25, 1 -
            // 0.75 * 0.75 = 0.4375.
            EXPECT_NEAR(EaseValue(out, t), 1.0f - EaseValue(in, 1.0f - t), 1e-4f) << "t " << t;
            // InOut squeezes In into the first half and its mirror into the second: for quad, 0.25
            // gives 0.25 / 2 = 0.125 and 0.75 gives 1 - 0.125 = 0.875.
            const float half = t < 0.5f ? EaseValue(in, 2.0f * t) / 2.0f : 1.0f - EaseValue(in, 2.0f - 2.0f * t) / 2.0f;
            // InOutBack and InOutElastic use their own overshoot and period, as tween libraries do.
            if (in != Ease::InBack && in != Ease::InElastic) {
                EXPECT_NEAR(EaseValue(inOut, t), half, 1e-4f) << "t " << t;
            }
        }
        // The midpoint holds for Back and Elastic too, although their halves are left out of the
        // comparison above.
        EXPECT_NEAR(EaseValue(inOut, 0.5f), 0.5f, 1e-5f);
    }
}

TEST(Ease, NamesReadBack) {
    for (Ease e : kAll) {
        Ease parsed = Ease::Linear;
        ASSERT_TRUE(engine::ParseEase(engine::EaseName(e), parsed)) << engine::EaseName(e);
        EXPECT_EQ(parsed, e);
    }
    // Starts at a value other than Linear or the default ease, so a failed parse that wrote either
    // of those would be noticed.
    Ease untouched = Ease::InBounce;
    EXPECT_FALSE(engine::ParseEase("outquad", untouched)) << "names are case-sensitive";
    EXPECT_FALSE(engine::ParseEase("", untouched));
    EXPECT_EQ(untouched, Ease::InBounce);
}

}  // namespace
