// The record editor's write path: the debounced save of a running record, the explicit saves, and
// how the tag field's text becomes the record's tag.

#include "RecordEditorController.h"

#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QTimer>

#include "app/state/AppState.h"
#include "shared/tracking/ServiceError.h"

namespace quorva {

void RecordEditorController::scheduleSave() {
    // A finished record is written by Save only.
    if (!isRunning())
        return;
    const QDateTime now = m_clock->now();
    const QDateTime unsavedSince = m_saveDue && m_unsavedSince ? *m_unsavedSince : now;
    cancelScheduledSave();
    // Each key restarts the delay, so that a word is saved once; but typing that never pauses must
    // not stay unsaved until it does.
    if (unsavedSince.msecsTo(now) >= longestSaveWait.count()) {
        ++m_debouncedSavesRunning;
        debouncedSave();
        return;
    }
    m_saveDue = true;
    m_unsavedSince = unsavedSince;
    m_saveTimer = m_clock->startRepeating(saveDelay, [this] {
        if (!m_saveDue)
            return;
        m_saveDue = false;
        m_unsavedSince.reset();
        // The timer is released outside its own tick.
        QTimer::singleShot(0, this, [this] {
            m_saveTimer.reset();
            ++m_debouncedSavesRunning;
            debouncedSave();
        });
    });
}

void RecordEditorController::cancelScheduledSave() {
    m_saveDue = false;
    m_unsavedSince.reset();
    m_saveTimer.reset();
}

bool RecordEditorController::areEditsWritten() const {
    return !m_saveTimer && m_debouncedSavesRunning == 0 && m_writes.isIdle();
}

QCoro::Task<> RecordEditorController::writeEditsNow() {
    const QPointer<RecordEditorController> self(this);
    saveScheduledNow();
    const QDeadlineTimer deadline(std::chrono::seconds(3));
    while (self && !self->areEditsWritten() && !deadline.hasExpired())
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
}

QCoro::Task<> writeEditsOf(QPointer<RecordEditorController> editor) {
    if (editor)
        co_await editor->writeEditsNow();
}

bool RecordEditorController::typedTagAwaitsSave() const {
    return isRunning() && m_tagInput != m_tagFieldBaseline;
}

void RecordEditorController::saveScheduledNow() {
    const bool tagTyped = typedTagAwaitsSave();
    // When the delay has already run out, the save is queued and about to start by itself.
    if ((!m_saveTimer || !m_saveDue) && !tagTyped)
        return;
    startSaveNow(tagTyped);
}

void RecordEditorController::applyTypedTag() {
    if (typedTagAwaitsSave())
        startSaveNow(true);
}

void RecordEditorController::startSaveNow(bool applyingTag) {
    cancelScheduledSave();
    ++m_debouncedSavesRunning;
    debouncedSave(applyingTag);
}

QCoro::Task<> RecordEditorController::debouncedSave(bool applyingTag) {
    // A button action writes the edits itself. A comment above its limit is not saved, which the
    // editor says under the comment instead of a notice per key.
    if (!m_actionInFlight && m_editedComment.size() <= TimeRecord::maximumCommentLength) {
        std::function<QCoro::Task<EditorSaveOutcome>()> save = [this, applyingTag] {
            return performSave(applyingTag, true);
        };
        const EditorSaveOutcome outcome = co_await m_writes.run<EditorSaveOutcome>(std::move(save));
        // No button waits for this write, so a failure would go unseen and the edit would look
        // kept; the edit stays in the editor for the next save or the stop.
        if (outcome.kind() != EditorSaveOutcome::Kind::saved && !outcome.reason().isEmpty())
            m_state.reportError(outcome.reason());
    }
    --m_debouncedSavesRunning;
    goAwayIfDone();
}

QCoro::Task<EditorSaveOutcome> RecordEditorController::saveChanges(bool createTag) {
    std::function<QCoro::Task<EditorSaveOutcome>()> save = [this, createTag] {
        return performSave(createTag, !createTag);
    };
    co_return co_await m_writes.run<EditorSaveOutcome>(std::move(save));
}

std::optional<TimeRecord> RecordEditorController::latestKnownVersion() const {
    if (!m_record)
        return std::nullopt;
    const QUuid id = m_record->id();
    for (const QList<TimeRecord>* records : {&m_state.runningTimers(), &m_state.todayRecords()}) {
        for (const TimeRecord& record : *records) {
            if (record.id() == id)
                return record;
        }
    }
    return std::nullopt;
}

void RecordEditorController::followStateUpdates() {
    // Another editor of the same record (the main window's and the mini window's) may attach or
    // remove an image; the strip and the next save follow it.
    auto follow = [this] {
        if (!m_currentRecord)
            return;
        const std::optional<TimeRecord> latest = latestKnownVersion();
        if (latest && latest->images() != m_currentRecord->images()) {
            TimeRecord updated = *m_currentRecord;
            updated.setImages(latest->images());
            setCurrentRecord(updated);
        }
    };
    connect(&m_state, &AppState::runningTimersChanged, this, follow);
    connect(&m_state, &AppState::todayRecordsChanged, this, follow);
}

QCoro::Task<EditorSaveOutcome> RecordEditorController::performSave(bool createTag, bool automatic) {
    if (!m_record)
        co_return EditorSaveOutcome::notSaved(QString());
    const QString fieldText = m_tagInput;
    const QString baseline = m_tagFieldBaseline;
    const QString comment = m_editedComment;
    const QDateTime start = m_editedStart;
    const QDateTime end = m_editedEnd;
    const std::optional<QUuid> matched = m_state.findTagId(fieldText);

    // The freshest version of the record: another editor of it may have written since this one
    // loaded, and writing this editor's old copy would undo that (an image it attached would be
    // dropped and its file orphaned). Fields this editor did not change come from there.
    const auto freshest = [this] {
        return latestKnownVersion().value_or(m_currentRecord.value_or(*m_record));
    };
    const TimeRecord base = freshest();
    const bool dead =
        TagFieldDecision::isDeadTag(base.tagId(), m_state.tagsByID(), m_state.tagsUnavailable());
    TagFieldDecision decision = TagFieldDecision::decide(fieldText, baseline, matched, createTag, dead);

    std::optional<QString> tagWarning;
    if (decision.kind == TagFieldDecision::Kind::create) {
        try {
            const std::optional<QUuid> created = co_await m_state.tagId(fieldText);
            decision = created ? TagFieldDecision::use(*created) : TagFieldDecision::keep();
        } catch (const ServiceError& error) {
            decision = TagFieldDecision::keep();
            tagWarning = QStringLiteral("The tag was not saved. ") + error.message();
        }
    }

    TimeRecord updated = freshest();
    switch (decision.kind) {
    case TagFieldDecision::Kind::use:
        updated.setTagId(decision.tagId);
        break;
    case TagFieldDecision::Kind::clear:
        updated.setTagId(std::nullopt);
        break;
    case TagFieldDecision::Kind::keep:
    case TagFieldDecision::Kind::create:
        break;
    }
    if (comment != m_commentBaseline || updated.comment().value_or(QString()) == comment)
        updated.setComment(comment.isEmpty() ? std::nullopt : std::optional<QString>(comment));
    if (start != m_startBaseline)
        updated.setStartTime(start);
    // A running record's end stays absent whatever the end field shows.
    if (m_record->endTime() && end != m_endBaseline)
        updated.setEndTime(end);

    std::optional<QString> notSavedYet;
    try {
        if (!automatic) {
            co_await m_state.updateRecordThrowing(updated);
        } else {
            const bool written = co_await m_state.autoSaveRunningTimer(updated);
            if (!written)
                co_return EditorSaveOutcome::notSaved(QString());
        }
    } catch (const ServiceError& error) {
        if (error.kind() != ServiceError::Kind::notSavedYet)
            co_return EditorSaveOutcome::notSaved(error.message());
        // Made and kept for want of room: the edit counts as saved, and its notice is told.
        notSavedYet = error.message();
    }

    if (decision.kind != TagFieldDecision::Kind::keep) {
        // A dead tag cleared while an unknown name stands in the field: that name was neither
        // matched nor created, so it must still count as typed, or the next explicit save or Stop
        // would see an untouched field and write the record untagged.
        const bool typedNameLeftOpen = decision.kind == TagFieldDecision::Kind::clear && !fieldText.isEmpty();
        m_tagFieldBaseline = typedNameLeftOpen ? QString() : fieldText;
    }
    m_commentBaseline = comment;
    m_startBaseline = start;
    m_endBaseline = end;
    noteEdits();
    TimeRecord current = updated;
    const std::optional<TimeRecord> latest = latestKnownVersion();
    if (latest)
        current.setImages(latest->images());
    else if (m_currentRecord)
        current.setImages(m_currentRecord->images());
    setCurrentRecord(current);
    tellRecordUpdated(updated);
    if (notSavedYet)
        co_return EditorSaveOutcome::savedNotYetWritten(updated, *notSavedYet);
    if (tagWarning)
        co_return EditorSaveOutcome::savedWithoutTag(updated, *tagWarning);
    co_return EditorSaveOutcome::saved(updated);
}

} // namespace quorva
