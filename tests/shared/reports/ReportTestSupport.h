/*
 * Gives the report tests fixed ids, times and a locale, short builders for tags and records, a
 * text measurer with simple arithmetic and a golden file comparison. Dates made here are in Berlin
 * time, so expected values do not depend on the machine's time zone. The functions are inline
 * because several test files include this header.
 */
#pragma once

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"
#include "shared/reports/ReportLocale.h"
#include "shared/reports/TextMeasurer.h"
#include "support/Dates.h"
#include "support/Records.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTextBoundaryFinder>
#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

#include <cmath>

namespace quorva::testing {

// Every user-perceived character is half the font size wide (bold: 0.6), so layouts can be worked
// out by hand.
class FakeTextMeasurer : public TextMeasurer {
public:
    // Counts graphemes, so an emoji made of several code points is one character, and rounds up: 7
    // characters at size 11 are 38.5, hence 39, and in bold 46.2, hence 47.
    int width(const QString& text, double fontSize, Weight weight = Weight::Regular) const override {
        int characters = 0;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        while (finder.toNextBoundary() != -1)
            ++characters;
        return static_cast<int>(std::ceil(characters * fontSize * (weight == Weight::Bold ? 0.6 : 0.5)));
    }
};

using test::at;

inline QTimeZone berlin() {
    return QTimeZone("Europe/Berlin");
}

inline ReportLocale usEnglishInBerlin() {
    return ReportLocale(QStringLiteral("en_US"), berlin());
}

inline QUuid uuid(int n) {
    // n fills the last twelve places in decimal digits, padded with zeros, so uuid(42) ends in
    // 000000000042.
    return QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline Tag tag(int n, const QString& name, const QString& color) {
    // The offset keeps tag ids apart from record ids below 1000.
    return Tag(uuid(1000 + n), name, color, at(berlin(), 2025, 1, 1), false);
}

inline TimeRecord record(int n, const QDateTime& start, std::optional<QDateTime> end,
                         std::optional<QUuid> tagId = std::nullopt,
                         std::optional<QString> comment = std::nullopt, QStringList images = {},
                         TimeRecord::Metadata metadata = {}) {
    return test::RecordBuilder(start, std::move(end))
        .withId(uuid(n))
        .tagged(tagId)
        .commented(std::move(comment))
        .withImages(std::move(images))
        .withMetadata(std::move(metadata));
}

inline QString dataPath(const QString& name) {
    return QStringLiteral(QUORVA_SHARED_TESTS_DIR "/reports/data/") + name;
}

inline QByteArray readData(const QString& name) {
    QFile file(dataPath(name));
    // A missing file and an empty one look alike to the caller; expectGolden reports both as
    // missing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Compares with a golden file byte for byte. QUORVA_UPDATE_GOLDEN=1 rewrites the file instead.
inline void expectGolden(const QString& name, const QByteArray& actual) {
    // In this mode nothing is compared, so a test passes here with whatever it drew.
    if (qEnvironmentVariableIntValue("QUORVA_UPDATE_GOLDEN") == 1) {
        QFile file(dataPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(actual);
        return;
    }
    const QByteArray expected = readData(name);
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_FALSE(expected.isEmpty()) << "missing golden file " << name.toStdString();
    EXPECT_EQ(expected.toStdString(), actual.toStdString()) << "differs from " << name.toStdString();
}

} // namespace quorva::testing
