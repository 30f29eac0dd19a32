#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "app/state/ErrorNotice.h"
#include "shared/tracking/Clock.h"

namespace quorva {

// The error notices the windows show as toasts, and the text of the last error. A command's failure
// is a transient notice that goes by itself; a load's failure is one sticky notice, which stays until
// it is dismissed or a load succeeds, and once dismissed is not shown again for the same text, however
// often the loads fail with it. At most three notices show, the newest last; a text shown again
// replaces its older notice. Main thread only.
class NoticeBoard : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 lifetimeMs = 10000;

    explicit NoticeBoard(std::shared_ptr<Clock> clock, QObject* parent = nullptr);

    const QList<ErrorNotice>& notices() const { return m_notices; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const std::optional<QString>& message);
    // When the first transient notice is due to go.
    std::optional<QDateTime> nextExpiry() const;

    void report(const QString& message);
    // A transient information: shown as the notices are, but no error, so the last error's text
    // stays as it was.
    void inform(const QString& message);
    void dismiss(const ErrorNotice& notice);
    void expire(const QDateTime& now);
    void reportLoadFailure(const QString& message);
    // A load succeeded: the sticky notice and the error text go.
    void clearLoadFailure();
    // The folder loaded is another one: its failure's notice goes, and a later failure is shown even
    // with a text dismissed before.
    void forgetLoadFailure();

signals:
    void errorMessageChanged();
    void noticesChanged();

private:
    void show(const ErrorNotice& notice);
    void setNotices(const QList<ErrorNotice>& notices);

    std::shared_ptr<Clock> m_clock;
    std::optional<QString> m_errorMessage;
    QList<ErrorNotice> m_notices;
    std::optional<QString> m_dismissedLoadError;
};

} // namespace quorva
