/*
 * Checks that the index gives matching answers in both directions, months of a record and records
 * of a month, while months are indexed again, emptied, removed and cleared.
 */
#include <gtest/gtest.h>

#include "shared/storage/RecordMonthIndex.h"

namespace quorva {
namespace {

TEST(RecordMonthIndexTest, StaysTheInverseOfItsMonths) {
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    RecordMonthIndex index;
    index.indexMonth("2025-02", {a});
    index.indexMonth("2025-03", {a, b});
    EXPECT_EQ(index.monthsOf(a), (QSet<QString>{"2025-02", "2025-03"}));

    // The record left March: March goes from its entry; an entry without months goes altogether.
    index.indexMonth("2025-03", {b});
    EXPECT_EQ(index.monthsOf(a), QSet<QString>{"2025-02"});
    // Indexing a month with no records still marks it as indexed, unlike removeMonth below, which
    // makes it unknown again.
    index.indexMonth("2025-02", {});
    EXPECT_TRUE(index.monthsOf(a).isEmpty());
    EXPECT_TRUE(index.isIndexed("2025-02"));
    EXPECT_EQ(index.recordsOf("2025-03"), QSet<QUuid>{b});

    index.removeMonth("2025-03");
    EXPECT_TRUE(index.monthsOf(b).isEmpty());
    EXPECT_FALSE(index.isIndexed("2025-03"));
    index.clear();
    EXPECT_TRUE(index.isEmpty());
}

} // namespace
} // namespace quorva
