#include "HistoryRecordsModel.h"

namespace quorva {

HistoryRecordsModel::HistoryRecordsModel(QObject* parent)
    : MainKeyedListModel("recordId",
                         {"recordId", "record", "startMs", "running", "hasTag", "tagName", "tagColor", "durationText",
                          "timeRangeText", "comment", "hasSecondRow", "images", "thumbnailCount", "overflowText"},
                         parent) {}

QVariantList HistoryRecordsModel::rowList() const {
    QVariantList list;
    for (const QVariantMap& row : rows())
        list.append(row);
    return list;
}

void HistoryRecordsModel::setRowList(const QVariantList& list) {
    QList<QVariantMap> next;
    next.reserve(list.size());
    for (const QVariant& row : list)
        next.append(row.toMap());
    setRows(next);
    emit rowsChanged();
}

} // namespace quorva
