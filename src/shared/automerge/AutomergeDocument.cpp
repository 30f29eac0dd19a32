/*
 * Turns stored bytes into shared in-memory documents and back, and closes pending edits into
 * timestamped changes. Whatever the engine throws during a load leaves here as a
 * deserializationFailed error, while saving, committing and rebuilding let engine exceptions
 * through unchanged. A caller edits a loaded or created document, commits, then saves.
 */
#include "shared/automerge/AutomergeDocument.h"

#include "shared/automerge/AutomergeError.h"

#include <QDateTime>

#include <algorithm>
#include <vector>

namespace quorva {

SharedDocument AutomergeDocument::load(const QByteArray& bytes) {
    return load(bytes, nullptr, nullptr);
}

SharedDocument AutomergeDocument::load(const QByteArray& bytes, const automerge::VerifiedChanges* known,
                                       std::optional<automerge::VerifiedChanges>* established) {
    // Checked outside the try block, so that this error is not caught below and wrapped a second
    // time.
    if (bytes.isEmpty())
        throw AutomergeError::deserializationFailed(EmptyDocumentData());
    try {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        return std::make_shared<automerge::Document>(automerge::Document::load(
            std::span<const std::uint8_t>(data, size_t(bytes.size())), known, established));
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is itself a std::exception, so this handler must stand before the general
        // one for its clearer message to be used.
        throw AutomergeError::deserializationFailed(std::runtime_error("the document is too large to load"));
    } catch (const std::exception& error) {
        // Whatever the engine rejects a file with, the caller gets one kind of error to report.
        throw AutomergeError::deserializationFailed(error);
    }
}

SharedDocument AutomergeDocument::create() {
    return std::make_shared<automerge::Document>();
}

void AutomergeDocument::commitNow(automerge::Document& document) {
    document.commit(QDateTime::currentSecsSinceEpoch());
}

QByteArray AutomergeDocument::save(const automerge::Document& document) {
    const std::vector<std::uint8_t> bytes = document.save();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

SharedDocument AutomergeDocument::asItWas(const automerge::Document& document, std::size_t changeCount) {
    std::vector<std::vector<std::uint8_t>> changes = document.changeChunks();
    // The minimum keeps resize from appending empty chunks: of 5 changes, a count of 3 keeps the
    // first three and a count of 8 keeps all 5.
    changes.resize(std::min(changeCount, changes.size()));
    std::vector<std::uint8_t> bytes;
    for (const std::vector<std::uint8_t>& change : changes)
        bytes.insert(bytes.end(), change.begin(), change.end());
    // With no changes kept there are no bytes to load, so the earlier state is a new document.
    if (bytes.empty())
        return create();
    return std::make_shared<automerge::Document>(automerge::Document::load(bytes));
}

} // namespace quorva
