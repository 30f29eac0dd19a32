#pragma once

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>

namespace quorva::test {

// From now on, every change the model announces is checked against the rows it then holds: a
// begin without its end, rows counted wrongly, an index out of range or a move onto itself end
// the test program at once. The checker lives as long as the model, also one a view made.
inline void checkRowSignals(QAbstractItemModel& model) {
    new QAbstractItemModelTester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal, &model);
}

} // namespace quorva::test
