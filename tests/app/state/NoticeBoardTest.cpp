// The toasts a user sees for errors: which stay, which go by themselves, and which come back.

#include "app/state/NoticeBoard.h"

#include <gtest/gtest.h>

#include "../AppTestSupport.h"
#include "shared/tracking/ManualClock.h"
#include "support/Dates.h"

using namespace quorva;
using namespace quorva::test;
using namespace std::chrono_literals;

namespace {

// Time moves only by hand here: the clock starts at 9:00:00, and tests pass the moment to expire()
// themselves, so a notice goes only when a test asks for it.
class Notices : public testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(utc(2025, 3, 7, 9));
    NoticeBoard board{clock};
    int noticesChanged = 0;

    void SetUp() override {
        QObject::connect(&board, &NoticeBoard::noticesChanged, [this] { ++noticesChanged; });
    }

    // Marking the sticky ones lets a single list comparison check text, order and kind together.
    QStringList shown() const {
        QStringList texts;
        for (const ErrorNotice& notice : board.notices())
            texts.append(notice.message + (notice.isSticky() ? " (sticky)" : ""));
        return texts;
    }
};

} // namespace

TEST_F(Notices, ACommandsFailureShowsTheNewestThreeEachForTenSeconds) {
    // The fourth text pushes out "one", leaving two, three, four; the repeated "three" then moves
    // to the end instead of standing twice, which gives two, four, three.
    for (const char* text : {"one", "two", "three", "four", "three"})
        board.report(text);
    EXPECT_EQ(shown(), (QStringList{"two", "four", "three"}));
    EXPECT_EQ(board.errorMessage(), std::optional<QString>("three"));
    EXPECT_EQ(board.nextExpiry(), std::optional<QDateTime>(clock->now().addMSecs(NoticeBoard::lifetimeMs)));

    clock->advance(5s);
    // Reported at 9:00:05, "five" pushes out "two" and lasts until 9:00:15. The next expiry stays
    // at 9:00:10, the earliest end among those shown.
    board.report("five");
    EXPECT_EQ(board.nextExpiry(), std::optional<QDateTime>(utc(2025, 3, 7, 9, 0, 10)));
    noticesChanged = 0;
    board.expire(utc(2025, 3, 7, 9, 0, 9, 999));
    EXPECT_EQ(noticesChanged, 0);
    // The end itself counts as over: "four" and "three" both go at exactly ten seconds, with one
    // signal for the two.
    board.expire(utc(2025, 3, 7, 9, 0, 10));
    EXPECT_EQ(shown(), QStringList{"five"});
    EXPECT_EQ(noticesChanged, 1);
    board.expire(utc(2025, 3, 7, 9, 0, 15));
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(board.nextExpiry(), std::nullopt);
    EXPECT_EQ(board.errorMessage(), std::optional<QString>("five")) << "the text outlives its notice";
}

// However often the loads fail, one notice says so, and it stays until the user dismisses it or a
// load succeeds; dismissed, it does not come back for the same failure.
TEST_F(Notices, ALoadsFailureIsOneStickyNoticeUntilDismissedOrLoaded) {
    board.report("Disk full");
    board.reportLoadFailure("The month cannot be read");
    noticesChanged = 0;
    board.reportLoadFailure("The month cannot be read");
    EXPECT_EQ(noticesChanged, 0);
    EXPECT_EQ(shown(), (QStringList{"Disk full", "The month cannot be read (sticky)"}));
    // A sticky notice has no end, so the next expiry is that of "Disk full" alone.
    EXPECT_EQ(board.nextExpiry(), std::optional<QDateTime>(clock->now().addMSecs(NoticeBoard::lifetimeMs)));

    // Another failure text takes the place of the sticky notice rather than adding a second one.
    board.reportLoadFailure("The tags cannot be read");
    EXPECT_EQ(shown(), (QStringList{"Disk full", "The tags cannot be read (sticky)"}));
    board.expire(clock->now().addDays(1));
    EXPECT_EQ(shown(), QStringList{"The tags cannot be read (sticky)"});

    board.dismiss(board.notices().first());
    EXPECT_TRUE(shown().isEmpty());
    // Only the notice is held back for a dismissed text; the error message is still set.
    board.reportLoadFailure("The tags cannot be read");
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(board.errorMessage(), std::optional<QString>("The tags cannot be read"));
    board.reportLoadFailure("The month cannot be read");
    EXPECT_EQ(shown(), QStringList{"The month cannot be read (sticky)"});

    // Equal texts merge only within one kind: a command's failure stands beside the sticky notice,
    // and clearing the load failure leaves it there.
    board.report("The month cannot be read");
    EXPECT_EQ(shown(), (QStringList{"The month cannot be read (sticky)", "The month cannot be read"}));
    board.clearLoadFailure();
    EXPECT_EQ(shown(), QStringList{"The month cannot be read"});
    EXPECT_EQ(board.errorMessage(), std::nullopt);
}

// One way a load failure ends, as a pointer to the board's method, with the error text expected
// afterwards.
struct Ending {
    const char* name;
    void (NoticeBoard::*end)();
    std::optional<QString> errorMessageAfter;

    // GoogleTest finds this by argument-dependent lookup and prints the name instead of the
    // struct's raw bytes.
    friend void PrintTo(const Ending& ending, std::ostream* os) { *os << ending.name; }
};

class LoadFailureEnds : public Notices, public testing::WithParamInterface<Ending> {};

// A success clears the error text; a switch to another folder keeps it. Either way the failure
// dismissed before is shown again when it comes back.
TEST_P(LoadFailureEnds, AndADismissedTextShowsAgain) {
    // Leaves one text dismissed and another on show, so that the ending has to deal with both.
    board.reportLoadFailure("Gone");
    board.dismiss(board.notices().first());
    board.reportLoadFailure("Missing");
    (board.*GetParam().end)();
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(board.errorMessage(), GetParam().errorMessageAfter);
    board.reportLoadFailure("Gone");
    EXPECT_EQ(shown(), QStringList{"Gone (sticky)"});
}

INSTANTIATE_TEST_SUITE_P(Notices, LoadFailureEnds,
                         testing::Values(Ending{"loaded", &NoticeBoard::clearLoadFailure, std::nullopt},
                                         Ending{"otherFolder", &NoticeBoard::forgetLoadFailure,
                                                QString("Missing")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Notices, DismissingANoticeAlreadyGoneChangesNothing) {
    board.report("Disk full");
    // A copy, since the board's own entry is gone by the second dismissal.
    const ErrorNotice notice = board.notices().first();
    board.dismiss(notice);
    noticesChanged = 0;
    board.dismiss(notice);
    EXPECT_EQ(noticesChanged, 0);
    board.reportLoadFailure("Disk full");
    EXPECT_EQ(shown(), QStringList{"Disk full (sticky)"})
        << "a transient notice dismissed does not hide a failure";
}
