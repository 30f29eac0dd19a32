#pragma once

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>
#include <QVariantMap>

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"

namespace quorva {

// One record as the main window's rows read it: identifiers and record JSON for the commands, and
// every text the row shows, computed once here rather than on each redraw.
QVariantMap mainRecordRow(const TimeRecord& record, const QHash<QUuid, Tag>& tagsByID, const QDateTime& now,
                          const QTimeZone& zone = QTimeZone::systemTimeZone());
// The keys of such a row, key role first: the roles of every list model that shows records.
const QStringList& mainRecordRoles();

} // namespace quorva
