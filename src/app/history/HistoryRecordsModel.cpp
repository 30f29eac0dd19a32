#include "HistoryRecordsModel.h"

#include "app/main/MainRecordRow.h"

namespace quorva {

HistoryRecordsModel::HistoryRecordsModel(QObject* parent)
    : KeyedListModel(QStringLiteral("recordId"), mainRecordRoles(), parent) {}

} // namespace quorva
