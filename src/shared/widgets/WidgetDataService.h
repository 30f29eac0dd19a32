#pragma once

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"
#include "shared/widgets/WidgetCalendar.h"
#include "shared/widgets/WidgetData.h"
#include "shared/widgets/WidgetPeriod.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace quorva {

// Builds the widget snapshot from the current records and tags and writes it to its file when
// its content changed, then asks for the widgets to be reloaded. Without a file location (the
// normal case here: no widget host reads it) the snapshot is built and nothing is written.
// Updates on one service run one at a time; separate services share nothing but the file, which
// every write replaces whole.
class WidgetDataService {
public:
    using Reload = std::function<void()>;
    using Clock = std::function<QDateTime()>;
    using CalendarSource = std::function<WidgetCalendar()>;

    // `clock` and `calendar` are for tests: by default the current time and the user's calendar.
    explicit WidgetDataService(std::optional<QString> fileURL = std::nullopt,
                               Reload reload = &reloadWidgetKinds, Clock clock = {},
                               CalendarSource calendar = {});

    const std::optional<QString>& fileURL() const { return m_fileURL; }
    // Whether an update can write anything; callers that only refresh skip building the snapshot
    // when it cannot.
    bool canPublish() const { return m_fileURL.has_value(); }

    // Never fails. True only when a new snapshot file was written. `todayRecords` may include running
    // records (they are not counted); `periodRecords` are those of periodRecords() below.
    bool updateWidgetData(const QList<TimeRecord>& runningTimers, const QList<TimeRecord>& todayRecords,
                          const QList<TimeRecord>& periodRecords, const QList<Tag>& tags,
                          const QList<QUuid>& recentTagIds);

    // The snapshot an update would write, at `now` in `calendar`.
    static WidgetData makeSnapshot(const QList<TimeRecord>& runningTimers,
                                   const QList<TimeRecord>& todayRecords,
                                   const QList<TimeRecord>& periodRecords, const QList<Tag>& tags,
                                   const QList<QUuid>& recentTagIds, const QDateTime& now,
                                   const WidgetCalendar& calendar);

    // The records of the window that the today, week and month summaries need around `now`, read
    // through any tracking service's getRecords(from, to) (a list, or a future of one from an
    // actor); its errors pass on.
    template <typename Tracking>
    static auto periodRecords(Tracking& tracking, const QDateTime& now,
                              const WidgetCalendar& calendar = WidgetCalendar::current()) {
        return tracking.getRecords(WidgetPeriod::earliestStart(now, calendar),
                                   WidgetPeriod::latestEnd(now, calendar));
    }

    // The widget kinds whose timelines a new snapshot invalidates, in reload order.
    static QStringList widgetKinds();
    // The default reload. No desktop widget host exists to tell, so this only logs the kinds.
    static void reloadWidgetKinds();

private:
    bool writeWidgetData(const WidgetData& snapshot);

    std::optional<QString> m_fileURL;
    Reload m_reload;
    Clock m_clock;
    CalendarSource m_calendar;
    QMutex m_mutex;
};

} // namespace quorva
