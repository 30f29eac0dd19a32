#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorva {

// Why tags cannot be deleted or merged while some months cannot be read: the records hidden in them
// would keep pointing at a tag that no longer exists.
class TagRemovalMessage {
public:
    // Nothing for no months; otherwise "Tags can't be deleted or merged while March 2025 and April 2025
    // can't be read: …", the months in the given order, joined as the locale joins a list.
    static std::optional<QString> forHiddenMonths(const QStringList& monthKeys,
                                                  const QLocale& locale = QLocale::system());
    // "2025-03" as the locale's wide month name and year; any other text unchanged.
    static QString monthName(const QString& monthKey, const QLocale& locale = QLocale::system());
    static QString joinedAsList(const QStringList& items, const QLocale& locale);

    TagRemovalMessage() = delete;
};

} // namespace quorva
