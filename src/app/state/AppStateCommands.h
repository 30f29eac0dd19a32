#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "app/state/AppState.h"
#include "app/state/CommandResult.h"

namespace quorva {

// The commands of AppState in the form QML calls them: identifiers and names as text, records as
// the JSON objects of TimeRecord, and every outcome as a CommandResult that reports its error text
// (empty on success) when the command has finished.
class AppStateCommands : public QObject {
    Q_OBJECT

public:
    explicit AppStateCommands(AppState& state, QObject* parent = nullptr);

    // An empty tag identifier or comment stands for none.
    Q_INVOKABLE quorva::CommandResult* startTimer(const QString& tagId, const QString& comment);
    Q_INVOKABLE quorva::CommandResult* startTimerWithTagName(const QString& tagName, const QString& comment);
    Q_INVOKABLE quorva::CommandResult* stopTimer(const QString& recordId);
    Q_INVOKABLE quorva::CommandResult* stopAllTimers();
    Q_INVOKABLE quorva::CommandResult* createTag(const QString& name);
    Q_INVOKABLE quorva::CommandResult* deleteTag(const QString& tagId);
    Q_INVOKABLE quorva::CommandResult* toggleArchiveTag(const QString& tagId);
    Q_INVOKABLE quorva::CommandResult* renameTag(const QString& tagId, const QString& newName);
    Q_INVOKABLE quorva::CommandResult* updateRecord(const QVariantMap& record);
    Q_INVOKABLE quorva::CommandResult* softDeleteRecord(const QVariantMap& record);
    Q_INVOKABLE quorva::CommandResult* undoDelete(const QString& recordId);
    Q_INVOKABLE void confirmDelete(const QString& recordId);
    Q_INVOKABLE void dismissError(const QString& noticeId);
    Q_INVOKABLE quorva::CommandResult* loadData();

private:
    CommandResult* finishedWith(const std::optional<QString>& error);

    AppState& m_state;
};

} // namespace quorva
