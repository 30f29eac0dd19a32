// Document lifecycle: creation, loading, saving, committing and merging.

#include "automerge/codec/chunk.h"
#include "automerge/codec/work_pool.h"
#include "automerge/document_impl.h"
#include "automerge/format/bundle_codec.h"
#include "automerge/format/change_codec.h"
#include "automerge/format/document_codec.h"
#include "automerge/opset/rebuild.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <unordered_map>

namespace automerge {

using detail::ChangeData;
using detail::ChangeRecord;
using detail::Id;
using detail::kNone;

namespace {

constexpr std::size_t kCompressThreshold = 256;
// A smaller document is read before the work pool's threads would wake.
constexpr std::size_t kParallelFromOps = 16384;

ChangeHash toChangeHash(const codec::Sha256& h) {
    ChangeHash out;
    out.bytes = h;
    return out;
}

detail::ChangeRecords readChangeRecords(const format::DocumentChunk& chunk) {
    detail::ChangeRecords records;
    // Room for the edits to come: the list moves into the history, and the first commit would
    // otherwise copy every record into a new buffer twice the size. The spare part of a large
    // buffer costs nothing until it is used.
    std::uint64_t changeCount = format::estimateChangeRows(chunk);
    codec::reserveLarge(records, changeCount + changeCount / 8 + 16);
    format::ChangeRowReader changeRows(chunk);
    format::ChangeRow crow;
    while (changeRows.next(crow)) {
        ChangeRecord rec;
        rec.actor = crow.actor;
        rec.seq = crow.seq;
        rec.maxOp = crow.maxOp;
        rec.time = crow.time;
        if (crow.message)
            rec.message = std::string(*crow.message);
        for (std::uint64_t d : crow.deps)
            rec.deps.push_back(static_cast<std::uint32_t>(d));
        rec.extra.assign(crow.extra.begin(), crow.extra.end());
        records.push_back(std::move(rec));
    }
    return records;
}

// Sets the hash and start op of every record of a loaded document. Rebuilding and encoding a
// change takes most of the time and needs nothing from other changes, so it runs on the work
// pool's threads, a window of changes at a time; a change's hash covers the hashes of its
// dependencies, so hashing goes in record order, on one thread, a window behind the encoding.
void hashChanges(const detail::OpSet& ops, detail::ChangeRecords& records) {
    const detail::ChangeRebuilder rebuilder(ops, records, {});
    // A window's encoded bytes take about 100 bytes a change; two windows are kept.
    constexpr std::size_t kWindow = 8192;
    constexpr std::size_t kPiece = 512; // changes per encoding job
    // Each on its own cache lines, as each is written by its own thread. The records are only
    // written by the hashing thread: a line two threads write would go back and forth.
    struct alignas(64) Piece {
        codec::Bytes bytes;
        std::vector<std::size_t> ends;       // of each change's bytes
        std::vector<std::uint64_t> startOps; // of each change
        ChangeData change;                   // reused from change to change
    };
    constexpr std::size_t kPiecesPerWindow = kWindow / kPiece;
    std::vector<Piece> pieces(2 * kPiecesPerWindow);
    const std::size_t count = records.size();
    const std::size_t windows = (count + kWindow - 1) / kWindow;

    auto encodePiece = [&](std::size_t window, std::size_t p) {
        Piece& piece = pieces[(window % 2) * kPiecesPerWindow + p];
        piece.bytes.clear();
        piece.ends.clear();
        piece.startOps.clear();
        const std::size_t begin = window * kWindow + p * kPiece;
        const std::size_t end = std::min(begin + kPiece, count);
        for (std::size_t c = begin; c < end; ++c) {
            rebuilder.build(static_cast<std::uint32_t>(c), piece.change);
            format::encodeChangeBodyAfterDeps(piece.change, piece.bytes);
            piece.ends.push_back(piece.bytes.size());
            piece.startOps.push_back(piece.change.startOp);
        }
    };
    std::vector<ChangeHash> deps;
    auto hashWindow = [&](std::size_t window) {
        const std::size_t first = window * kWindow;
        const std::size_t last = std::min(first + kWindow, count);
        for (std::size_t c = first; c < last; ++c) {
            const std::size_t inWindow = c - first;
            const Piece& piece = pieces[(window % 2) * kPiecesPerWindow + inWindow / kPiece];
            const std::size_t i = inWindow % kPiece;
            const std::size_t from = i == 0 ? 0 : piece.ends[i - 1];
            // The next change's bytes were written on another core: fetched while this one is hashed.
            if (i + 1 < piece.ends.size())
                for (std::size_t at = piece.ends[i]; at < piece.ends[i + 1]; at += 64)
                    __builtin_prefetch(piece.bytes.data() + at);
            deps.clear();
            for (std::uint32_t d : records[c].deps)
                deps.push_back(records[d].hash);
            records[c].hash = toChangeHash(
                format::changeHash(deps, codec::ByteView(piece.bytes.data() + from, piece.ends[i] - from)));
            records[c].startOp = piece.startOps[i];
        }
    };
    auto piecesOf = [&](std::size_t window) {
        return window < windows
                   ? (std::min(count, (window + 1) * kWindow) - window * kWindow + kPiece - 1) / kPiece
                   : 0;
    };
    // Step w hashes window w - 1 (job 0, handed out first: it is the longest) and encodes window w.
    const bool worthThreads = ops.ops().size() >= kParallelFromOps;
    for (std::size_t w = 0; w <= windows; ++w) {
        const std::size_t hashJobs = w > 0 ? 1 : 0;
        codec::runParallel(
            hashJobs + piecesOf(w),
            [&](std::size_t job) {
                if (job < hashJobs)
                    hashWindow(w - 1);
                else
                    encodePiece(w, job - hashJobs);
            },
            worthThreads);
    }
}

} // namespace

Document::Document() : Document(ActorId::random()) {}
Document::Document(ActorId actor) : impl_(std::make_unique<Impl>(std::move(actor))) {}
Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Document Document::load(std::span<const std::uint8_t> bytes) {
    return load(bytes, ActorId::random());
}

Document Document::load(std::span<const std::uint8_t> bytes, ActorId actor) {
    return load(bytes, nullptr, nullptr, std::move(actor));
}

Document Document::load(std::span<const std::uint8_t> bytes, const VerifiedChanges* known,
                        std::optional<VerifiedChanges>* established) {
    return load(bytes, known, established, ActorId::random());
}

Document Document::load(std::span<const std::uint8_t> bytes, const VerifiedChanges* known,
                        std::optional<VerifiedChanges>* established, ActorId actor) {
    if (established)
        established->reset();
    if (bytes.empty())
        throw Error("the file is empty");
    auto impl = std::make_unique<Impl>(std::move(actor));
    std::vector<codec::Chunk> chunks = codec::splitChunks(bytes);
    // A file of one document chunk, as saves write them, is what verified hashes are kept for.
    if (chunks.size() == 1 && chunks.front().type == codec::ChunkType::Document) {
        const codec::Chunk& chunk = chunks.front();
        impl->loadDocumentChunk(chunk.body(), known && known->chunkHash == chunk.hash ? known : nullptr);
        impl->ops.checkMarkOrder();
        if (established)
            *established = impl->verifiedChanges(chunk.hash);
        return Document(std::move(impl));
    }
    std::vector<Impl::Incoming> batch;
    // The changes of a bundle point into its actor list until they are applied.
    std::vector<format::Bundle> bundles;
    for (const codec::Chunk& chunk : chunks) {
        if (chunk.type == codec::ChunkType::Change) {
            batch.push_back({format::parseChangeBody(chunk.body()), toChangeHash(chunk.hash)});
            continue;
        }
        if (chunk.type == codec::ChunkType::Bundle) {
            bundles.push_back(format::parseBundleBody(chunk.body()));
            for (format::BundledChange& c : bundles.back().changes)
                batch.push_back({std::move(c.change), c.hash});
            continue;
        }
        if (impl->history.size() == 0 && impl->ops.ops().empty() && batch.empty()) {
            impl->loadDocumentChunk(chunk.body());
        } else {
            batch = impl->applyChanges(std::move(batch));
            Impl other(ActorId{});
            other.loadDocumentChunk(chunk.body());
            impl->mergeFrom(other);
        }
    }
    if (!impl->applyChanges(std::move(batch)).empty())
        throw Error("change depends on a change that is not in the file");
    impl->ops.checkMarkOrder();
    return Document(std::move(impl));
}

void Document::Impl::readOpRows(const format::DocumentChunk& chunk, std::uint64_t rowEstimate) {
    // Every table sized once up front: growing them row by row copies them again and again,
    // and each copy touches fresh pages.
    std::uint64_t objects = format::estimateObjects(chunk);
    ops.reserve(rowEstimate, objects, format::estimateSuccessors(chunk));
    ops.keys.reserve(objects + 64); // map keys: mostly one per record on the root, and a few field names
    format::OpRowReader opRows(chunk);
    format::OpRow row;
    // Sequence elements seen so far: an insert hangs under HEAD or an earlier element of its object.
    detail::IdMap elements;
    elements.reserve(format::estimateInserts(chunk));
    Id lastObjId;
    std::uint32_t lastObj = 0; // rows of one object come together
    codec::LargeVector<std::uint32_t> objectsWithRows;
    codec::reserveLarge(objectsWithRows, objects);
    std::vector<std::uint32_t> counters; // set ops of counters that have successors
    while (opRows.next(row)) {
        std::uint32_t obj = row.obj == lastObjId ? lastObj : ops.findObject(row.obj);
        if (obj == kNone)
            throw Error("operation on an object that does not exist");
        if (obj != lastObj && obj != 0)
            objectsWithRows.push_back(obj);
        lastObjId = row.obj;
        lastObj = obj;
        if (!row.isMapKey && row.elem.counter != 0 && elements.find(row.elem) != obj)
            throw Error("operation on an element that does not exist");
        if (!row.isMapKey && row.insert)
            elements.insert(row.id, obj);
        detail::Op op;
        op.idCounter = row.id.counter;
        op.idActor = row.id.actor;
        op.obj = obj;
        if (row.isMapKey) {
            op.keyActor = detail::kMapKey;
            op.keyCounter = ops.keys.intern(row.key, ops.arena);
        } else {
            op.keyActor = row.elem.actor;
            op.keyCounter = row.elem.counter;
        }
        op.insert = row.insert;
        op.action = row.action;
        op.setValue(row.value, ops.arena);
        op.expand = row.expand;
        std::uint32_t idx = ops.appendRow(op);
        if (row.markName)
            ops.setMarkName(idx, ops.keys.intern(*row.markName, ops.arena));
        for (const Id& s : row.succ)
            ops.addSuccessor(idx, s, false);
        if (row.value.code == codec::kCounter && row.action == detail::kSet && !row.succ.empty())
            counters.push_back(idx);
        if (detail::isMake(row.action))
            ops.createObject(row.id, row.action);
    }
    ops.recountCounterSuccessors(counters);
    ops.adoptObjectOrder(objectsWithRows);
    objectsWithRows = {};
}

VerifiedChanges Document::Impl::verifiedChanges(const std::array<std::uint8_t, 32>& chunkHash) const {
    VerifiedChanges verified;
    verified.chunkHash = chunkHash;
    const auto& records = history.changes();
    verified.hashes.reserve(records.size());
    verified.startOps.reserve(records.size());
    for (const ChangeRecord& record : records) {
        verified.hashes.push_back(record.hash);
        verified.startOps.push_back(record.startOp);
    }
    return verified;
}

std::optional<VerifiedChanges> Document::verifiedChanges(std::span<const std::uint8_t> saved) const {
    const std::vector<codec::Chunk> chunks = codec::splitChunks(saved);
    if (chunks.size() != 1 || chunks.front().type != codec::ChunkType::Document)
        return std::nullopt;
    return impl_->verifiedChanges(chunks.front().hash);
}

void Document::Impl::loadDocumentChunk(codec::ByteView body, const VerifiedChanges* known) {
    auto chunk = std::make_unique<format::DocumentChunk>(format::parseDocumentChunk(body));
    for (std::size_t i = 0; i < chunk->actors.size(); ++i)
        if (ops.actors.intern(chunk->actors[i]) != i)
            throw Error("actor table not sorted");

    // The change rows need nothing from the operations: they are read on another thread
    // meanwhile. A failure is reported as reading one after the other would: the operations' first.
    detail::ChangeRecords records;
    std::exception_ptr opsFailure;
    std::exception_ptr changesFailure;
    const std::uint64_t opRows = format::estimateOpRows(*chunk);
    codec::runParallel(
        2,
        [&](std::size_t job) {
            try {
                if (job == 0)
                    readOpRows(*chunk, opRows);
                else
                    records = readChangeRecords(*chunk);
            } catch (...) {
                (job == 0 ? opsFailure : changesFailure) = std::current_exception();
            }
        },
        opRows >= kParallelFromOps);
    if (opsFailure)
        std::rethrow_exception(opsFailure);
    if (changesFailure)
        std::rethrow_exception(changesFailure);

    // The column data is no longer needed; free it before the rebuild needs its own memory.
    std::vector<ChangeHash> storedHeads = std::move(chunk->heads);
    chunk.reset();

    // Every change is rebuilt exactly as its author encoded it; its hash must lead to the
    // stored heads, or the document is not what was saved. A chunk verified so before, byte for
    // byte, gives the same hashes again.
    if (known && known->hashes.size() == records.size() && known->startOps.size() == records.size()) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            records[i].hash = known->hashes[i];
            records[i].startOp = known->startOps[i];
        }
    } else {
        hashChanges(ops, records);
    }
    std::vector<bool> hasDependents(records.size(), false);
    for (const auto& rec : records)
        for (std::uint32_t d : rec.deps)
            hasDependents[d] = true;
    std::vector<ChangeHash> heads;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!hasDependents[i])
            heads.push_back(records[i].hash);
    std::sort(heads.begin(), heads.end());
    if (heads != storedHeads)
        throw Error("mismatching heads");
    history.adopt(std::move(records));
}

