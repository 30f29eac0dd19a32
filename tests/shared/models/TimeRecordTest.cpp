/*
 * Checks a time record's range rule, duration, directory and file names, equality and JSON form.
 * Most tests build their records with record(), whose fixed id lets expected names and JSON be
 * written out in full, and the decoding tests feed literal JSON through parse(). Moments are given
 * in UTC or in a named zone, so most results do not depend on the machine's own settings.
 * Table-driven tests put each row under SCOPED_TRACE, so a failure names the row it came from.
 */
#include "shared/models/TimeRecord.h"

#include "../utilities/TestSupport.h"
#include "support/Records.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

namespace quorva {
namespace {

using test::at;
using test::utc;
using test::zone;

// Given in lower case on purpose: file names and JSON are expected to carry the id in upper case,
// which shows that the text is produced from the value and not copied from the input.
const QUuid recordId = QUuid::fromString(u"6f1c1b7e-3c1a-4e4b-9d1e-2b7a0c5d8e01");
const QUuid tagId = QUuid::fromString(u"0A9B8C7D-6E5F-4A3B-8C2D-1E0F9A8B7C02");

// Without an end the record is a running one. Images, metadata and the like are left to
// makeRecord, so tests that need them set them afterwards or call the constructor.
TimeRecord record(const QDateTime& start, std::optional<QDateTime> end = std::nullopt) {
    return test::makeRecord(start, std::move(end), {}, recordId);
}

// Text that is not valid JSON gives an empty object here rather than an error, so a typing slip in
// a test case shows up as a missing required key.
QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// --- time range ---

TEST(TimeRecordRange, EndMustFollowStart) {
    const QDateTime start = utc(2025, 3, 7, 14, 0, 0);
    // The end must be strictly later than the start, and milliseconds count: an equal end is
    // refused while one a single millisecond later passes. A record without an end has nothing to
    // compare and is valid.
    const struct {
        const char* label;
        std::optional<QDateTime> end;
        bool valid;
    } cases[] = {
        {"end equals start", start, false},
        {"end one second later", start.addSecs(1), true},
        {"end one millisecond later", start.addMSecs(1), true},
        {"end before start", start.addSecs(-3600), false},
        {"running", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const TimeRecord r = record(start, c.end);
        EXPECT_EQ(r.hasValidTimeRange(), c.valid);
        const auto error = r.validateTimeRange();
        // ASSERT leaves the test on a mismatch, so the block below runs only for rows expected to
        // be invalid. Those rows all have an end, which makes dereferencing c.end sound.
        ASSERT_EQ(error.has_value(), !c.valid);
        if (error) {
            EXPECT_EQ(error->startTime(), start);
            EXPECT_EQ(error->endTime(), *c.end);
        }
    }
}

// A start three days ahead with no end is accepted, so the range check compares start with end and
// not with the current time.
TEST(TimeRecordRange, RunningRecordStartingInTheFutureIsValid) {
    EXPECT_TRUE(record(QDateTime::currentDateTimeUtc().addDays(3)).hasValidTimeRange());
}

// The windows' short date and the short time their time fields show.
TEST(TimeRecordRange, MessageNamesEndFirstInTheUsersShortStyles) {
    const QTimeZone berlin = zone("Europe/Berlin");
    // The end, 14:05, lies before the start, 15:00, so that there is an error whose message can be
    // read.
    const TimeRecord r = record(at(berlin, 2025, 3, 7, 15, 0), at(berlin, 2025, 3, 7, 14, 5));
    const auto error = r.validateTimeRange();
    ASSERT_TRUE(error);
    // All three locales show a four-digit year and no leading zeros in day or month. They differ
    // in order, separators and clock: 12-hour with AM or PM for the United States, 24-hour for
    // Germany, and seconds as well for the C locale.
    const struct {
        QLocale locale;
        QString expected;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates),
         QStringLiteral("End time (3/7/2025, 2:05 PM) cannot be before start time (3/7/2025, 3:00 PM)")},
        {QLocale(QLocale::German, QLocale::Germany),
         QStringLiteral("End time (7.3.2025, 14:05) cannot be before start time (7.3.2025, 15:00)")},
        {QLocale::c(),
         QStringLiteral("End time (3/7/2025, 14:05:00) cannot be before start time (3/7/2025, 15:00:00)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(error->message(c.locale, berlin), c.expected);
    }
    // The zone decides the clock time shown.
    EXPECT_EQ(error->message(QLocale(QLocale::German, QLocale::Germany), zone("America/Los_Angeles")),
              QStringLiteral("End time (7.3.2025, 05:05) cannot be before start time (7.3.2025, 06:00)"));
    // Called without arguments, the message uses a locale and zone this test does not set, so only
    // the fixed opening words are compared.
    EXPECT_TRUE(error->message().startsWith(QStringLiteral("End time (")));
}

// --- derived values ---

TEST(TimeRecordDuration, IsEndMinusStartUnclamped) {
    // Durations are in seconds with milliseconds as a fraction, so 1500 ms gives 1.5. An end
    // before the start gives a negative number instead of zero, here -90. For a running record the
    // moment passed in stands in for the end: start plus 42 seconds gives 42.
    const QDateTime start = utc(2025, 3, 7, 14, 0, 0);
    EXPECT_DOUBLE_EQ(record(start, start.addSecs(90)).duration(), 90.0);
    EXPECT_DOUBLE_EQ(record(start, start.addSecs(-90)).duration(), -90.0);
    EXPECT_DOUBLE_EQ(record(start, start.addMSecs(1500)).duration(), 1.5);
    EXPECT_DOUBLE_EQ(record(start).duration(start.addSecs(42)), 42.0);
}

TEST(TimeRecordDuration, RunningRecordGrowsWithTheClock) {
    // The start is taken from the clock before the first reading, so that reading is at least 10
    // seconds.
    const TimeRecord running = record(QDateTime::currentDateTimeUtc().addSecs(-10));
    const double first = running.duration();
    // QDateTime counts in milliseconds, so two readings in quick succession could be equal. The
    // pause makes the strict comparison below hold.
    QThread::msleep(20);
    const double second = running.duration();
    EXPECT_GE(first, 10.0);
    EXPECT_GT(second, first);
}

TEST(TimeRecordFiles, DirectoryComponentsFollowTheGivenZone) {
    const QTimeZone berlin = zone("Europe/Berlin");
    const QTimeZone losAngeles = zone("America/Los_Angeles");
    // Year and month are those of the start as seen in the given zone. 23:30 on 31 December 2024
    // in Los Angeles is 08:30 on 1 January 2025 in Berlin, so one instant gives 2024/12 or
    // 2025/01. The month is padded to two digits but the year is not: 987 stays "987".
    const struct {
        const char* label;
        QDateTime start;
        QTimeZone zone;
        QStringList expected;
    } cases[] = {
        {"march", at(berlin, 2025, 3, 15, 12, 0), berlin, {"2025", "03"}},
        {"november", at(berlin, 2025, 11, 2, 12, 0), berlin, {"2025", "11"}},
        {"new year's eve, already 2025 in UTC",
         at(losAngeles, 2024, 12, 31, 23, 30),
         losAngeles,
         {"2024", "12"}},
        {"same instant seen from Berlin", at(losAngeles, 2024, 12, 31, 23, 30), berlin, {"2025", "01"}},
        {"small year", at(berlin, 987, 6, 1, 12, 0), berlin, {"987", "06"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(record(c.start).directoryComponents(c.zone), c.expected);
    }
}

TEST(TimeRecordFiles, FilenameIsTheLocalStartToTheSecond) {
    const QTimeZone auckland = zone("Pacific/Auckland");
    // The fraction is cut off, not rounded: 09:03:07.999 still gives 090307.
    EXPECT_EQ(record(at(auckland, 2025, 1, 5, 9, 3, 7).addMSecs(999)).filename(auckland),
              QStringLiteral("2025-01-05_090307.json"));
    EXPECT_EQ(record(at(auckland, 2025, 1, 5, 0, 0, 0)).filename(auckland),
              QStringLiteral("2025-01-05_000000.json"));
    // Auckland is 13 hours ahead of UTC in January, so its midnight on the 5th is 11:00 on the 4th
    // in UTC, and the date in the name changes with the zone.
    EXPECT_EQ(record(at(auckland, 2025, 1, 5, 0, 0, 0)).filename(QTimeZone::utc()),
              QStringLiteral("2025-01-04_110000.json"));
}

// The second UUID differs on each call, so several images of one record get names of their own. A
// caller has to keep the name it was given, as asking again yields another.
TEST(TimeRecordFiles, ImageFilenameIsRecordIdThenFreshUuid) {
    const TimeRecord r = record(utc(2025, 3, 7));
    const QString first = r.imageFilename(QStringLiteral("jpg"));
    const QString second = r.imageFilename(QStringLiteral("jpg"));
    static const QRegularExpression form(
        QStringLiteral("^6F1C1B7E-3C1A-4E4B-9D1E-2B7A0C5D8E01_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}"
                       "-[0-9A-F]{12}\\.jpg$"));
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    // Two UUIDs of 36 characters, the underscore and the dot make 74, and "jpg" adds 3.
    EXPECT_EQ(first.size(), 74 + 3);
    EXPECT_NE(first, second);
    // The dot is added by the method, so callers pass the extension without one. Its case is kept
    // too.
    EXPECT_TRUE(r.imageFilename(QStringLiteral(".PNG")).endsWith(QStringLiteral("..PNG")))
        << "the extension is taken as given";
}

// --- equality ---

TEST(TimeRecordEquality, ImageOrderCountsMetadataOrderDoesNot) {
    const QDateTime start = utc(2025, 3, 7);
    const TimeRecord base(
        recordId, start, start.addSecs(60), tagId, QStringLiteral("note"),
        {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")},
        {{QStringLiteral("k1"), QStringLiteral("v1")}, {QStringLiteral("k2"), QStringLiteral("v2")}});

    TimeRecord swappedImages = base;
    swappedImages.setImages({QStringLiteral("b.jpg"), QStringLiteral("a.jpg")});
    EXPECT_NE(base, swappedImages);

    // The same pairs inserted in the opposite order must give an equal record with an equal hash,
    // since a QSet would otherwise keep both.
    TimeRecord::Metadata otherOrder;
    otherOrder.insert(QStringLiteral("k2"), QStringLiteral("v2"));
    otherOrder.insert(QStringLiteral("k1"), QStringLiteral("v1"));
    TimeRecord reordered = base;
    reordered.setMetadata(otherOrder);
    EXPECT_EQ(base, reordered);
    EXPECT_EQ(qHash(base), qHash(reordered));

    // A comment that is present but empty differs from no comment at all. JSON keeps the same
    // distinction by writing or omitting the key.
    TimeRecord emptyComment = base;
    emptyComment.setComment(QString());
    TimeRecord noComment = base;
    noComment.setComment(std::nullopt);
    EXPECT_NE(emptyComment, noComment);

    TimeRecord decomposed = base;
    decomposed.setComment(QStringLiteral("note"));
    decomposed.setMetadata(
        {{QStringLiteral("k1"), QStringLiteral("v1")}, {QStringLiteral("k2"), QStringLiteral("v2")}});
    EXPECT_EQ(base, decomposed);

    TimeRecord untagged = base;
    untagged.setTagId(std::nullopt);
    TimeRecord running = base;
    running.setEndTime(std::nullopt);
    // Six records go in and five remain, because reordered equals base. The other four differ from
    // base and from one another.
    EXPECT_EQ((QSet<TimeRecord>{base, reordered, untagged, running, emptyComment, noComment}).size(), 5);
}

// The same word is spelled with one code point for the accented letter and then with a plain e
// followed by a combining accent. QString's own comparison calls these different, so both equality
// and qHash have to bring comments to a common form.
TEST(TimeRecordEquality, CommentsCompareByCanonicalEquivalence) {
    TimeRecord composed = record(utc(2025, 3, 7));
    composed.setComment(QStringLiteral("caf\u00E9"));
    TimeRecord decomposed = composed;
    decomposed.setComment(QStringLiteral("cafe\u0301"));
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(qHash(composed), qHash(decomposed));
}

// --- JSON ---

TEST(TimeRecordJson, RunningUntaggedRecordOmitsOptionalKeys) {
    const TimeRecord r = record(utc(2025, 3, 7, 14, 5, 9).addMSecs(999));
    // The end, tag and comment are left out when absent, while images and metadata are written
    // even when empty. QJsonObject keeps its keys sorted, which makes comparing the exact bytes
    // reliable. The 999 ms are dropped from the start.
    EXPECT_EQ(QJsonDocument(r.toJson()).toJson(QJsonDocument::Compact),
              QByteArray(R"({"id":"6F1C1B7E-3C1A-4E4B-9D1E-2B7A0C5D8E01","images":[],"metadata":{},)"
                         R"("startTime":"2025-03-07T14:05:09Z"})"));
}

TEST(TimeRecordJson, FullRecordWritesEveryKey) {
    // The comment is a default-constructed QString, which still counts as present and is written
    // as an empty string. Reading it back has to give an empty comment, not a missing one.
    const TimeRecord r(recordId, utc(2025, 3, 7, 14, 0, 0), utc(2025, 3, 7, 15, 30, 0), tagId, QString(),
                       {QStringLiteral("x.jpg")}, {{QStringLiteral("source"), QStringLiteral("toggl")}});
    EXPECT_EQ(QJsonDocument(r.toJson()).toJson(QJsonDocument::Compact),
              QByteArray(R"({"comment":"","endTime":"2025-03-07T15:30:00Z",)"
                         R"("id":"6F1C1B7E-3C1A-4E4B-9D1E-2B7A0C5D8E01","images":["x.jpg"],)"
                         R"("metadata":{"source":"toggl"},"startTime":"2025-03-07T14:00:00Z",)"
                         R"("tagId":"0A9B8C7D-6E5F-4A3B-8C2D-1E0F9A8B7C02"})"));
    EXPECT_EQ(TimeRecord::fromJson(r.toJson()), r);
}

TEST(TimeRecordJson, OptionalKeysDefaultWhenMissingOrNull) {
    // A null is treated like a missing key, unknown keys such as "other" are ignored, and the id
    // may be in lower case. 15:05:09+01:00 is the same instant as 14:05:09Z, so every row expects
    // one start.
    const struct {
        const char* label;
        const char* json;
        std::optional<QString> comment;
    } cases[] = {
        {"only id and start",
         R"({"id":"6F1C1B7E-3C1A-4E4B-9D1E-2B7A0C5D8E01","startTime":"2025-03-07T14:05:09Z"})", std::nullopt},
        {"all nulls", R"({"id":"6F1C1B7E-3C1A-4E4B-9D1E-2B7A0C5D8E01","startTime":"2025-03-07T14:05:09Z",
                          "endTime":null,"tagId":null,"comment":null,"images":null,"metadata":null,"other":[1]})",
         std::nullopt},
        {"empty comment", R"({"id":"6F1C1B7E-3C1A-4E4B-9D1E-2B7A0C5D8E01","startTime":"2025-03-07T14:05:09Z",
                              "comment":""})",
         QString()},
        {"numeric offset",
         R"({"id":"6f1c1b7e-3c1a-4e4b-9d1e-2b7a0c5d8e01","startTime":"2025-03-07T15:05:09+01:00"})",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const TimeRecord r = TimeRecord::fromJson(parse(c.json));
        EXPECT_EQ(r.id(), recordId);
        EXPECT_EQ(r.startTime(), utc(2025, 3, 7, 14, 5, 9));
        EXPECT_TRUE(r.isRunning());
        EXPECT_FALSE(r.tagId());
        EXPECT_EQ(r.comment(), c.comment);
        EXPECT_TRUE(r.images().isEmpty());
        EXPECT_TRUE(r.metadata().isEmpty());
        // Encoding again must keep an empty comment and must not invent one that was missing.
        EXPECT_EQ(r.toJson().contains(QStringLiteral("comment")), c.comment.has_value());
    }
}

TEST(TimeRecordJson, WrongKindsAndMissingRequiredKeysFail) {
    using Kind = JsonDecodingError::Kind;
// These expand to string literals, which the compiler joins with the literals beside them into a
// single JSON text.
#define REC_ID R"("id":"6F1C1B7E-3C1A-4E4B-9D1E-2B7A0C5D8E01")"
#define REC_START R"("startTime":"2025-03-07T14:05:09Z")"
    // A null for a required key counts as missing, but a null inside the images array is a wrong
    // format. The path leads to the exact element, with indexes from zero, so images[1] is the
    // second image. A time with a fraction is refused even when the fraction is .000.
    const struct {
        const char* json;
        Kind kind;
        const char* path;
    } cases[] = {
        {"{" REC_ID "}", Kind::missingValue, "startTime"},
        {"{" REC_ID R"(,"startTime":null})", Kind::missingValue, "startTime"},
        {"{" REC_START "}", Kind::missingValue, "id"},
        {"{" REC_ID "," REC_START R"(,"comment":5})", Kind::wrongFormat, "comment"},
        {"{" REC_ID "," REC_START R"(,"tagId":"work"})", Kind::wrongFormat, "tagId"},
        {"{" REC_ID "," REC_START R"(,"endTime":"yesterday"})", Kind::wrongFormat, "endTime"},
        {"{" REC_ID "," REC_START R"(,"endTime":"2025-03-07T14:05:09.000Z"})", Kind::wrongFormat, "endTime"},
        {"{" REC_ID "," REC_START R"(,"images":"a.jpg"})", Kind::wrongFormat, "images"},
        {"{" REC_ID "," REC_START R"(,"images":["a.jpg",null]})", Kind::wrongFormat, "images[1]"},
        {"{" REC_ID "," REC_START R"(,"metadata":[]})", Kind::wrongFormat, "metadata"},
        {"{" REC_ID "," REC_START R"(,"metadata":{"k":1}})", Kind::wrongFormat, "metadata.k"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            TimeRecord::fromJson(parse(c.json));
            // Reached only when decoding did not throw. An exception of another type is not caught
            // here and fails the test through GoogleTest.
            ADD_FAILURE() << "decoded";
        } catch (const JsonDecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.codingPath(), QString::fromUtf8(c.path));
        }
    }
}

TEST(TimeRecordJson, RoundTripDropsOnlyFractionsOfSeconds) {
    const TimeRecord r(
        recordId, utc(2025, 3, 7, 14, 0, 0).addMSecs(420), utc(2025, 3, 7, 15, 0, 0).addMSecs(999), tagId,
        QStringLiteral("Ünïcødé, \"quoted\"\n"), {QStringLiteral("b.jpg"), QStringLiteral("a.jpg")},
        {{QStringLiteral("k"), QStringLiteral("v")}});
    const TimeRecord back = TimeRecord::fromJson(r.toJson());
    EXPECT_EQ(back.startTime(), utc(2025, 3, 7, 14, 0, 0));
    EXPECT_EQ(back.endTime(), utc(2025, 3, 7, 15, 0, 0));
    // Comparing with a copy whose times alone are cut to whole seconds shows that nothing else
    // changed: tag, accents, quotes, the line break and the image order all survive. 15:00:00.999
    // becomes 15:00:00, not 15:00:01.
    TimeRecord wholeSeconds = r;
    wholeSeconds.setStartTime(utc(2025, 3, 7, 14, 0, 0));
    wholeSeconds.setEndTime(utc(2025, 3, 7, 15, 0, 0));
    EXPECT_EQ(back, wholeSeconds);
}

} // namespace
} // namespace quorva
