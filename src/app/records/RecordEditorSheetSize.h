#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "RecordFormat.h"

namespace quorva {

// The record editor sheet's size over its window, offered to RecordEditorSheet.
class RecordEditorSheetSize : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit RecordEditorSheetSize(QObject* parent = nullptr) : QObject(parent) {}

    // {minWidth, maxWidth} of the sheet over a window this wide.
    Q_INVOKABLE static QVariantMap widthBounds(double windowWidth) {
        const RecordFormat::WidthBounds bounds = RecordFormat::editorSheetWidthBounds(windowWidth);
        return {{QStringLiteral("minWidth"), bounds.minWidth}, {QStringLiteral("maxWidth"), bounds.maxWidth}};
    }
    Q_INVOKABLE static double fittedWidth(double idealWidth, double minWidth, double maxWidth) {
        return RecordFormat::fittedWidth(idealWidth, {minWidth, maxWidth});
    }
    Q_INVOKABLE static double fittedHeight(double contentHeight, double windowHeight) {
        return RecordFormat::editorSheetHeight(contentHeight, windowHeight);
    }
};

} // namespace quorva
