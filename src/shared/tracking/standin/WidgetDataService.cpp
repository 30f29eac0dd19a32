#include "shared/tracking/standin/WidgetDataService.h"

namespace quorva::standin {

WidgetDataService::WidgetDataService(std::optional<QString> fileURL, Reload reload)
    : m_fileURL(std::move(fileURL)), m_reload(std::move(reload)) {}

bool WidgetDataService::updateWidgetData(const QList<TimeRecord>&, const QList<TimeRecord>&,
                                         const QList<TimeRecord>&, const QList<Tag>&, const QList<QUuid>&) {
    // Writing snapshots arrives with the widgets; until then there is never a location to write to.
    return false;
}

} // namespace quorva::standin
