#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"

namespace quorva::standin {

// The least widget snapshot service the application state needs until the widgets arrive: it is
// always built without a snapshot location, so it writes nothing and reports that nothing was
// written.
class WidgetDataService {
public:
    using Reload = std::function<void()>;

    explicit WidgetDataService(std::optional<QString> fileURL = std::nullopt, Reload reload = {});

    const std::optional<QString>& fileURL() const { return m_fileURL; }

    // Whether a snapshot was written.
    bool updateWidgetData(const QList<TimeRecord>& runningTimers, const QList<TimeRecord>& todayRecords,
                          const QList<TimeRecord>& periodRecords, const QList<Tag>& tags,
                          const QList<QUuid>& recentTagIds);

private:
    std::optional<QString> m_fileURL;
    Reload m_reload;
};

} // namespace quorva::standin
