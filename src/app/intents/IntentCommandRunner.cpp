#include "app/intents/IntentCommandRunner.h"

#include "app/intents/CommandFolder.h"
#include "app/intents/IntentClient.h"
#include "app/intents/IntentRunner.h"
#include "app/intents/WidgetIntentService.h"
#include "app/state/FutureAwaiter.h"
#include "shared/storage/UnreadableStorageFile.h"
#include "shared/tracking/StorageLocationManager.h"

#include <QEventLoop>

#include <memory>
#include <vector>

namespace quorva {

namespace {

QString asLine(const QString& text) {
    return text.isEmpty() ? QString() : text + u'\n';
}

// A failure reads like the usage errors and warnings: the program's name, then the reason.
QString failureLine(const QString& reason) {
    return QStringLiteral("quorva: %1\n").arg(reason);
}

IntentCommandRunner::Result fromReply(const launcher::CommandReply& reply) {
    const QString text = QString::fromStdString(reply.text);
    if (reply.succeeded)
        return {0, asLine(text), {}};
    // Kept for want of room: told, and not to be tried again.
    return {reply.kept ? 0 : 1, {}, failureLine(text)};
}

// The intent's error is kept rather than thrown out of the coroutine, where nobody would catch it.
QCoro::Task<> runInto(launcher::CommandRequest request, launcher::CommandReply& reply, bool& done,
                      QEventLoop& loop) {
    std::exception_ptr failure;
    try {
        QCoro::Task<QString> run = IntentRunner::run(std::move(request));
        QString text = co_await run;
        reply = launcher::CommandReply{true, text.toStdString()};
    } catch (const AwaitAbandoned&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        reply = launcher::CommandReply{false, IntentRunner::messageOf(failure).toStdString(),
                                       IntentRunner::isKept(failure)};
    done = true;
    loop.quit();
}

} // namespace

IntentCommandRunner::Result IntentCommandRunner::execute(const launcher::CommandRequest& request,
                                                         const QString& socketName) {
    const IntentClient::Outcome outcome = IntentClient::send(request, socketName);
    switch (outcome.kind) {
    case IntentClient::Outcome::Kind::answered:
        return fromReply(outcome.reply);
    case IntentClient::Outcome::Kind::lost:
        return {1, {}, failureLine(lostReplyMessage)};
    case IntentClient::Outcome::Kind::refused:
        return {1, {}, failureLine(QString::fromUtf8(launcher::refusedConnectionMessage))};
    case IntentClient::Outcome::Kind::noHost:
        break;
    }
    if (request.isWidgetAction())
        return {0, {}, asLine(noHostNotice)};
    return executeHere(request);
}

IntentCommandRunner::Result IntentCommandRunner::executeHere(const launcher::CommandRequest& request) {
    // A chosen folder that is gone (an unmounted disk, a folder moved away) is not replaced by
    // another: a timer started there would be hidden from the app once the folder is back.
    if (const std::optional<QString>& chosen = StorageLocationManager::shared().unusableChosenFolder()) {
        return {1, {}, failureLine(CommandFolder::missingFolderMessage(*chosen))};
    }
    // The services the request works on are kept, so that what they could not read can be told.
    std::vector<std::shared_ptr<StorageActor>> storages;
    // The services come from the factory the program installed (the command line's runs its storage
    // work on this thread), or the default one.
    const WidgetIntentService::Factory installed = WidgetIntentService::installedLiveFactory();
    WidgetIntentService::setLiveFactory([&storages, installed] {
        WidgetIntentService service = installed ? installed() : WidgetIntentService::defaultLive();
        storages.push_back(service.services().storage);
        return service;
    });
    QEventLoop loop;
    launcher::CommandReply reply;
    bool done = false;
    runInto(request, reply, done, loop);
    if (!done)
        loop.exec();
    WidgetIntentService::setLiveFactory(installed);

    Result result = fromReply(reply);
    QStringList warnings;
    // A failure already names the file it could not read.
    if (result.exitCode == 0) {
        for (const std::shared_ptr<StorageActor>& storage : storages) {
            for (const UnreadableStorageFile& file : storage->unreadableFiles().result()) {
                const QString warning =
                    (file.kind == UnreadableStorageFile::Kind::month
                         ? QStringLiteral("%1 cannot be read; changes to its month go to its recovery copy")
                     : file.kind == UnreadableStorageFile::Kind::unrecognisedCopy
                         ? QStringLiteral("%1 looks like a copy of a data file but was not merged")
                     : file.kind == UnreadableStorageFile::Kind::unreadableCopy
                         ? QStringLiteral(
                               "%1 is a copy of a data file that cannot be read; it was not merged")
                     : file.kind == UnreadableStorageFile::Kind::misplacedCopy
                         ? QStringLiteral(
                               "%1 is a copy of a month outside the year folders; it was not merged")
                     : file.kind == UnreadableStorageFile::Kind::unreadableTagsKept
                         ? QStringLiteral("%1 is a tags file that could not be read, kept for repair; the "
                                          "tags Quorva held were written in its place")
                     : file.kind == UnreadableStorageFile::Kind::keptChanges
                         ? QStringLiteral("%1 holds kept changes that are not saved here: ") + file.reason
                         : QStringLiteral("%1 cannot be read"))
                        .arg(file.url.toLocalFile());
                if (!warnings.contains(warning))
                    warnings.append(warning);
            }
        }
    }
    for (const QString& warning : warnings)
        result.standardError += QStringLiteral("quorva: warning: %1\n").arg(warning);
    // The program ends now: what the data folder did not take (a full disk) is kept for its next use.
    for (const std::shared_ptr<StorageActor>& storage : storages) {
        const auto [unwritten, kept] =
            storage
                ->run([](HybridStorageService& store) {
                    const AutomergeStorageService::UnwrittenChanges unwritten = store.unwrittenChanges();
                    return std::pair{unwritten, unwritten.documents > 0
                                                    ? store.keepUnwrittenChangesAside()
                                                    : AutomergeStorageService::KeptAside{}};
                })
                .result();
        // A command that failed for a cause of its own made no change: what it holds that the files
        // lack came from other runs' kept changes, kept again here, and is not told as its own.
        const bool madeItsChange = reply.succeeded || reply.kept;
        if (const QString message = AutomergeStorageService::endingMessage(unwritten, kept);
            !message.isEmpty() && (madeItsChange || kept.failure))
            result.standardError += failureLine(message);
        if (kept.failure)
            result.exitCode = 1;
    }
    return result;
}

} // namespace quorva
