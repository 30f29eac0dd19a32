/*
 * Drives models and a sheet controller against a real editor state and checks that they follow its
 * changes without being rebuilt. Tags and records are changed through the state, and the rows,
 * roles or colours are then read back. Row signals are watched as well, because a view depends on
 * them and not just on the final content.
 */
#include "EditorTestSupport.h"

#include "app/editor/AddTagSheetController.h"
#include "app/editor/TagSelectorModel.h"
#include "app/main/MainModels.h"
#include "shared/models/TagColorGenerator.h"
#include "shared/utilities/UuidText.h"
#include "support/RowSignalChecks.h"

using namespace quorva;
using namespace quorva::test;

namespace {

class TagChoices : public EditorOnFolder {};

QStringList names(const TagSelectorModel& model) {
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result.append(model.data(model.index(row), TagSelectorModel::NameRole).toString());
    return result;
}

TEST_F(TagChoices, ChipsFollowTheTextAndTheTagList) {
    createTag("Work");
    const Tag homework = createTag("Homework");
    const Tag archived = createTag("Workshop");
    run(state->archiveTag(archived));
    TagSelectorModel model(state.get());
    checkRowSignals(model);
    // With this off, the expected order is that of creation: "Work" comes before "Homework", which
    // sorting by name would reverse.
    model.setByLastUse(false);

    EXPECT_EQ(names(model), (QStringList{"Work", "Homework"})) << "archived tags are not offered";
    // Matching is by substring and ignores case: "wo" begins "Work" and also sits inside
    // "Homework".
    model.setText("wo");
    EXPECT_EQ(names(model), (QStringList{"Work", "Homework"}));
    model.setText("WORK");
    EXPECT_TRUE(model.data(model.index(0), TagSelectorModel::SelectedRole).toBool())
        << "selection ignores case";
    EXPECT_FALSE(model.data(model.index(1), TagSelectorModel::SelectedRole).toBool());
    // The text is still "WORK", which "Homework club" also contains, so the new name has to pass
    // the filter too.
    run(state->renameTag(homework, "Homework club"));
    EXPECT_EQ(names(model), (QStringList{"Work", "Homework club"})) << "a renamed tag keeps its chip";
    model.setText("home");
    EXPECT_EQ(names(model), QStringList{"Homework club"});
    model.setText("zzz");
    EXPECT_EQ(model.rowCount(), 0);
    // The text is not set again here; the row must appear from the change in the tag list alone.
    createTag("Zzz sleep");
    EXPECT_EQ(names(model), QStringList{"Zzz sleep"}) << "a new tag shows while its name matches";
}

TEST(TagChipColors, TextIsBlackOnLightAndWhiteOnDarkColours) {
    EXPECT_EQ(TagSelectorModel::contrastingTextColor("#FFFFFF"), QString("#000000"));
    EXPECT_EQ(TagSelectorModel::contrastingTextColor("#FFF"), QString("#000000"));
    EXPECT_EQ(TagSelectorModel::contrastingTextColor("#000000"), QString("#FFFFFF"));
    // Eight digits and letters that are not hexadecimal both give white text, the same answer as
    // for black.
    EXPECT_EQ(TagSelectorModel::contrastingTextColor("#FFFFFFFF"), QString("#FFFFFF"));
    EXPECT_EQ(TagSelectorModel::contrastingTextColor("GGGGGG"), QString("#FFFFFF"));
}

TEST_F(TagChoices, NewTagPreviewUsesTheNameAsTypedOrTagWhenEmpty) {
    createTag("Work");
    AddTagSheetController sheet(state.get());
    EXPECT_EQ(sheet.previewColor(), TagColorGenerator::color("tag", state->tags()));
    EXPECT_FALSE(sheet.canAdd());
    // The leading space is kept when the colour is chosen, so the preview is compared with the
    // untrimmed name.
    sheet.setName(" Garden");
    EXPECT_EQ(sheet.previewColor(), TagColorGenerator::color(" Garden", state->tags()));
    EXPECT_TRUE(sheet.canAdd());
    // The flag takes effect on the next load, hence the reload before the check.
    storage().tagsUnreadable = true;
    run(state->loadData());
    EXPECT_FALSE(sheet.canAdd()) << "no adding while the tags cannot be read";
}

TEST_F(TagChoices, RunningTimerRowsKeepTheirPlaceWhileTheirRecordChanges) {
    RunningTimersModel model(state.get());
    checkRowSignals(model);
    const TimeRecord first = startTimer(std::nullopt, "first");
    const TimeRecord second = startTimer(std::nullopt, "second");
    ASSERT_EQ(model.rowCount(), 2);
    // The spies are created after both timers have started, so they count only what the edit and
    // the stop cause.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    TimeRecord edited = first;
    edited.setComment(QString("edited"));
    run(state->updateRecordThrowing(edited));
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(model.data(model.index(0), model.roleNames().key("record")).toMap().value("comment").toString(),
              QString("edited"));
    // Stopping the first timer removes exactly one row, and the second timer moves up to row 0.
    run(state->stopTimer(first));
    EXPECT_EQ(removed.count(), 1);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0), model.roleNames().key("recordId")).toString(),
              UuidText::format(second.id()));
}

} // namespace
