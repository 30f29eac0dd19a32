/*
 * Stores the sheet's two message lines and signals a line only when its value differs, so setting
 * the same text twice notifies once.
 */
#include "app/settings/SettingsMessages.h"

namespace quorva {

void SettingsMessages::setErrorMessage(const std::optional<QString>& message) {
    if (m_error == message)
        return;
    m_error = message;
    emit errorMessageChanged();
}

void SettingsMessages::setImportMessage(const std::optional<QString>& message) {
    if (m_import == message)
        return;
    m_import = message;
    emit importMessageChanged();
}

} // namespace quorva
