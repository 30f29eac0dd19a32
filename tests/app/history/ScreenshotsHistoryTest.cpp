/*
 * Brings the history section into several states and saves a picture of each. Every test first
 * writes the same two months of records, then opens the window and steers it by keys, clicks,
 * typing or a drag, or by setting the range and the scroll position directly. Checks along the way
 * fail the test when a step did not take effect.
 */
#include "HistoryViewSupport.h"

namespace quorva::test {
namespace {

class ScreenshotsHistory : public HistoryViewOnFolder {
protected:
    void save(const QString& name) {
        // Gives running animations time to finish, so that the picture does not catch one halfway.
        harness.processEvents(350);
        harness.capture(name);
    }

    // February and the start of March: a few records on most working days, on four tags.
    void fillTwoMonths() {
        TimeTrackingService service = sideService();
        const Tag client = service.createTag(QStringLiteral("Client Alpha"));
        const Tag design = service.createTag(QStringLiteral("Design"));
        const Tag admin = service.createTag(QStringLiteral("Admin"));
        const Tag research = service.createTag(QStringLiteral("Research"));
        // Tags and comments are both five long and share the index n, so they stay paired: the
        // record at n = 3, and every fifth one after it, has neither a tag nor a comment.
        const QList<std::optional<QUuid>> tags = {client.id(), design.id(), admin.id(), std::nullopt,
                                                  research.id()};
        const QStringList comments = {
            QStringLiteral("Onboarding flow review"), QStringLiteral("Wireframes, second pass"),
            QStringLiteral("Inbox and invoices"), QString(), QStringLiteral("Interview notes")};
        // Runs on across the days instead of starting again each morning, so the first record of a
        // day is not tied to one tag.
        int n = 0;
        for (QDate day(2025, 2, 3); day <= QDate(2025, 3, 6); day = day.addDays(1)) {
            if (day.dayOfWeek() > 5)
                continue;
            // One to three records a day: the 3rd gets one, the 4th two and the 5th three.
            const int count = 1 + (day.day() % 3);
            for (int i = 0; i < count; ++i, ++n) {
                const QDateTime start(day, QTime(8 + i * 2, (n * 15) % 60), QTimeZone::utc());
                const std::optional<QString> comment = comments[n % comments.size()].isEmpty()
                                                           ? std::nullopt
                                                           : std::optional(comments[n % comments.size()]);
                // Lasts 25 to 119 minutes: n = 1 gives 42, and n = 6 wraps around to 32.
                addRecord(start, 25 + (n * 17) % 95, tags[n % tags.size()], comment);
            }
        }
        // The records went in through the side service, so the state has to load them before a
        // window shows them.
        run(state->loadData());
    }
};

// The keys on the range caption, ringed as Tab leaves it there.
TEST_F(ScreenshotsHistory, TheRangeCaptionFromTheKeyboard) {
    fillTwoMonths();
    ASSERT_TRUE(showHistory({780, 360}));
    // Tab is pressed until the caption has the focus, 20 times at most; the assertion after the
    // loop tells arriving from giving up.
    for (int presses = 0; presses < 20; ++presses) {
        harness.pressKey(Qt::Key_Tab);
        if (harness.window()->activeFocusItem()->objectName() == QStringLiteral("historyRangeCaption"))
            break;
    }
    ASSERT_EQ(harness.window()->activeFocusItem()->objectName(), QStringLiteral("historyRangeCaption"));
    save(QStringLiteral("history-range-caption-keyboard.png"));
}

TEST_F(ScreenshotsHistory, TwoMonthsWithTheStickyMonthLabel) {
    fillTwoMonths();
    ASSERT_TRUE(showHistory({780, 720}));
    history()->setRange(utc(2025, 2, 1), utc(2025, 3, 31, 23, 59, 59));
    settle();
    laidOut();
    // Scrolled into February, whose label has followed the scrolling.
    auto* list = harness.item("historyList");
    QQuickItem* february = nullptr;
    std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
        if (item->objectName() == QStringLiteral("historyMonthLabelText") &&
            QQmlProperty::read(item, "text").toString().startsWith(QStringLiteral("Feb")))
            february = item;
        for (QQuickItem* child : item->childItems())
            find(child);
    };
    find(harness.window()->contentItem());
    ASSERT_TRUE(february);
    QQuickItem* row = february->parentItem()->parentItem();
    // The row's top within the list's content: its place in the window plus what is already
    // scrolled away. At 800 in the window with contentY at 100 it is 900, and the list then goes
    // to 1160.
    const double rowTop = row->mapToScene({}).y() + QQmlProperty::read(list, "contentY").toDouble();
    QQmlProperty::write(list, "contentY", rowTop + 260);
    harness.processEvents(50);
    EXPECT_GT(QQmlProperty::read(row, "offset").toDouble(), 0);
    save(QStringLiteral("history-two-months.png"));
}

// A name typed into the tag filter: the chip Return would take is tinted in its colour.
TEST_F(ScreenshotsHistory, TheTagFilterSuggestsATag) {
    fillTwoMonths();
    ASSERT_TRUE(showHistory({780, 360}));
    harness.click("tagFilterSearch");
    // Both "Design" and "Research" contain these letters; Design comes first by name, so it is the
    // one suggested.
    harness.typeText(QStringLiteral("es"));
    ASSERT_TRUE(harness.waitFor([&] {
        QQuickItem* chip = harness.item("tagChip-Design");
        return chip && chip->property("suggested").toBool();
    }));
    save(QStringLiteral("history-tag-filter-suggestion.png"));
}

TEST_F(ScreenshotsHistory, RenameTagAlert) {
    fillTwoMonths();
    ASSERT_TRUE(showHistory({780, 560}));
    // With no tag selected there are no chips to right-click until the unselected ones are shown.
    harness.click("tagFilterModeLink");
    harness.processEvents(50);
    harness.click(harness.require("tagChip-Design"), Qt::RightButton);
    harness.click("tagMenuRename");
    QObject* alert = harness.find("renameTagAlert");
    ASSERT_TRUE(alert && harness.waitFor([&] { return alert->property("opened").toBool(); }));
    save(QStringLiteral("history-rename-tag.png"));
}

TEST_F(ScreenshotsHistory, CalendarPickerWithABandOverTwoRows) {
    fillTwoMonths();
    ASSERT_TRUE(showHistory({780, 720}));
    ASSERT_TRUE(toggleCalendar());
    harness.click("calendarPreviousMonth");
    QQuickItem* grid = harness.require("calendarGrid");
    // The two days are eight apart, so they cannot share a week's row. Both points are given in
    // the grid's coordinates, as the drag is made on the grid.
    harness.drag(grid, centreIn(calendarDay(12), grid), centreIn(calendarDay(20), grid));
    settle();
    harness.click("tagFilterModeLink");
    harness.click("tagChip-Design");
    harness.click("tagChip-Client Alpha");
    settle();
    save(QStringLiteral("history-calendar-picker.png"));
}

} // namespace
} // namespace quorva::test
