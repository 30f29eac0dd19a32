/*
 * Holds the current error message and the list of notices, and signals when either changes.
 * Reports and informations carry an expiry: nextExpiry() gives the earliest one and expire()
 * removes what is due. Load failures have none, and the text of a dismissed one is remembered so
 * that the same failure does not pop up again until the load failure is cleared or forgotten.
 */
#include "app/state/NoticeBoard.h"

#include <QUuid>

#include <algorithm>

namespace quorva {

NoticeBoard::NoticeBoard(std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)) {}

void NoticeBoard::setErrorMessage(const std::optional<QString>& message) {
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void NoticeBoard::setNotices(const QList<ErrorNotice>& notices) {
    if (m_notices == notices)
        return;
    m_notices = notices;
    emit noticesChanged();
}

std::optional<QDateTime> NoticeBoard::nextExpiry() const {
    std::optional<QDateTime> next;
    for (const ErrorNotice& notice : m_notices) {
        if (notice.expiresAt && (!next || *notice.expiresAt < *next))
            next = notice.expiresAt;
    }
    return next;
}

void NoticeBoard::report(const QString& message) {
    setErrorMessage(message);
    show({QUuid::createUuid(), message, m_clock->now().addMSecs(lifetimeMs)});
}

void NoticeBoard::inform(const QString& message) {
    show({QUuid::createUuid(), message, m_clock->now().addMSecs(lifetimeMs), true});
}

void NoticeBoard::show(const ErrorNotice& notice) {
    QList<ErrorNotice> notices = m_notices;
    // A repeated text replaces its earlier notice and moves to the end with a new id and expiry; a
    // sticky and a transient notice may share a text.
    notices.removeIf([&notice](const ErrorNotice& shown) {
        return shown.message == notice.message && shown.isSticky() == notice.isSticky();
    });
    notices.append(notice);
    // With A, B and C shown, adding D drops A, the oldest, even when A is sticky.
    while (notices.size() > 3)
        notices.removeFirst();
    m_notices = notices;
    emit noticesChanged();
}

void NoticeBoard::dismiss(const ErrorNotice& notice) {
    const auto found = std::find_if(m_notices.begin(), m_notices.end(),
                                    [&notice](const ErrorNotice& shown) { return shown.id == notice.id; });
    if (found == m_notices.end())
        return;
    // Copied because the erase invalidates the iterator, while the text is still needed
    // afterwards.
    const ErrorNotice removed = *found;
    m_notices.erase(found);
    emit noticesChanged();
    if (removed.isSticky())
        m_dismissedLoadError = removed.message;
}

void NoticeBoard::expire(const QDateTime& now) {
    // A notice expiring exactly at `now` counts as due, so a wake at nextExpiry() does remove it.
    const auto isDue = [&now](const ErrorNotice& notice) {
        return notice.expiresAt && *notice.expiresAt <= now;
    };
    if (std::none_of(m_notices.cbegin(), m_notices.cend(), isDue))
        return;
    m_notices.removeIf(isDue);
    emit noticesChanged();
}

void NoticeBoard::reportLoadFailure(const QString& message) {
    setErrorMessage(message);
    // Only the notice is held back here; the error message above is set regardless.
    if (m_dismissedLoadError == message)
        return;
    const auto firstSticky = std::find_if(m_notices.cbegin(), m_notices.cend(),
                                          [](const ErrorNotice& notice) { return notice.isSticky(); });
    if (firstSticky != m_notices.cend() && firstSticky->message == message)
        return;
    // Removed without a signal of its own, since show() announces both steps as one change.
    m_notices.removeIf([](const ErrorNotice& notice) { return notice.isSticky(); });
    show({QUuid::createUuid(), message, std::nullopt});
}

void NoticeBoard::clearLoadFailure() {
    setErrorMessage(std::nullopt);
    forgetLoadFailure();
}

void NoticeBoard::forgetLoadFailure() {
    QList<ErrorNotice> transient = m_notices;
    transient.removeIf([](const ErrorNotice& notice) { return notice.isSticky(); });
    setNotices(transient);
    m_dismissedLoadError.reset();
}

} // namespace quorva
