#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorva {

// ColorHex for QML:
//   Colors.fromHex(tag.color)            the tag's colour (opaque black when malformed)
//   Colors.contrastingText(tag.color)    black or white text to draw on it
//   Colors.brandOrangeMuted
class Colors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor brandOrangeMuted READ brandOrangeMuted CONSTANT)

public:
    using QObject::QObject;

    Q_INVOKABLE static QColor fromHex(const QString& text);
    Q_INVOKABLE static QColor contrastingText(const QString& text);
    static QColor brandOrangeMuted();
};

} // namespace quorva
