#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorva {

// The settings sheet's two message lines: the red one for the failures of its own actions and the
// green one for an import's outcome. Each stays until the next action that sets or clears it.
class SettingsMessages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by SettingsController")
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorMessageChanged)
    Q_PROPERTY(QString importMessage READ importText NOTIFY importMessageChanged)

public:
    using QObject::QObject;

    const std::optional<QString>& errorMessage() const { return m_error; }
    const std::optional<QString>& importMessage() const { return m_import; }
    QString errorText() const { return m_error.value_or(QString()); }
    QString importText() const { return m_import.value_or(QString()); }

    void setErrorMessage(const std::optional<QString>& message);
    void setImportMessage(const std::optional<QString>& message);

signals:
    void errorMessageChanged();
    void importMessageChanged();

private:
    std::optional<QString> m_error;
    std::optional<QString> m_import;
};

} // namespace quorva
