#pragma once

#include <QByteArray>
#include <QUuid>

#include <optional>
#include <vector>

namespace quorva {

// A Bloom filter of record identifiers: it rules out for certain that a month holds a record, and
// answers "maybe" otherwise. With two bytes per record and eight probes about one lookup in 2,000
// answers "maybe" for a record the month does not hold. It keeps the month summaries small: a
// command reads and writes them whole, and they must not grow with the history as fast as it does.
class RecordIdFilter {
public:
    // Where an identifier's bits lie in any filter: worked out once, it is looked up in many.
    struct Probe {
        quint64 first;
        quint64 step;
    };

    static RecordIdFilter of(const std::vector<QUuid>& ids);
    // Absent for a size that no filter has.
    static std::optional<RecordIdFilter> fromBytes(QByteArray bits);
    static Probe probeOf(const QUuid& id);

    bool mayContain(const QUuid& id) const { return mayContain(probeOf(id)); }
    bool mayContain(const Probe& probe) const;
    const QByteArray& bytes() const { return m_bits; }

    friend bool operator==(const RecordIdFilter&, const RecordIdFilter&) = default;

private:
    explicit RecordIdFilter(QByteArray bits) : m_bits(std::move(bits)) {}

    QByteArray m_bits;
};

} // namespace quorva
