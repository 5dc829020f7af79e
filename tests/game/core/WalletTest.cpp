// The wallet: the display form of numbers, spending and income through
// UpdateMoney, the money-effect throttle, and saves that hold bad money.

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/camera/CameraOffset.h"
#include "game/core/GameManager.h"
#include "game/player/PickManager.h"
#include "tests/game/core/CoreFixture.h"
#include "tests/game/LevelOf.h"

namespace {

using coretest::CoreScene;
using game::SaveManager;

TEST(NumDispose, RoundsInSinglePrecisionAfterChoosingTheUnit) {
    struct Case {
        std::int64_t num;
        int digit;
        const char* text;
    };
    const Case cases[] = {
        {0, 1, "0"},
        {200, 1, "200"},
        {999, 1, "999"},
        {1000, 1, "1K"},
        {1050, 1, "1.1K"},  // 1.05f is just below 1.05; ×10 lands on 10.5 in single precision
        {1500, 1, "1.5K"},
        {1549, 1, "1.5K"},
        {1999, 1, "2K"},
        {9999, 1, "10K"},
        {12345, 1, "12.3K"},
        {999949, 1, "999.9K"},
        {999950, 1, "1000K"},  // the unit is chosen before rounding
        {1000000, 1, "1M"},
        {1234567, 1, "1.2M"},
        {2500000000LL, 1, "2.5B"},
        {1234, 2, "1.23K"},
        {1005, 2, "1.01K"},
        {-1500, 1, "-1500"},
        {-7, 2, "-7"},
        {1234, 0, "1K"},
        {3000000000000LL, 1, "3T"},
        {std::numeric_limits<std::int64_t>::max(), 1, "9.2ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(SaveManager::NumDispose(c.num, c.digit), c.text) << c.num << ", " << c.digit;
}

TEST(NumDispose, UsesAPointWhateverTheLocale) {
    // A comma locale must not reach the display; skip where none is installed.
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
        if (std::setlocale(LC_ALL, name)) {
            comma = name;
            break;
        }
    if (!comma) GTEST_SKIP() << "no comma locale installed";
    const std::string text = SaveManager::NumDispose(1500, 1);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(text, "1.5K") << "under " << comma;
}

class Wallet : public CoreScene {};

TEST_F(Wallet, SpendingIsRefusedWhenTheWalletIsShort) {
    struct Case {
        const char* before;
        std::int64_t num;
        const char* after;
        bool haveMoney;
    };
    const Case cases[] = {
        {"200", -201, "200", true},
        {"200", -200, "0", false},
        {"200", -1, "199", true},
        {"0", -1, "0", false},
        {"200", 0, "200", true},
        {"200", 55, "255", true},
        {"0", 10, "10", true},
    };
    StartLevel(1);
    EXPECT_EQ(MoneyText(), "200") << "shown on first activation";
    for (const Case& c : cases) {
        prefs->SetString("Money", c.before);
        Save().UpdateMoneyText();
        Save().UpdateMoney(c.num);
        EXPECT_EQ(prefs->GetString("Money"), c.after) << c.before << " + " << c.num;
        EXPECT_EQ(MoneyText(), c.after) << c.before << " + " << c.num;
        EXPECT_EQ(Save().MyMoney(), std::stoll(c.after)) << c.before << " + " << c.num;
        EXPECT_EQ(Save().HaveMoney(), c.haveMoney) << c.before << " + " << c.num;
    }
}

TEST_F(Wallet, IncomeBeyondSixtyFourBitsStaysAtTheLargestValue) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    StartLevel(1);
    prefs->SetString("Money", std::to_string(max - 5));
    Save().UpdateMoney(10);
    EXPECT_EQ(prefs->GetString("Money"), std::to_string(max));
    EXPECT_EQ(MoneyText(), "9.2ab");
    Save().UpdateMoney(max);
    EXPECT_EQ(Save().MyMoney(), max);
    // And the largest spend of a full wallet still works.
    Save().UpdateMoney(-max);
    EXPECT_EQ(prefs->GetString("Money"), "0");
    Save().UpdateMoney(std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(prefs->GetString("Money"), "0") << "the most negative spend is refused, not wrapped";
}

TEST_F(Wallet, AStoredTextThatIsNotANumberReadsAsZero) {
    struct Case {
        const char* stored;
        std::int64_t reads;
        bool reported;
    };
    const Case cases[] = {
        {"abc", 0, true},
        {"", 0, true},
        {"12x", 0, true},
        {"99999999999999999999", 0, true},  // past 64 bits
        {" 42 ", 42, false},                 // blanks and a plus sign, as an editor may leave them
        {"+7", 7, false},
        {"-3", -3, false},
    };
    StartLevel(1);
    for (const Case& c : cases) {
        prefs->SetString("Money", c.stored);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Save().MyMoney(), c.reads) << '"' << c.stored << '"';
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("is not a whole 64-bit number") != std::string::npos, c.reported)
            << '"' << c.stored << "\": " << log;
    }
    // A bad text is replaced by the first income, counted from 0.
    prefs->SetString("Money", "abc");
    testing::internal::CaptureStderr();
    Save().UpdateMoney(10);
    Save().UpdateMoney(-20);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(prefs->GetString("Money"), "10");
}

TEST_F(Wallet, TheMoneyEffectPlaysAtMostOncePerCoolDown) {
    StartLevel(1);
    ASSERT_EQ(Replays(), 0);
    struct Step {
        double waitBefore;  // seconds since the previous step
        std::int64_t income;
        int replays;  // of the effect, and plays of the money sound
    };
    // Incomes at 0, 0.1, 0.25 and 0.35 s, then spending and nothing at 1 s and 1.1 s.
    const Step steps[] = {
        {0.0, 10, 1}, {0.1, 10, 1}, {0.15, 10, 1}, {0.1, 10, 2}, {0.65, -10, 2}, {0.1, 0, 2}, {0.0, 10, 3},
    };
    for (const Step& s : steps) {
        RunSeconds(s.waitBefore);
        Save().UpdateMoney(s.income);
        EXPECT_EQ(Replays(), s.replays) << "income " << s.income << " at " << runtime.CurrentScene()->Time();
        EXPECT_EQ(MoneySounds(), static_cast<std::size_t>(s.replays)) << "income " << s.income;
    }
    EXPECT_EQ(prefs->GetString("Money"), "240");
}

}  // namespace

