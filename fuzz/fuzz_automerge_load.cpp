// libFuzzer entry: loading arbitrary bytes must either give a document or throw
// automerge::Error; anything else (a crash, a sanitizer report, another exception, a hang)
// is a fault. A loaded document is also read whole and saved, since a loader that accepts
// inconsistent data tends to fail only later.
//
// Almost every mutation breaks a chunk checksum, which would keep the fuzzer at the door, so
// each input is loaded twice: as it is, and with the checksums of its plain chunks rewritten
// to match, which lets mutations reach the column decoders and the change rebuilding.
#include "automerge/document.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace {

constexpr std::uint8_t kMagic[] = {0x85, 0x6f, 0x4a, 0x83};

// Rewrites the checksum of every well-framed document or change chunk; stops at the first
// thing that is not one. Compressed chunks are left alone (their checksum covers the inflated
// body).
std::vector<std::uint8_t> withFixedChecksums(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out(data, data + size);
    std::size_t at = 0;
    while (size - at >= 10 && std::equal(kMagic, kMagic + 4, out.begin() + static_cast<std::ptrdiff_t>(at))) {
        const std::size_t typeAt = at + 8;
        std::size_t pos = typeAt + 1;
        std::uint64_t length = 0;
        int shift = 0;
        bool ok = false;
        while (pos < size && shift < 63) {
            const std::uint8_t b = out[pos++];
            length |= std::uint64_t(b & 0x7f) << shift;
            shift += 7;
            if (!(b & 0x80)) {
                ok = true;
                break;
            }
        }
        if (!ok || length > size - pos)
            break;
        const std::size_t end = pos + static_cast<std::size_t>(length);
        if (out[typeAt] <= 1) {
            std::uint8_t hash[SHA256_DIGEST_LENGTH];
            SHA256(out.data() + typeAt, end - typeAt, hash);
            std::copy(hash, hash + 4, out.begin() + static_cast<std::ptrdiff_t>(at + 4));
        }
        at = end;
    }
    return out;
}

void readAll(const automerge::Document& doc, const automerge::ObjId& obj, int depth) {
    if (depth > 64)
        return;
    const auto visit = [&](const automerge::Value& v) {
        if (v.isObject())
            readAll(doc, v.objId(), depth + 1);
    };
    switch (doc.objectType(obj)) {
    case automerge::ObjType::Map:
    case automerge::ObjType::Table:
        for (const auto& key : doc.keys(obj))
            for (const auto& v : doc.getAll(obj, key))
                visit(v);
        break;
    case automerge::ObjType::List:
        for (const auto& v : doc.items(obj))
            visit(v);
        break;
    case automerge::ObjType::Text:
        (void)doc.text(obj);
        break;
    }
}

void loadAndUse(std::span<const std::uint8_t> bytes) {
    std::optional<automerge::Document> doc;
    try {
        doc.emplace(automerge::Document::load(bytes));
    } catch (const automerge::Error&) {
        return;
    }
    try {
        readAll(*doc, automerge::ROOT, 0);
        const auto saved = doc->save();
        // Our own save of a document we accepted must load again.
        (void)automerge::Document::load(saved);
    } catch (const automerge::Error&) {
        // Reading or re-saving an accepted document must not fail.
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    loadAndUse(std::span<const std::uint8_t>(data, size));
    const auto fixed = withFixedChecksums(data, size);
    if (!std::equal(fixed.begin(), fixed.end(), data))
        loadAndUse(fixed);
    return 0;
}
