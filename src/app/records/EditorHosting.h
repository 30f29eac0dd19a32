#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "app/state/CommandResult.h"

namespace quorva {

// What a record editor's host needs: where the record editor lives once it is part of the module,
// and the answer the editor waits for while its host carries out a delete.
class EditorHosting : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl recordEditorUrl READ recordEditorUrl CONSTANT)

public:
    explicit EditorHosting(QObject* parent = nullptr) : QObject(parent) {}

    // The host completes it with the error text ("" on success) once the delete has finished.
    Q_INVOKABLE quorva::CommandResult* pendingResult() const;
    Q_INVOKABLE void completeResult(quorva::CommandResult* result, const QString& error) const;
    // The module's record editor, or an empty address while the module has none.
    QUrl recordEditorUrl() const;
};

} // namespace quorva
