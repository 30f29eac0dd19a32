#pragma once

#include <QtQml/qqmlregistration.h>

#include "app/components/KeyedListModel.h"

namespace quorva {

// The records of one history day for a records grid: the rows the history controller built
// (one map per record, as the main window's rows read them), keyed by record identifier so that
// a record changed in place keeps its row.
class HistoryRecordsModel : public quorva::KeyedListModel {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit HistoryRecordsModel(QObject* parent = nullptr);
};

} // namespace quorva
