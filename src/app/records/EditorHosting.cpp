#include "EditorHosting.h"

#include <QFile>

#include <optional>

namespace quorva {

QUrl EditorHosting::recordEditorUrl() const {
    static const QString path = QStringLiteral(":/Quorva/editor/RecordEditor.qml");
    return QFile::exists(path) ? QUrl(QStringLiteral("qrc") + path) : QUrl();
}

CommandResult* EditorHosting::pendingResult() const {
    return new CommandResult;
}

void EditorHosting::completeResult(CommandResult* result, const QString& error) const {
    if (result && !result->isDone())
        result->complete(error.isEmpty() ? std::nullopt : std::optional<QString>(error));
}

} // namespace quorva
