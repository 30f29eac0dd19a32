// Loading with change hashes verified before: they serve only a chunk of the very bytes they were
// taken from, the heads are still checked, and anything else is verified in full.

#include "automerge/document.h"

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <algorithm>
#include <string>

namespace automerge::test {
namespace {

const ActorId kA = ActorId::fromHex("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const ActorId kB = ActorId::fromHex("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

using Bytes = std::vector<std::uint8_t>;

// Two writers' changes merged, one of them with a message, saved as one document chunk.
Bytes mergedHistory() {
    Document a(kA);
    a.put(ROOT, "title", ScalarValue::str("first"));
    a.commit(1000, "note aaaa");
    Document b(kB);
    b.merge(a);
    b.put(ROOT, "count", ScalarValue::integer(2));
    b.commit(1001);
    a.put(ROOT, "title", ScalarValue::str("second"));
    a.commit(1002);
    a.merge(b);
    return a.saveNoCompress();
}

// The same bytes with `from` replaced by `to` (of the same length) and the chunk's checksum made
// right again: a file that passes the checksum but holds other content.
Bytes withReplacedText(Bytes bytes, const std::string& from, const std::string& to) {
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    EXPECT_NE(at, bytes.end());
    std::copy(to.begin(), to.end(), at);
    // The checksum is the first four bytes of the SHA-256 of everything after magic and checksum.
    unsigned char digest[SHA256_DIGEST_LENGTH];
    ::SHA256(bytes.data() + 8, bytes.size() - 8, digest);
    std::copy(digest, digest + 4, bytes.begin() + 4);
    return bytes;
}

std::vector<ChangeHash> hashesOf(const Document& document) {
    std::vector<ChangeHash> hashes;
    for (const ChangeInfo& change : document.changes())
        hashes.push_back(change.hash);
    return hashes;
}

TEST(VerifiedChanges, ALoadEstablishesWhatTheSavingDocumentTells) {
    Document saved = Document::load(mergedHistory());
    const Bytes bytes = saved.saveNoCompress();
    const std::optional<VerifiedChanges> told = saved.verifiedChanges(bytes);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->hashes, hashesOf(saved));

    std::optional<VerifiedChanges> established;
    const Document loaded = Document::load(bytes, nullptr, &established);
    ASSERT_TRUE(established);
    EXPECT_EQ(*established, *told);
    // A compressed save is other bytes with the same changes.
    const Bytes compressed = saved.save();
    const std::optional<VerifiedChanges> toldCompressed = saved.verifiedChanges(compressed);
    ASSERT_TRUE(toldCompressed);
    EXPECT_EQ(toldCompressed->hashes, told->hashes);
    EXPECT_EQ(toldCompressed->chunkHash == told->chunkHash, compressed == bytes);
}

TEST(VerifiedChanges, KnownHashesServeTheSameBytesAndNothingElse) {
    const Bytes bytes = mergedHistory();
    std::optional<VerifiedChanges> verified;
    const Document reference = Document::load(bytes, nullptr, &verified);
    ASSERT_TRUE(verified);

    std::optional<VerifiedChanges> again;
    const Document fromKnown = Document::load(bytes, &*verified, &again);
    EXPECT_EQ(hashesOf(fromKnown), hashesOf(reference));
    EXPECT_EQ(fromKnown.heads(), reference.heads());
    EXPECT_EQ(fromKnown.get(ROOT, "title")->scalar().asStr(), "second");
    EXPECT_EQ(again, verified);

    // Hashes that do not lead to the stored heads are refused even for the same bytes.
    VerifiedChanges wrong = *verified;
    wrong.hashes.back().bytes[0] ^= 1; // the last change is a head
    EXPECT_THROW(Document::load(bytes, &wrong, nullptr), Error);

    // For other bytes the known hashes are not used at all: they are verified in full.
    Document other(kB);
    other.put(ROOT, "title", ScalarValue::str("other"));
    other.commit(2000);
    const Bytes otherBytes = other.saveNoCompress();
    std::optional<VerifiedChanges> ofOther;
    const Document loadedOther = Document::load(otherBytes, &wrong, &ofOther);
    EXPECT_EQ(hashesOf(loadedOther), hashesOf(other));
    ASSERT_TRUE(ofOther);
    EXPECT_NE(ofOther->chunkHash, verified->chunkHash);
}

TEST(VerifiedChanges, ContentChangedBehindAValidChecksumIsRefusedDespiteKnownHashes) {
    const Bytes bytes = mergedHistory();
    std::optional<VerifiedChanges> verified;
    Document::load(bytes, nullptr, &verified);
    ASSERT_TRUE(verified);
    // A change's message is part of its hash: the stored heads no longer follow from the changes.
    const Bytes tampered = withReplacedText(bytes, "note aaaa", "note aaab");
    EXPECT_THROW(Document::load(tampered, nullptr, nullptr), Error);
    EXPECT_THROW(Document::load(tampered, &*verified, nullptr), Error);
}

TEST(VerifiedChanges, OnlyAFileOfOneDocumentChunkEstablishesAnything) {
    Document document(kA);
    document.put(ROOT, "title", ScalarValue::str("first"));
    document.commit(1000);
    Bytes twoChunks = document.saveNoCompress();
    for (const Bytes& change : document.changeChunks())
        twoChunks.insert(twoChunks.end(), change.begin(), change.end());
    std::optional<VerifiedChanges> established = VerifiedChanges{};
    const Document loaded = Document::load(twoChunks, nullptr, &established);
    EXPECT_EQ(loaded.get(ROOT, "title")->scalar().asStr(), "first");
    EXPECT_FALSE(established);
    EXPECT_FALSE(document.verifiedChanges(document.changeChunks().front()));
}

} // namespace
} // namespace automerge::test
