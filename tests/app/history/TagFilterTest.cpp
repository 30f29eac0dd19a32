
/*
 * Checks the tag filter's controller without any window: which chips it offers and in what order,
 * what a search suggests, and how drags change the selection. Each case feeds a fresh controller
 * its tags, mode, selection and search text, then compares the chip titles or the resulting
 * selection. Hit tests and drags also need chip frames, which the view would report and which the
 * tests supply themselves, after the tags because the keys come from them.
 */
#include <gtest/gtest.h>

#include "../AppTestSupport.h"
#include "app/history/TagFilterController.h"
#include "shared/utilities/UuidText.h"

namespace quorva::test {
namespace {

// Every call makes a new identifier, so a test that selects a tag has to keep the one it made; a
// second call with the same name gives a different tag.
Tag tag(const char* name, bool archived = false, const char* color = "#3366cc") {
    return Tag(QUuid::createUuid(), QString::fromUtf8(name), QString::fromUtf8(color),
               QDateTime::currentDateTimeUtc(), archived);
}

// The titles in the order of the chips, so a comparison checks both which are shown and how they
// are sorted.
QStringList titles(const TagFilterController& filter) {
    QStringList names;
    for (const QVariant& chip : filter.chips())
        names.append(chip.toMap().value("title").toString());
    return names;
}

TEST(TagFilter, ChipsAreOrderedUnarchivedByNameThenArchived) {
    TagFilterController filter;
    // The archived "aardvark" would come first by name alone; it has to end up behind the
    // unarchived tags.
    filter.setTags({tag("beta"), tag("aardvark", true), tag("Alpha")});
    filter.setShowUnselected(true);
    EXPECT_EQ(titles(filter), (QStringList{"Untagged", "Alpha", "beta", "aardvark"}));

    filter.setSearchText("zzz"); // the search never hides "Untagged"
    EXPECT_EQ(titles(filter), QStringList{"Untagged"});
    // Matches anywhere in the name and in either case: "beta" is found by its last letter.
    filter.setSearchText("A");
    EXPECT_EQ(titles(filter), (QStringList{"Untagged", "Alpha", "beta", "aardvark"}));
}

TEST(TagFilter, WhichChipsAreShown) {
    const Tag work = tag("Work");
    const Tag home = tag("Home");
    const Tag gym = tag("Gym");
    // The selection holds the chosen tags and then whether untagged records are chosen too.
    // "Everything" needs both, and then shows no chips, just as an empty selection does.
    struct Case {
        const char* name;
        bool showUnselected;
        TagSelection selection;
        const char* search;
        QStringList expected;
    };
    const Case cases[] = {
        {"nothing selected", false, {}, "", {}},
        {"everything selected", false, {{work.id(), home.id(), gym.id()}, true}, "", {}},
        {"two selected", false, {{work.id(), home.id()}, false}, "", {"Home", "Work"}},
        {"two selected and untagged",
         false,
         {{work.id(), home.id()}, true},
         "",
         {"Untagged", "Home", "Work"}},
        {"show all", true, {{work.id()}, false}, "", {"Untagged", "Gym", "Home", "Work"}},
        // A search finds the tags to pick among all of them, whichever the mode.
        {"search, nothing selected", false, {}, "o", {"Home", "Work"}},
        {"search, everything selected",
         false,
         {{work.id(), home.id(), gym.id()}, true},
         "g",
         {"Untagged", "Gym"}},
        {"search, one selected", false, {{work.id()}, false}, "m", {"Gym", "Home"}},
        {"search, show all", true, {}, "W", {"Untagged", "Work"}},
        {"search without a match", false, {}, "zzz", {}},
    };
    for (const Case& c : cases) {
        TagFilterController filter;
        filter.setTags({work, home, gym});
        filter.setShowUnselected(c.showUnselected);
        filter.setSelection(c.selection);
        filter.setSearchText(QString::fromUtf8(c.search));
        EXPECT_EQ(titles(filter), c.expected) << c.name;
        // A search keeps the area open even when it finds nothing, as with "zzz"; without a search
        // the area is there only while it has chips.
        EXPECT_EQ(filter.chipAreaVisible(), !c.expected.isEmpty() || *c.search != 0) << c.name;
    }
}

// Return in the search field takes the tag of the very name typed, else the first one shown; it
// stays selected when it was, and without a search or a match nothing is taken.
TEST(TagFilter, ReturnTakesTheSuggestedTag) {
    const Tag reading = tag("Reading");
    const Tag read = tag("read");
    const Tag area = tag("Area");
    struct Case {
        const char* search;
        TagSelection selection;
        std::optional<QUuid> taken;
    };
    // "rea" is in all three names, and Area is first in order. "READ" is also found in "Reading",
    // but equals "read" apart from case, so the exact name wins.
    const Case cases[] = {
        {"rea", {}, area.id()},    {"READ", {}, read.id()},
        {"ing", {}, reading.id()}, {"rea", {{area.id()}, false}, area.id()},
        {"", {}, std::nullopt},    {"zzz", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        TagFilterController filter;
        filter.setTags({reading, read, area});
        filter.setSelection(c.selection);
        filter.setSearchText(QString::fromUtf8(c.search));
        EXPECT_EQ(filter.suggestedKey(), c.taken ? UuidText::format(*c.taken) : QString());
        EXPECT_EQ(filter.takeSuggestion(), c.taken.has_value());
        // Taking a suggestion only ever adds: for a tag already selected the insertion changes
        // nothing, yet takeSuggestion still returns true.
        TagSelection expected = c.selection;
        if (c.taken)
            expected.tagIds.insert(*c.taken);
        EXPECT_EQ(filter.selection(), expected);
    }
}

TEST(TagFilter, IdentifiersOfTagsThatAreGoneLeaveTheSelection) {
    const Tag work = tag("Work");
    const Tag home = tag("Home");
    TagFilterController filter;
    filter.setTags({work, home});
    filter.setSelection({{work.id(), home.id()}, true});
    EXPECT_FALSE(filter.chipAreaVisible()); // everything selected
    // Home is merged away while a stale identifier stays selected: the counts would still match.
    const Tag gym = tag("Gym");
    filter.setTags({work, gym});
    // Setting the tags drops Home's identifier by itself, without a new call to setSelection.
    EXPECT_EQ(filter.selection().tagIds, QSet<QUuid>{work.id()});
    EXPECT_TRUE(filter.chipAreaVisible());
    // Gym arrives unselected, so it gets no chip in this mode.
    EXPECT_EQ(titles(filter), (QStringList{"Untagged", "Work"}));
}

// Chips laid out in one row, 60 wide with 8 between them, so hit areas meet.
void layOut(TagFilterController& filter) {
    double x = 0;
    for (const QString& key : filter.orderedKeys()) {
        filter.setChipFrame(key, QRectF(x, 0, 60, 24));
        x += 68;
    }
}
// The middle of a chip, counted from 0: chip 1 spans 68 to 128, so its centre is 98.
double centerOf(int index) {
    return index * 68 + 30;
}

TEST(TagFilter, DragsSelectOrDeselectAWholeRun) {
    const QList<Tag> tags{tag("A"), tag("B"), tag("C"), tag("D"), tag("E")};
    // Takes positions in `tags`, which are one less than the chip's number because "Untagged"
    // comes first: chip 4 is D, index 3.
    const auto idsOf = [&](std::initializer_list<int> indexes) {
        QSet<QUuid> ids;
        for (int i : indexes)
            ids.insert(tags.at(i).id());
        return ids;
    };
    // A drag starts at `from` and passes the points of `path`; all of them lie at the same height,
    // in the middle of the row.
    struct Case {
        const char* name;
        TagSelection before;
        double from;
        std::vector<double> path;
        TagSelection after;
    };
    // Chip 0 is "Untagged", chips 1 to 5 are A to E.
    const Case cases[] = {
        {"forward over four", {}, centerOf(1), {centerOf(2), centerOf(4)}, {idsOf({0, 1, 2, 3}), false}},
        {"from a selected chip", {idsOf({0, 2}), false}, centerOf(1), {centerOf(4)}, {{}, false}},
        {"backward", {}, centerOf(5), {centerOf(3)}, {idsOf({2, 3, 4}), false}},
        {"from Untagged", {}, centerOf(0), {centerOf(2)}, {idsOf({0, 1}), true}},
        {"from empty space", {}, 2000, {centerOf(1), centerOf(3)}, {}},
        {"ends at the last chip passed", {}, centerOf(1), {centerOf(2), 2000}, {idsOf({0, 1}), false}},
        {"on one chip", {idsOf({1}), false}, centerOf(2), {centerOf(2) + 6}, {{}, false}},
    };
    // The first chip decides the direction for the whole run: starting on an unselected one
    // selects, starting on a selected one deselects. Chips between two points count although no
    // point touched them: going from B straight to D takes C as well. A start outside every chip
    // changes nothing, even if the pointer crosses chips later.
    for (const Case& c : cases) {
        TagFilterController filter;
        filter.setTags(tags);
        filter.setShowUnselected(true);
        filter.setSelection(c.before);
        layOut(filter);
        for (double x : c.path)
            filter.dragMoved(c.from, 12, x, 12);
        filter.dragEnded();
        EXPECT_EQ(filter.selection(), c.after) << c.name;
        // The drag must be over even when it began on empty space and took no chip.
        EXPECT_FALSE(filter.isDragging());
    }
}

TEST(TagFilter, HitAreasMeetAndOnlyShownChipsAreHit) {
    const Tag work = tag("Work");
    const Tag home = tag("Home");
    TagFilterController filter;
    filter.setTags({work, home});
    filter.setShowUnselected(true);
    layOut(filter);                                                // Untagged, Home, Work
    // Each chip's area reaches 4 beyond its frame, half of the gap. Untagged ends at 60 and Home
    // begins at 68, so they meet at 64, which belongs to Home.
    EXPECT_EQ(filter.chipAt(64, 12), UuidText::format(home.id())); // shared edge: the right-hand chip
    EXPECT_EQ(filter.chipAt(63.9, 12), TagFilterController::untaggedKey);
    EXPECT_EQ(filter.chipAt(30, 28), QString()); // below the padded area

    // Only Work stays shown; Home's old frame must not win.
    filter.setSelection({{work.id()}, false});
    filter.setShowUnselected(false);
    // Work moves to where Untagged was, while the frames of the two hidden chips are not cleared.
    // The point at 70 lies in Home's old frame and must hit nothing; the one at 30 lies in both
    // Untagged's old frame and Work's new one, and must find Work.
    filter.setChipFrame(UuidText::format(work.id()), QRectF(0, 0, 60, 24));
    EXPECT_EQ(filter.chipAt(70, 12), QString());
    EXPECT_EQ(filter.chipAt(30, 12), UuidText::format(work.id()));
}

} // namespace
} // namespace quorva::test