void Document::Impl::applyChange(const ChangeData& change, const ChangeHash& hash) {
    const auto& actors = change.actors();
    std::vector<std::uint32_t> remap(actors.size(), kNone);
    auto local = [&](std::uint32_t a) {
        if (remap[a] == kNone)
            remap[a] = ops.actors.intern(actors[a]);
        return remap[a];
    };
    auto localId = [&](Id id) { return id.counter == 0 ? id : Id{id.counter, local(id.actor)}; };

    ChangeRecord rec;
    rec.hash = hash;
    rec.actor = local(change.author);
    rec.seq = change.seq;
    rec.startOp = change.startOp;
    rec.maxOp = change.startOp + change.ops.size() - 1;
    rec.time = change.time;
    rec.message = change.message;
    for (const ChangeHash& d : change.deps) {
        std::uint32_t idx = history.find(d);
        if (idx == kNone)
            throw Error("change depends on a change that is missing");
        rec.deps.push_back(idx);
    }
    rec.extra.assign(change.extra.begin(), change.extra.end());
    std::uint32_t author = rec.actor;
    std::uint64_t startOp = rec.startOp;
    history.add(std::move(rec));

    std::vector<Id> preds;
    for (std::size_t i = 0; i < change.ops.size(); ++i) {
        detail::ChangeOp op = change.ops[i];
        op.obj = localId(op.obj);
        if (!op.isMapKey)
            op.elem = localId(op.elem);
        preds.clear();
        for (std::uint32_t p = 0; p < op.predCount; ++p)
            preds.push_back(localId(change.preds[op.predBegin + p]));
        std::uint32_t keyIdx = op.isMapKey ? ops.keys.intern(op.mapKey, ops.arena) : 0;
        std::uint32_t markIdx = op.hasMarkName ? ops.keys.intern(op.markName, ops.arena) : kNone;
        ops.apply(Id{startOp + i, author}, op, preds, keyIdx, markIdx);
    }
}

