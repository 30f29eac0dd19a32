#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "RecordEditorController.h"

namespace quorva {

// What a QML record editor holds: it makes the editor's controller, and when the view goes away it
// lets the controller finish the writes it accepted (a save 0.3 s after the last key, a stop, an
// image) before the controller goes too.
class RecordEditorHandle : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(quorva::RecordEditorController* controller READ controller CONSTANT)

public:
    explicit RecordEditorHandle(QObject* parent = nullptr);
    ~RecordEditorHandle() override;

    RecordEditorController* controller() const { return m_controller; }

    // The clock every editor made from now on uses (tests move time by hand); the wall clock when
    // none was set.
    static void setClock(std::shared_ptr<Clock> clock);

    void classBegin() override;
    void componentComplete() override {}

private:
    QPointer<RecordEditorController> m_controller;
};

} // namespace quorva