namespace {

class MoneyOnBack : public coretest::CoreScene {
protected:
    game::PickManager& Pick() {
        return *runtime.CurrentScene()->FindWithTag("Player")->GetComponent<game::PickManager>();
    }
};

TEST_F(MoneyOnBack, TheWalletIsLaidOnTheBackAtStart) {
    struct Case {
        const char* wallet;
        int billValue;
        int bills;
    };
    const Case cases[] = {
        {"205", 10, 21}, {"204", 10, 20}, {"200", 10, 20}, {"4", 10, 0}, {"0", 10, 0},
        {"-15", 10, 0},  // an edited negative wallet lays nothing
        {"205", 0, 0},   // a bill worth nothing stands for no money
        {"205", -10, 0},
    };
    for (const Case& c : cases) {
        prefs->DeleteAll();
        prefs->SetString("Money", c.wallet);
        LoadLevel(1, kMoneyOnBackScene);
        gametest::LevelOf(*runtime.CurrentScene()).Game()->一个钱的价值 = c.billValue;
        runtime.Frame(kFrame);
        EXPECT_EQ(Pick().currentCountMoy, c.bills) << c.wallet << " at " << c.billValue;
        EXPECT_EQ(runtime.CurrentScene()->FindByName("Back")->GetTransform().ChildCount(),
                  static_cast<std::size_t>(c.bills))
            << c.wallet << " at " << c.billValue;
    }
}

TEST_F(MoneyOnBack, SpendingTakesBillsOffTheBack) {
    struct Case {
        std::int64_t spend;
        int billsLeaving;  // from a back of 20 bills (wallet 200)
    };
    const Case cases[] = {
        {-25, 3},   // 2 whole bills and the remainder 5
        {-24, 2},   // remainder 4 stays under the fixed threshold
        {-4, 0},
        {-5, 1},
        {-200, 20},
        {-201, 0},  // refused: nothing leaves
        {10, 0},    // income does not touch the back here
    };
    for (const Case& c : cases) {
        prefs->DeleteAll();
        StartLevel(1, kMoneyOnBackScene);
        ASSERT_EQ(Pick().currentCountMoy, 20);
        Save().UpdateMoney(c.spend);
        EXPECT_EQ(Pick().currentCountMoy, 20 - c.billsLeaving) << c.spend;
    }
    // A bill value of 0 set during play: spending works, no bill leaves, nothing divides by zero.
    prefs->DeleteAll();
    StartLevel(1, kMoneyOnBackScene);
    gametest::LevelOf(*runtime.CurrentScene()).Game()->一个钱的价值 = 0;
    Save().UpdateMoney(-25);
    EXPECT_EQ(prefs->GetString("Money"), "175");
    EXPECT_EQ(Pick().currentCountMoy, 20);
}

class CameraEasing : public coretest::CoreScene {};

TEST_F(CameraEasing, TheRigAndTheFollowedObjectSettleOnTheStoredTargets) {
    prefs->SetString("Money", "200");  // not a first run: the stored targets hold
    prefs->SetFloat("camrot", 40.0f);
    prefs->SetFloat("offsetz", -6.0f);
    engine::Scene& scene = LoadLevel(1);
    engine::Transform& follow = scene.FindByName("CamFollow")->GetTransform();
    glm::vec3& offset = scene.FindByName("CameraRig")->GetComponent<engine::CameraOffset>()->offset;
    ASSERT_EQ(offset, glm::vec3(1.5f, 2.0f, -9.0f));
    // Each frame closes the fraction dt × 5 of what remains, on every axis toward (0, 0, offsetz).
    const float fraction = static_cast<float>(kFrame) * 5.0f;
    const glm::quat before = follow.LocalRotation();
    runtime.Frame(kFrame);
    EXPECT_NEAR(offset.x, 1.5f * (1 - fraction), 1e-5f);
    EXPECT_NEAR(offset.y, 2.0f * (1 - fraction), 1e-5f);
    EXPECT_NEAR(offset.z, -9.0f + 3.0f * fraction, 1e-5f);
    const glm::quat target = engine::Transform::FromEuler({0, 40, 0});
    const glm::quat expected = glm::normalize(before * (1 - fraction) + target * fraction);
    EXPECT_NEAR(glm::dot(follow.LocalRotation(), expected), 1.0f, 1e-6f);
    RunSeconds(4.0);
    EXPECT_NEAR(glm::length(offset - glm::vec3(0, 0, -6)), 0.0f, 1e-3f);
    EXPECT_NEAR(follow.LocalEulerAngles().y, 40.0f, 0.01f);
    EXPECT_NEAR(follow.LocalEulerAngles().x, 0.0f, 0.01f);
    // A long frame clamps the fraction instead of overshooting.
    follow.SetLocalRotation(engine::Transform::FromEuler({0, -170, 0}));
    offset = {4, 4, 4};
    runtime.Frame(1.0);
    EXPECT_NEAR(follow.LocalEulerAngles().y, 40.0f, 0.01f);
    EXPECT_EQ(offset, glm::vec3(0, 0, -6));
}

TEST_F(CameraEasing, AFirstRunTakesTheRigsOwnDistance) {
    LoadLevel(1);
    EXPECT_FLOAT_EQ(prefs->GetFloat("offsetz"), -9.0f);
    EXPECT_FLOAT_EQ(Save().taroffsetz, -9.0f);
}

}  // namespace