void Document::Impl::mergeFrom(const Impl& other) {
    if (hasPending())
        throw Error("commit pending changes before merging");
    const auto& theirs = other.history.changes();
    // Depth-first from their heads (ascending hash, dependencies in stored order) down to
    // what we already have; the reverse of that order, made causal by applyChanges, is the
    // order the reference applies (and later saves) merged changes in.
    std::vector<std::uint32_t> stack = other.history.headIndexes();
    std::vector<bool> seen(theirs.size(), false);
    std::vector<std::uint32_t> found;
    while (!stack.empty()) {
        std::uint32_t c = stack.back();
        stack.pop_back();
        if (seen[c] || history.contains(theirs[c].hash))
            continue;
        seen[c] = true;
        found.push_back(c);
        stack.insert(stack.end(), theirs[c].deps.begin(), theirs[c].deps.end());
    }
    std::reverse(found.begin(), found.end());
    if (found.empty())
        return;
    std::vector<bool> wanted(theirs.size(), false);
    for (std::uint32_t c : found)
        wanted[c] = true;
    std::vector<std::optional<Incoming>> rebuilt(theirs.size());
    detail::rebuildChanges(other.ops, theirs, other.pendingRange(), &wanted,
                           [&](std::uint32_t c, ChangeData& change) {
                               for (std::uint32_t d : theirs[c].deps)
                                   change.deps.push_back(theirs[d].hash);
                               rebuilt[c] = Incoming{std::move(change), theirs[c].hash};
                           });
    std::vector<Incoming> ordered;
    for (std::uint32_t c : found)
        ordered.push_back(std::move(*rebuilt[c]));
    if (!applyChanges(std::move(ordered)).empty())
        throw Error("merged change depends on a change that is missing");
}

