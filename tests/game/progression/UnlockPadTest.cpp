// Paying into unlock pads: installments while the avatar stands still on a pad,
// the label, payment over several visits and restarts.

#include "tests/game/progression/ProgressionFixture.h"

namespace progressiontest {
namespace {

// One visit to the pad. `price` and `installmentCount` replace the pad's own values, `payments`
// lists the expected installments in order, and `label` is compared only when the pad is still
// there.
struct PaymentCase {
    const char* name;
    std::int64_t price;
    int installmentCount;
    std::int64_t wallet;
    std::int64_t paidBefore;  ///< stored from an earlier visit
    std::vector<std::int64_t> payments;
    bool unlocked;
    const char* label;  ///< remaining price while the pad is still there
};

void PrintTo(const PaymentCase& c, std::ostream* os) { *os << c.name; }

// The parentheses matter: with braces, Times(10, 10) would be a vector of the two numbers 10 and
// 10 instead of ten installments of 10.
std::vector<std::int64_t> Times(int n, std::int64_t amount) { return std::vector<std::int64_t>(n, amount); }
// `a` is taken by value, so the caller's list stays as it was while `b` is appended to the copy.
std::vector<std::int64_t> Then(std::vector<std::int64_t> a, const std::vector<std::int64_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class PadPayment : public ProgressionScene, public ::testing::WithParamInterface<PaymentCase> {};

TEST_P(PadPayment, InstallmentsWhileStandingStill) {
    const PaymentCase& c = GetParam();
    SetWallet(c.wallet);
    // With nothing paid before, the key is left out altogether, so those cases start from a store
    // that has never seen the pad.
    if (c.paidBefore) prefs->SetString("currBuildValue_cut1", std::to_string(c.paidBefore));
    Load();
    game::UnlockManager& pad = *Pad("Cut0");
    // Replaced after loading and before the frame below, so the pad runs a frame with the case's
    // price before the avatar steps on it.
    pad.needVale = c.price;
    pad.解锁次数 = c.installmentCount;
    runtime.Frame(kFrame);

    WalkOnto("Cut0");
    // Buzzes from before the payment are counted here and skipped below, so that the comparison
    // covers just those that came with the installments.
    const std::size_t buzzes = Vibrations().size();
    const std::vector<std::int64_t> paid = Payments(3.0);
    EXPECT_EQ(paid, c.payments);
    const std::vector<std::int64_t> all = Vibrations();
    EXPECT_EQ(std::vector<std::int64_t>(all.begin() + static_cast<std::ptrdiff_t>(buzzes), all.end()),
              std::vector<std::int64_t>(paid.size(), 20))
        << "a 20 ms buzz per installment";
    std::int64_t total = 0;
    for (std::int64_t p : paid) total += p;
    EXPECT_EQ(Wallet(), c.wallet - total) << "every installment leaves the wallet";
    EXPECT_EQ(prefs->GetString("currBuildValue_cut1"), std::to_string(c.paidBefore + total));
    EXPECT_EQ(Pad("Cut0") == nullptr, c.unlocked);
    if (!c.unlocked) {
        game::UnlockUI& label = *Pad("Cut0")->unlockUI;
        EXPECT_EQ(label.textMesh->text, c.label);
        // The fill is the paid share including earlier visits: 35 of 100 gives 0.35.
        EXPECT_FLOAT_EQ(label.fill->FillAmount(), static_cast<float>(c.paidBefore + total) / static_cast<float>(c.price));
    }
}

// An installment is the price divided by the count, rounded down but at least 1, and cut to what
// is still owed or left in the wallet. So 25 in 10 gives twelve times 2 and then 1, while 5 in 10
// gives five times 1. A count of 0 takes the whole price at once. In the large cases nine tenths
// of 16777219 are already paid, which leaves exactly one more.
INSTANTIATE_TEST_SUITE_P(
    Prices, PadPayment,
    ::testing::Values(
        PaymentCase{"WalletCovers", 100, 10, 1000, 0, Times(10, 10), true, ""},
        PaymentCase{"WalletShort", 100, 10, 35, 0, {10, 10, 10, 5}, false, "$65"},
        PaymentCase{"PriceNotAMultiple", 25, 10, 1000, 0, Then(Times(12, 2), {1}), true, ""},
        PaymentCase{"PriceBelowInstallmentCount", 5, 10, 1000, 0, Times(5, 1), true, ""},
        PaymentCase{"NoInstallmentCount", 100, 0, 1000, 0, {100}, true, ""},
        // Above 2^24 a single-precision tenth (16777220) would be more than the wallet holds.
        PaymentCase{"LargePriceLastInstallment", 167772190, 10, 16777219, 150994971, {16777219}, true, ""},
        PaymentCase{"LargePriceWalletShort", 167772190, 10, 16777218, 150994971, {16777218}, false, "$1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PadPayment, TenthsOfThePriceEveryTwentiethOfASecond) {
    SetWallet(1000);
    StartLevel();
    EXPECT_EQ(Pad("Cut0")->unlockUI->textMesh->text, "$100");
    WalkOnto("Cut0");
    const double took = RunUntil([&] { return Pad("Cut0") == nullptr; });
    // Ten installments at 0.05 s each make 0.5 s; the tolerance leaves room for whole frames and
    // the first interval.
    EXPECT_NEAR(took, 0.5, 0.03);
}

TEST_F(PadPayment, MovingOnThePadPausesPayment) {
    SetWallet(1000);
    StartLevel();
    WalkOnto("Cut0");
    // Long enough for a couple of installments and far short of the full half second, so the pad
    // is part paid when the movement begins.
    Payments(0.12);
    const std::int64_t before = Wallet();
    Fidget(1.0);
    EXPECT_EQ(Wallet(), before) << "no installment while the stick is held";
    EXPECT_FALSE(Payments(0.1).empty()) << "payment resumes once the avatar stands still";
}

TEST_F(PadPayment, LeavingKeepsWhatWasPaidForALaterVisitAfterARestart) {
    SetWallet(35);
    StartLevel();
    WalkOnto("Cut0");
    EXPECT_EQ(Payments(1.0), (std::vector<std::int64_t>{10, 10, 10, 5}));
    StepAway();

    Restart();
    SetWallet(1000);
    ASSERT_NE(Pad("Cut0"), nullptr);
    EXPECT_EQ(Pad("Cut0")->unlockUI->textMesh->text, "$65");
    WalkOnto("Cut0");
    // The installment stays a tenth of the full price of 100, not of the 65 still owed, so six
    // tens are followed by a 5.
    EXPECT_EQ(Payments(1.0), Then(Times(6, 10), {5}));
    EXPECT_EQ(Pad("Cut0"), nullptr);
    EXPECT_EQ(Wallet(), 1000 - 65);
}

}  // namespace
}  // namespace progressiontest
