#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

namespace quorva {

// The small JSON document on the maker's web host that names the newest version.
struct UpdateManifest {
    QString appVersion;
    QString downloadsURL;

    // Both members must be there and be text.
    static std::optional<UpdateManifest> decode(const QByteArray& json);
    QByteArray encoded() const;

    friend bool operator==(const UpdateManifest&, const UpdateManifest&) = default;
};

// A fetch's outcome: the manifest, or what went wrong (for the log only).
struct ManifestFetch {
    std::optional<UpdateManifest> manifest;
    QString error;
};

class UpdateManifestFetching {
public:
    virtual ~UpdateManifestFetching() = default;
    virtual QCoro::Task<ManifestFetch> fetchManifest(QUrl url) = 0;
};

// A GET that bypasses every cache and gives up after 15 s; only a 200 answer with a well-formed
// manifest counts (a 203 or a 304 is a bad server response).
class DefaultUpdateManifestFetcher : public UpdateManifestFetching {
public:
    static constexpr int transferTimeoutMs = 15000;

    QCoro::Task<ManifestFetch> fetchManifest(QUrl url) override;
};

} // namespace quorva
