/*
 * Checks the edit list that turns one sequence of keys into another, then the list model that is
 * handed whole sets of rows through setRows. The diff tests replay the edits on a plain list and
 * count them by kind. The model tests look at the emitted signals and the resulting rows, with a
 * QAbstractItemModelTester attached before the first rows go in, so that a broken model contract
 * aborts the run.
 */
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "../AppTestSupport.h"
#include "app/main/MainKeyedDiff.h"
#include "app/main/MainKeyedListModel.h"

namespace quorva::test {
namespace {

// Makes one key of each character, so "ABC" stands for three rows and "" for an empty list.
QList<QChar> keys(const char* text) {
    QList<QChar> list;
    for (const char* c = text; *c; ++c)
        list.append(QChar::fromLatin1(*c));
    return list;
}

// Replays the edits in order on its own copy of the list. Each position refers to the list as the
// preceding edits left it, so the edits cannot be reordered or applied from the original indexes.
// Only source is different: it indexes the target list, where the inserted key is taken from.
QList<QChar> applied(QList<QChar> list, const QList<QChar>& target, const QList<MainKeyedEdit>& edits) {
    for (const MainKeyedEdit& edit : edits) {
        switch (edit.kind) {
        case MainKeyedEdit::Kind::remove: list.removeAt(edit.from); break;
        case MainKeyedEdit::Kind::move: list.move(edit.from, edit.to); break;
        case MainKeyedEdit::Kind::insert: list.insert(edit.to, target[edit.source]); break;
        }
    }
    return list;
}

TEST(MainKeyedDiff, EditsTurnOneListIntoTheOther) {
    // "ABCD" to "DXB" drops A and C, leaving "BD", moves D to the front for "DB", then inserts X
    // at 1. The move counts fit placing keys from the front: "ABC" to "BCA" moves B to 0 and then
    // C to 1, so two moves are expected.
    const struct {
        const char* before;
        const char* after;
        int removes;
        int moves;
        int inserts;
    } cases[] = {
        {"", "", 0, 0, 0},        {"ABC", "ABC", 0, 0, 0}, {"ABC", "AC", 1, 0, 0},  {"AC", "ABC", 0, 0, 1},
        {"ABC", "CBA", 0, 2, 0},  {"ABC", "BCA", 0, 2, 0}, {"ABC", "CAB", 0, 1, 0}, {"ABC", "", 3, 0, 0},
        {"", "XYZ", 0, 0, 3},     {"ABCD", "DXB", 2, 1, 1},
    };
    for (const auto& c : cases) {
        const QList<QChar> before = keys(c.before);
        const QList<QChar> after = keys(c.after);
        const QList<MainKeyedEdit> edits = mainKeyedEdits(before, after);
        EXPECT_EQ(applied(before, after, edits), after) << c.before << " -> " << c.after;
        int removes = 0, moves = 0, inserts = 0;
        for (const MainKeyedEdit& edit : edits) {
            removes += edit.kind == MainKeyedEdit::Kind::remove;
            moves += edit.kind == MainKeyedEdit::Kind::move;
            inserts += edit.kind == MainKeyedEdit::Kind::insert;
        }
        // The counts matter as well as the result, because removing every key and inserting all of
        // them again would also produce the right list.
        EXPECT_EQ(removes, c.removes) << c.before << " -> " << c.after;
        EXPECT_EQ(moves, c.moves) << c.before << " -> " << c.after;
        EXPECT_EQ(inserts, c.inserts) << c.before << " -> " << c.after;
    }
}

TEST(MainKeyedDiff, UniqueKeysKeepTheFirst) {
    EXPECT_EQ(mainUniqueKeys(keys("ABAC")), keys("ABC"));
}

QVariantMap row(const QString& key, const QString& text) { return {{"key", key}, {"text", text}}; }

TEST(MainKeyedListModel, RowsThatStayAreNeitherRemovedNorReinserted) {
    MainKeyedListModel model("key", {"key", "text"});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows({row("A", "a"), row("B", "b"), row("C", "c")});

    // The spies are created after the first setRows, so they count only the signals of the second
    // one.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setRows({row("A", "a"), row("C", "c2")});
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    // This has to be an ASSERT, since first() on an empty spy would be invalid.
    ASSERT_EQ(changed.count(), 1);
    // Row C was at 2 and is at 1 once B is gone, so the change must be reported with the new
    // position.
    EXPECT_EQ(changed.first().first().toModelIndex().row(), 1);
    EXPECT_EQ(model.get(1).value("text").toString(), QStringLiteral("c2"));
}

TEST(MainKeyedListModel, ADuplicateKeyShowsOnce) {
    MainKeyedListModel model("key", {"key", "text"});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows({row("A", "first"), row("B", "b"), row("A", "stale")});
    ASSERT_EQ(model.count(), 2);
    EXPECT_EQ(model.get(0).value("text").toString(), QStringLiteral("first"));
    // The second update repeats a key while also reversing the order of the rows already shown: A,
    // B has to become B, A with the second B dropped.
    model.setRows({row("B", "b"), row("B", "again"), row("A", "a")});
    EXPECT_EQ(model.count(), 2);
    EXPECT_EQ(model.get(0).value("key").toString(), QStringLiteral("B"));
    EXPECT_EQ(model.get(1).value("text").toString(), QStringLiteral("a"));
}

} // namespace
} // namespace quorva::test
