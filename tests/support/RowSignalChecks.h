#pragma once

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QHash>
#include <QList>
#include <QVariant>

#include <gtest/gtest.h>

namespace quorva::test {

// A copy of the model's rows kept only from what the model announces, as a view keeps its
// delegates: after every change it must equal the rows the model then holds, role by role. It
// catches what the stock checker cannot see in a model without display texts: rows announced at
// one place and stored at another, moves told wrongly, and values changed without dataChanged or
// with the wrong roles.
class AnnouncedRows : public QObject {
public:
    explicit AnnouncedRows(QAbstractItemModel& model) : QObject(&model), m_model(model) {
        m_rows = current();
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) {
                    for (int row = first; row <= last; ++row)
                        m_rows.insert(row, rowAt(row));
                    compare("rowsInserted", first);
                });
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int last) {
                    m_rows.remove(first, last - first + 1);
                    compare("rowsRemoved", first);
                });
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex&, int first, int last, const QModelIndex&, int before) {
                    const QList<Row> moved = m_rows.mid(first, last - first + 1);
                    m_rows.remove(first, moved.size());
                    const int at = before > first ? before - int(moved.size()) : before;
                    for (int i = 0; i < moved.size(); ++i)
                        m_rows.insert(at + i, moved[i]);
                    compare("rowsMoved", at);
                });
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                        const Row fresh = rowAt(row);
                        for (int role : roles.isEmpty() ? fresh.keys() : roles)
                            m_rows[row].insert(role, fresh.value(role));
                    }
                    compare("dataChanged", topLeft.row());
                });
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { m_rows = current(); });
        connect(&model, &QAbstractItemModel::layoutChanged, this, [this] { m_rows = current(); });
    }

private:
    using Row = QHash<int, QVariant>;

    Row rowAt(int row) const {
        Row values;
        const QModelIndex index = m_model.index(row, 0);
        for (int role : m_model.roleNames().keys())
            values.insert(role, m_model.data(index, role));
        return values;
    }
    QList<Row> current() const {
        QList<Row> rows;
        for (int row = 0; row < m_model.rowCount(); ++row)
            rows.append(rowAt(row));
        return rows;
    }
    void compare(const char* signal, int near) {
        const QList<Row> held = current();
        if (held.size() != m_rows.size()) {
            ADD_FAILURE() << "after " << signal << " at row " << near << " the model holds " << held.size()
                          << " rows, its announcements " << m_rows.size();
        } else {
            for (int row = 0; row < held.size(); ++row)
                for (auto value = held[row].cbegin(); value != held[row].cend(); ++value)
                    if (m_rows[row].value(value.key()) != value.value())
                        ADD_FAILURE() << "after " << signal << " at row " << near << ", row " << row << "'s "
                                      << m_model.roleNames().value(value.key()).toStdString()
                                      << " differs from what was announced";
        }
        m_rows = held; // one fault is told once
    }

    QAbstractItemModel& m_model;
    QList<Row> m_rows;
};

// From now on, every change the model announces is checked against the rows it then holds: a
// begin without its end, rows counted wrongly or an index out of range end the test program at
// once, and announced rows that differ from the model's fail the test. The checks live as long as
// the model, also one a view made.
inline void checkRowSignals(QAbstractItemModel& model) {
    new QAbstractItemModelTester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal, &model);
    new AnnouncedRows(model);
}

} // namespace quorva::test
