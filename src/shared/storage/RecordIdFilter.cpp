#include "shared/storage/RecordIdFilter.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace quorva {

namespace {

constexpr int bitsPerRecord = 16;
constexpr int probes = 8;
constexpr qsizetype minimumBytes = 8;

// Identifiers need not be random (imported ones may count up), so both halves are mixed first.
quint64 mix(quint64 value) {
    value ^= value >> 30;
    value *= 0xbf58476d1ce4e5b9ULL;
    value ^= value >> 27;
    value *= 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

} // namespace

RecordIdFilter::Probe RecordIdFilter::probeOf(const QUuid& id) {
    // The identifier's RFC 4122 bytes, which the filters kept in files were made from, read in two
    // halves in memory order; made in place, as a lookup in every month must not allocate.
    std::array<uchar, 16> raw{};
    qToBigEndian(id.data1, raw.data());
    qToBigEndian(id.data2, raw.data() + 4);
    qToBigEndian(id.data3, raw.data() + 6);
    std::copy_n(id.data4, 8, raw.data() + 8);
    quint64 high = 0;
    quint64 low = 0;
    std::memcpy(&high, raw.data(), sizeof high);
    std::memcpy(&low, raw.data() + sizeof high, sizeof low);
    const quint64 first = mix(high ^ mix(low));
    return {first, mix(first + 0x9e3779b97f4a7c15ULL) | 1};
}

RecordIdFilter RecordIdFilter::of(const std::vector<QUuid>& ids) {
    const qsizetype bytes = std::max(minimumBytes, qsizetype(ids.size()) * bitsPerRecord / 8);
    QByteArray bits(bytes, '\0');
    const quint64 bitCount = quint64(bytes) * 8;
    for (const QUuid& id : ids) {
        const Probe probe = probeOf(id);
        for (int i = 0; i < probes; ++i) {
            const quint64 bit = (probe.first + quint64(i) * probe.step) % bitCount;
            bits[qsizetype(bit / 8)] = char(quint8(bits[qsizetype(bit / 8)]) | quint8(1u << (bit % 8)));
        }
    }
    return RecordIdFilter(std::move(bits));
}

std::optional<RecordIdFilter> RecordIdFilter::fromBytes(QByteArray bits) {
    if (bits.size() < minimumBytes)
        return std::nullopt;
    return RecordIdFilter(std::move(bits));
}

bool RecordIdFilter::mayContain(const Probe& probe) const {
    const quint64 bitCount = quint64(m_bits.size()) * 8;
    for (int i = 0; i < probes; ++i) {
        const quint64 bit = (probe.first + quint64(i) * probe.step) % bitCount;
        if ((quint8(m_bits[qsizetype(bit / 8)]) & (1u << (bit % 8))) == 0)
            return false;
    }
    return true;
}

} // namespace quorva