std::vector<Document::Impl::Incoming> Document::Impl::applyChanges(std::vector<Incoming> changes) {
    // First in, first out: the changes that are ready, in the given order; each applied change
    // then releases the changes waiting for it, in the given order again.
    std::unordered_map<ChangeHash, std::size_t, detail::ChangeHashHasher> position;
    std::vector<std::size_t> missing(changes.size(), 0);
    std::unordered_map<ChangeHash, std::vector<std::size_t>, detail::ChangeHashHasher> waitingFor;
    std::deque<std::size_t> ready;
    std::vector<bool> skip(changes.size(), false);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Incoming& in = changes[i];
        if (history.contains(in.hash) || !position.emplace(in.hash, i).second) {
            skip[i] = true;
            continue;
        }
        for (const ChangeHash& d : in.change.deps) {
            if (!history.contains(d)) {
                ++missing[i];
                waitingFor[d].push_back(i);
            }
        }
        if (missing[i] == 0)
            ready.push_back(i);
    }
    std::vector<std::size_t> released;
    while (!ready.empty()) {
        std::size_t i = ready.front();
        ready.pop_front();
        applyChange(changes[i].change, changes[i].hash);
        skip[i] = true;
        auto it = waitingFor.find(changes[i].hash);
        if (it == waitingFor.end())
            continue;
        released.clear();
        for (std::size_t w : it->second)
            if (--missing[w] == 0)
                released.push_back(w);
        std::sort(released.begin(), released.end());
        ready.insert(ready.end(), released.begin(), released.end());
    }
    std::vector<Incoming> left;
    for (std::size_t i = 0; i < changes.size(); ++i)
        if (!skip[i])
            left.push_back(std::move(changes[i]));
    return left;
}

