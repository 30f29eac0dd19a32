#pragma once

#include <QObject>
#include <QtPlugin>

// A well-formed Qt plug-in whose instance answers some other interface: the host must refuse it.
class NotATrayPluginInterface {
public:
    virtual ~NotATrayPluginInterface() = default;
    virtual int answer() const = 0;
};
Q_DECLARE_INTERFACE(NotATrayPluginInterface, "dev.quorva.tests.NotATrayPlugin/1.0")

class NotATrayPlugin : public QObject, public NotATrayPluginInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "dev.quorva.tests.NotATrayPlugin/1.0")
    Q_INTERFACES(NotATrayPluginInterface)

public:
    int answer() const override { return 42; }
};
