#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorva {

// An error shown as a toast. With an expiry it is transient and goes by itself; without one it is
// sticky (only load failures are) and stays until dismissed or cleared. An information (something
// done for the user, such as changes kept from the last run now saved) shows in the same place,
// marked as news rather than as a fault.
struct ErrorNotice {
    QUuid id;
    QString message;
    std::optional<QDateTime> expiresAt;
    bool information = false;

    bool isSticky() const { return !expiresAt.has_value(); }

    friend bool operator==(const ErrorNotice&, const ErrorNotice&) = default;
};

} // namespace quorva
