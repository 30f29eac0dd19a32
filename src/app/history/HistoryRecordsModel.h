#pragma once

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/main/MainKeyedListModel.h"

namespace quorva {

// The records of one history day for a records grid: the rows the history controller built
// (one map per record, as the main window's rows read them), keyed by record identifier so that
// a record changed in place keeps its row.
class HistoryRecordsModel : public MainKeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList rows READ rowList WRITE setRowList NOTIFY rowsChanged)

public:
    explicit HistoryRecordsModel(QObject* parent = nullptr);

    QVariantList rowList() const;
    void setRowList(const QVariantList& rows);

signals:
    void rowsChanged();
};

} // namespace quorva
