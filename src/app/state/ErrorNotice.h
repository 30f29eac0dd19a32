#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorva {

// An error shown as a toast. With an expiry it is transient and goes by itself; without one it is
// sticky (only load failures are) and stays until dismissed or cleared.
struct ErrorNotice {
    QUuid id;
    QString message;
    std::optional<QDateTime> expiresAt;

    bool isSticky() const { return !expiresAt.has_value(); }

    friend bool operator==(const ErrorNotice&, const ErrorNotice&) = default;
};

} // namespace quorva