std::vector<std::uint8_t> Document::save() const {
    return format::encodeDocumentChunk(impl_->ops, impl_->history, impl_->pendingRange(), kCompressThreshold,
                                       &impl_->saveCache);
}

std::vector<std::uint8_t> Document::saveNoCompress() const {
    return format::encodeDocumentChunk(impl_->ops, impl_->history, impl_->pendingRange(), 0);
}

std::optional<ChangeHash> Document::commit(std::int64_t timeSeconds, std::optional<std::string> message) {
    Impl& d = *impl_;
    if (!d.hasPending())
        return std::nullopt;
    ChangeData& change = d.pending;
    change.actorList = &d.ops.actors.list();
    change.author = d.actor;
    change.seq = d.history.lastSeq(d.actor) + 1;
    change.startOp = d.pendingStart;
    change.time = timeSeconds;
    // An empty message is kept as a message: the change bytes are the same as with none, but
    // the document records it, as the reference does.
    change.message = std::move(message);
    // The current heads, and always the author's own previous change (as the reference
    // does), even when a merged change already depends on it.
    std::vector<std::uint32_t> heads = d.history.headIndexes();
    std::uint32_t previous = d.history.lastChange(d.actor);
    if (previous != kNone && std::find(heads.begin(), heads.end(), previous) == heads.end()) {
        heads.push_back(previous);
        std::sort(heads.begin(), heads.end(),
                  [&](auto a, auto b) { return d.history.changes()[a].hash < d.history.changes()[b].hash; });
    }
    for (std::uint32_t h : heads)
        change.deps.push_back(d.history.changes()[h].hash);
    ChangeHash hash =
        toChangeHash(codec::chunkHash(codec::ChunkType::Change, format::encodeChangeBody(change)));

    ChangeRecord rec;
    rec.hash = hash;
    rec.actor = d.actor;
    rec.seq = change.seq;
    rec.startOp = change.startOp;
    rec.maxOp = change.maxOp();
    rec.time = change.time;
    rec.message = change.message;
    rec.deps = heads;
    d.history.add(std::move(rec));
    d.pending = ChangeData{};
    return hash;
}

