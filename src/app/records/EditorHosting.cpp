/*
 * Supplies the fixed resource address of the record editor's QML file.
 */
#include "EditorHosting.h"

namespace quorva {

QUrl EditorHosting::recordEditorUrl() const {
    return QUrl(QStringLiteral("qrc:/Quorva/editor/RecordEditor.qml"));
}

} // namespace quorva
