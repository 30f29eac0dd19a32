#pragma once

#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

#include "shared/models/Tag.h"
#include "shared/models/TimeRecord.h"

namespace quorva {

// What a save does with the record's tag.
struct TagFieldDecision {
    enum class Kind { use, keep, clear, create };
    Kind kind = Kind::keep;
    QUuid tagId; // for `use`

    static TagFieldDecision use(const QUuid& id) { return {Kind::use, id}; }
    static TagFieldDecision keep() { return {Kind::keep, {}}; }
    static TagFieldDecision clear() { return {Kind::clear, {}}; }
    static TagFieldDecision create() { return {Kind::create, {}}; }

    // A tag deleted while the record still points to it. Nothing counts as dead while the tags
    // cannot be read.
    static bool isDeadTag(const std::optional<QUuid>& tagId, const QHash<QUuid, Tag>& knownTags,
                          bool tagsUnavailable);

    // The table every save runs through, first match wins; texts compare exactly.
    static TagFieldDecision decide(const QString& fieldText, const QString& baseline,
                                   const std::optional<QUuid>& matched, bool createTag, bool dead);

    friend bool operator==(const TagFieldDecision&, const TagFieldDecision&) = default;
};

// The result of one save of the editor.
class EditorSaveOutcome {
public:
    // savedNotYetWritten: made and kept by the store, which the disk had no room for yet.
    enum class Kind { saved, savedWithoutTag, savedNotYetWritten, notSaved };

    static EditorSaveOutcome saved(TimeRecord record) { return {Kind::saved, std::move(record), {}}; }
    static EditorSaveOutcome savedWithoutTag(TimeRecord record, QString reason) {
        return {Kind::savedWithoutTag, std::move(record), std::move(reason)};
    }
    static EditorSaveOutcome savedNotYetWritten(TimeRecord record, QString notice) {
        return {Kind::savedNotYetWritten, std::move(record), std::move(notice)};
    }
    static EditorSaveOutcome notSaved(QString reason) {
        return {Kind::notSaved, std::nullopt, std::move(reason)};
    }

    Kind kind() const { return m_kind; }
    // The written record (all but notSaved).
    const std::optional<TimeRecord>& recordToStop() const { return m_record; }
    const QString& reason() const { return m_reason; }

    friend bool operator==(const EditorSaveOutcome&, const EditorSaveOutcome&) = default;

private:
    EditorSaveOutcome(Kind kind, std::optional<TimeRecord> record, QString reason)
        : m_kind(kind), m_record(std::move(record)), m_reason(std::move(reason)) {}

    Kind m_kind;
    std::optional<TimeRecord> m_record;
    QString m_reason;
};

} // namespace quorva