bool Document::hasPendingChanges() const {
    return impl_->hasPending();
}

void Document::reserveEdits(std::size_t operations) {
    std::vector<detail::ChangeOp>& edits = impl_->pending.ops;
    edits.reserve(edits.size() + operations);
}

void Document::merge(const Document& other) {
    if (&other == this)
        return;
    impl_->mergeFrom(*other.impl_);
}

const ActorId& Document::actor() const {
    return impl_->actorId;
}

void Document::setActor(ActorId actor) {
    if (impl_->hasPending())
        throw Error("cannot change the actor while there are pending edits");
    impl_->actorId = std::move(actor);
    impl_->actor = kNone;
}

std::vector<ChangeHash> Document::heads() const {
    return impl_->history.heads();
}

std::size_t Document::changeCount() const {
    return impl_->history.changes().size();
}

std::vector<ChangeInfo> Document::changes() const {
    std::vector<ChangeInfo> out;
    const auto& records = impl_->history.changes();
    for (const auto& rec : records) {
        ChangeInfo info;
        info.hash = rec.hash;
        info.actor = impl_->ops.actors[rec.actor];
        info.seq = rec.seq;
        info.startOp = rec.startOp;
        info.time = rec.time;
        info.message = rec.message.get();
        for (std::uint32_t d : rec.deps)
            info.deps.push_back(records[d].hash);
        std::sort(info.deps.begin(), info.deps.end());
        info.numOps = rec.numOps();
        out.push_back(std::move(info));
    }
    return out;
}

std::vector<std::vector<std::uint8_t>> Document::changeChunks() const {
    const auto& records = impl_->history.changes();
    std::vector<std::vector<std::uint8_t>> out;
    detail::rebuildChanges(
        impl_->ops, records, impl_->pendingRange(), nullptr, [&](std::uint32_t c, ChangeData& change) {
            for (std::uint32_t d : records[c].deps)
                change.deps.push_back(records[d].hash);
            out.push_back(codec::writeChunk(codec::ChunkType::Change, format::encodeChangeBody(change)));
        });
    return out;
}

} // namespace automerge
