/*
 * Turns the update manifest into JSON and back, and fetches it over HTTP. A fetch sends one
 * uncached GET, waits for the reply without blocking, and passes the body to the decoder only
 * after a 200 answer. Failures come back as an error text beside an empty manifest.
 */
#include "UpdateManifest.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace quorva {

std::optional<UpdateManifest> UpdateManifest::decode(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // A syntax error or empty input gives a null document, so this one test turns away broken JSON
    // as well as a top-level array.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("appVersion"));
    const QJsonValue downloads = object.value(QStringLiteral("downloadsURL"));
    // A missing member reads as undefined, which is not a string either; an empty string passes.
    if (!version.isString() || !downloads.isString())
        return std::nullopt;
    return UpdateManifest{version.toString(), downloads.toString()};
}

QByteArray UpdateManifest::encoded() const {
    return QJsonDocument(QJsonObject{{QStringLiteral("appVersion"), appVersion},
                                     {QStringLiteral("downloadsURL"), downloadsURL}})
        .toJson(QJsonDocument::Compact);
}

QCoro::Task<ManifestFetch> DefaultUpdateManifestFetcher::fetchManifest(QUrl url) {
    // A session of its own per fetch: nothing is cached or kept between checks.
    auto network = std::make_unique<QNetworkAccessManager>();
    network->setTransferTimeout(transferTimeoutMs);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Declared after the manager, so it is destroyed first; the manager is its parent and would
    // otherwise delete it too.
    std::unique_ptr<QNetworkReply> reply(network->get(request));
    co_await reply.get();

    // Qt also reports an error for answers such as 404. Those carry a status and go on to the
    // check below, so the text names the HTTP code; only a request without any answer ends here.
    if (reply->error() != QNetworkReply::NoError &&
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull())
        co_return ManifestFetch{std::nullopt, reply->errorString()};
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        co_return ManifestFetch{std::nullopt, QStringLiteral("bad server response (HTTP %1)").arg(status)};
    std::optional<UpdateManifest> manifest = UpdateManifest::decode(reply->readAll());
    if (!manifest)
        co_return ManifestFetch{std::nullopt, QStringLiteral("the manifest is not valid")};
    co_return ManifestFetch{std::move(manifest), {}};
}

} // namespace quorva
