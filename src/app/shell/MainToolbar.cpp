/*
 * Builds the ordered list of toolbar item identifiers and keeps the update pill in step with the
 * update check. The constructor takes the first state directly; later the check's signal runs
 * reconcileUpdatePill, which derives the wanted pill and edits the list only when it differs from
 * the stored one. The pip and pin symbols are not stored but read from their managers on each
 * call.
 */
#include "MainToolbar.h"

#include "MiniWindowManager.h"
#include "UpdateCheckService.h"
#include "WindowPinManager.h"

namespace quorva {

const QString MainToolbar::pipIdentifier = QStringLiteral("pipButton");
const QString MainToolbar::pinIdentifier = QStringLiteral("pinButton");
const QString MainToolbar::settingsIdentifier = QStringLiteral("settingsButton");
const QString MainToolbar::updatePillIdentifier = QStringLiteral("updatePill");

MainToolbar::MainToolbar(UpdateCheckService& updateCheck, WindowPinManager& pin,
                         MiniWindowManager& miniWindow, QObject* parent)
    : QObject(parent), m_updateCheck(updateCheck), m_pin(pin), m_miniWindow(miniWindow) {
    const Pill pill = desiredPill();
    m_pillState = pill.state;
    m_pillVersion = pill.version;
    if (pill.state != PillState::Hidden)
        m_items.append(updatePillIdentifier);
    m_items << pipIdentifier << pinIdentifier << settingsIdentifier;
    connect(&m_updateCheck, &UpdateCheckService::toolbarStateChanged, this,
            &MainToolbar::reconcileUpdatePill);
    connect(&m_pin, &WindowPinManager::isPinnedChanged, this, &MainToolbar::pinSymbolChanged);
    connect(&m_miniWindow, &MiniWindowManager::miniWindowStateChanged, this, &MainToolbar::pipSymbolChanged);
}

QString MainToolbar::pipSymbol() const {
    return m_miniWindow.isOpen() ? QStringLiteral("pip.exit") : QStringLiteral("pip.enter");
}

QString MainToolbar::pinSymbol() const {
    return m_pin.isPinned() ? QStringLiteral("pin.fill") : QStringLiteral("pin");
}

MainToolbar::Pill MainToolbar::desiredPill() const {
    // A known version wins over the prompt, so the pill never has to show both.
    if (const std::optional<QString> version = m_updateCheck.availableVersion())
        return {PillState::UpdateAvailable, *version};
    if (m_updateCheck.shouldShowEnablePrompt())
        return {PillState::EnablePrompt, {}};
    return {};
}

void MainToolbar::reconcileUpdatePill() {
    const Pill desired = desiredPill();
    // The version is compared too: going from 1.1 to 1.2 is a change although the state stays
    // UpdateAvailable.
    if (desired == Pill{m_pillState, m_pillVersion})
        return;
    m_items.removeOne(updatePillIdentifier);
    if (desired.state != PillState::Hidden) {
        // Looked up after the removal, so the index fits the shortened list: with pip, pin and
        // settings left it is 1, and the pill lands between pip and pin.
        const qsizetype pin = m_items.indexOf(pinIdentifier);
        m_items.insert(pin < 0 ? m_items.size() : pin, updatePillIdentifier);
    }
    m_pillState = desired.state;
    m_pillVersion = desired.version;
    emit itemsChanged();
}

} // namespace quorva
