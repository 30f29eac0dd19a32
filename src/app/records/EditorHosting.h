#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quorva {

// Where a record editor's host finds the module's record editor, which it makes with the record
// and the host's actions as initial properties.
class EditorHosting : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl recordEditorUrl READ recordEditorUrl CONSTANT)

public:
    explicit EditorHosting(QObject* parent = nullptr) : QObject(parent) {}

    QUrl recordEditorUrl() const;
};

} // namespace quorva
