#pragma once

// What the application-state and the intent tests both need: readable QString values in failure
// messages and a data folder location that is simply the folder a test sets.

#include <QString>

#include <optional>
#include <ostream>

#include "shared/tracking/StorageLocationManagerProtocol.h"
#include "support/Printers.h"

namespace quorva::test {

class FixedLocation : public StorageLocationManagerProtocol {
public:
    QString folder;
    std::optional<QString> currentURL() const override { return folder; }
    bool hasSelectedLocation() const override { return true; }
    QString storageURL() const override { return folder; }
    void saveBookmark(const QString& chosen) override { folder = chosen; }
    QString restoreBookmark() override { return folder; }
    void useDefaultLocation() override {}
    bool isCurrentLocationAccessible() const override { return true; }
};

} // namespace quorva::test
