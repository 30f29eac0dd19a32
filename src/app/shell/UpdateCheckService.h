#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

#include "UpdateManifest.h"

namespace quorva {

// The opt-in daily check for a newer version. Off until the user turns it on (in the settings or
// through the toolbar prompt offered seven days after the first launch); when on, the manifest is
// fetched at most once a day on activation and at once when switched on. Its state lives in five
// user settings; the toolbar and the settings sheet read the properties below.
//
// Without a manifest URL (the build left it empty) the check does not exist: nothing is fetched and
// the pill, the prompt and the settings switch stay hidden (`isAvailable` false).
class UpdateCheckService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through App.updateCheck")
    Q_PROPERTY(bool isAvailable READ isAvailable CONSTANT)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(bool isDismissed READ isDismissed NOTIFY isDismissedChanged)
    Q_PROPERTY(QString latestKnownVersion READ latestKnownVersionText NOTIFY latestKnownVersionChanged)
    Q_PROPERTY(QString availableVersion READ availableVersionText NOTIFY toolbarStateChanged)
    Q_PROPERTY(bool shouldShowEnablePrompt READ shouldShowEnablePrompt NOTIFY toolbarStateChanged)
    Q_PROPERTY(QUrl downloadsPageURL READ downloadsPageURL CONSTANT)

public:
    static const QString enabledKey;       // "updateCheckEnabled"
    static const QString dismissedKey;     // "updatePromptDismissed"
    static const QString firstLaunchKey;   // "firstLaunchDate"
    static const QString lastCheckKey;     // "lastUpdateCheckDate"
    static const QString latestVersionKey; // "latestKnownAppVersion"
    static constexpr qint64 checkIntervalSeconds = 86400;
    static constexpr qint64 promptDelaySeconds = 604800;

    // The manifest URL this build was configured with (empty unless a packager set one).
    static QUrl configuredManifestURL();

    UpdateCheckService(std::shared_ptr<QSettings> defaults, std::shared_ptr<UpdateManifestFetching> fetcher,
                       std::function<QDateTime()> now, QString currentVersion, QUrl manifestURL,
                       QObject* parent = nullptr);

    bool isAvailable() const { return !m_manifestURL.isEmpty(); }
    bool isEnabled() const { return m_isEnabled; }
    bool isDismissed() const { return m_isDismissed; }
    const std::optional<QString>& latestKnownVersion() const { return m_latestKnownVersion; }
    QString latestKnownVersionText() const { return m_latestKnownVersion.value_or(QString()); }
    std::optional<QString> availableVersion() const;
    QString availableVersionText() const { return availableVersion().value_or(QString()); }
    bool shouldShowEnablePrompt() const;
    const QString& currentVersion() const { return m_currentVersion; }
    QUrl manifestURL() const { return m_manifestURL; }
    // The folder that holds the manifest: the downloads page.
    QUrl downloadsPageURL() const;

    Q_INVOKABLE void setEnabled(bool enabled);
    Q_INVOKABLE void dismissPromptForever();
    Q_INVOKABLE void openDownloadsPage() const;
    QCoro::Task<> checkForUpdatesIfNeeded();
    QCoro::Task<> checkNow();

    // Dotted version texts compared number by number; a piece that is not a whole number counts as 0.
    static bool isVersionNewer(const QString& candidate, const QString& than);

signals:
    void isEnabledChanged();
    void isDismissedChanged();
    void latestKnownVersionChanged();
    // Whatever the toolbar shows may have changed.
    void toolbarStateChanged();

private:
    std::optional<QDateTime> storedTime(const QString& key) const;

    std::shared_ptr<QSettings> m_defaults;
    std::shared_ptr<UpdateManifestFetching> m_fetcher;
    std::function<QDateTime()> m_now;
    QString m_currentVersion;
    QUrl m_manifestURL;
    bool m_isEnabled = false;
    bool m_isDismissed = false;
    std::optional<QString> m_latestKnownVersion;
};

} // namespace quorva
