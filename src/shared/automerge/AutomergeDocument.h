#pragma once

#include <QByteArray>

#include <memory>

#include "automerge/document.h"

namespace quorva {

// Documents are shared between the store's cache and the views made over them; a view never copies
// its document.
using SharedDocument = std::shared_ptr<automerge::Document>;

class AutomergeDocument {
public:
    AutomergeDocument() = delete;

    // The one way file bytes become a document. Zero bytes and bytes the engine rejects both fail
    // with AutomergeError::deserializationFailed.
    static SharedDocument load(const QByteArray& bytes);
    // The same, taking change hashes verified before for these very bytes from `known` (see
    // automerge::Document::load); `established` receives what this load verified.
    static SharedDocument load(const QByteArray& bytes, const automerge::VerifiedChanges* known,
                               std::optional<automerge::VerifiedChanges>* established);

    // A new document with an empty root map.
    static SharedDocument create();

    // Records the pending changes as one change stamped with the system clock's whole seconds.
    static void commitNow(automerge::Document& document);

    static QByteArray save(const automerge::Document& document);

    // A document of its own holding the first `changeCount` changes `document` took (its
    // changeCount() before a change): the document as it was before, once that change is not to be
    // kept. Rebuilt from the history change by change, so it costs more than a load of the file;
    // meant for a change that failed, so that the changes that succeed cost nothing.
    static SharedDocument asItWas(const automerge::Document& document, std::size_t changeCount);
};

} // namespace quorva
