/*
 * Backs a sheet for naming a new tag. The colour and the permission to add are computed on each
 * read from the name and the app state, so both the setter and the state's signals announce them
 * as changed. Adding starts a coroutine that ends by emitting finished().
 */
#include "AddTagSheetController.h"

#include "app/state/AppState.h"
#include "app/state/InstalledAppState.h"
#include "shared/models/TagColorGenerator.h"

namespace quorva {

AddTagSheetController::AddTagSheetController(QObject* parent)
    : AddTagSheetController(installedAppState(), parent) {}

AddTagSheetController::AddTagSheetController(AppState* state, QObject* parent)
    : QObject(parent), m_state(state) {
    if (m_state) {
        connect(m_state, &AppState::tagsChanged, this, &AddTagSheetController::previewColorChanged);
        connect(m_state, &AppState::tagsUnavailableChanged, this, &AddTagSheetController::canAddChanged);
    }
}

void AddTagSheetController::setName(const QString& name) {
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
    emit previewColorChanged();
    emit canAddChanged();
}

QString AddTagSheetController::previewColor() const {
    const QList<Tag> tags = m_state ? m_state->tags() : QList<Tag>();
    return TagColorGenerator::color(m_name.isEmpty() ? QStringLiteral("tag") : m_name, tags);
}

bool AddTagSheetController::canAdd() const {
    return !m_name.isEmpty() && !(m_state && m_state->tagsUnavailable());
}

void AddTagSheetController::add() {
    create(m_name);
}

// The name is taken by value, so typing on while the state creates the tag cannot alter it.
// Without a state nothing is created, and finished() still follows.
QCoro::Task<> AddTagSheetController::create(QString name) {
    if (m_state) {
        const std::optional<Tag> created = co_await m_state->createTag(name);
        Q_UNUSED(created)
    }
    emit finished();
}

} // namespace quorva
