#include "shared/tracking/RecentTagsStore.h"

#include "shared/utilities/UuidText.h"

#include <QStringList>

namespace quorva {

const QString RecentTagsStore::key = QStringLiteral("recentTagIds");

RecentTagsStore::RecentTagsStore(std::shared_ptr<QSettings> defaults) : m_defaults(std::move(defaults)) {}

QList<QUuid> RecentTagsStore::load() const {
    if (!m_defaults)
        return {};
    // Another process may have written the file since this one last read it.
    m_defaults->sync();
    const QVariant value = m_defaults->value(key);
    QStringList texts;
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QStringList>()) {
        texts = value.toStringList();
    } else if (type == QMetaType::fromType<QVariantList>()) {
        for (const QVariant& entry : value.toList()) {
            if (entry.metaType() != QMetaType::fromType<QString>())
                return {};
            texts.append(entry.toString());
        }
    } else if (type == QMetaType::fromType<QString>()) {
        // A settings file gives a list of one entry back as a plain text.
        texts.append(value.toString());
    } else {
        return {};
    }
    QList<QUuid> ids;
    for (const QString& text : texts) {
        if (const std::optional<QUuid> id = UuidText::parse(text))
            ids.append(*id);
    }
    return ids;
}

QList<QUuid> RecentTagsStore::track(const std::optional<QUuid>& tagId) {
    QList<QUuid> ids = load();
    if (!tagId)
        return ids;
    const QList<QUuid> before = ids;
    ids.removeAll(*tagId);
    ids.prepend(*tagId);
    if (ids.size() > limit)
        ids.resize(limit);
    // The same tag again (the usual case) changes nothing: the settings file is not written and synced.
    if (ids != before)
        save(ids);
    return ids;
}

void RecentTagsStore::save(const QList<QUuid>& ids) {
    if (!m_defaults)
        return;
    QStringList texts;
    texts.reserve(ids.size());
    for (const QUuid& id : ids)
        texts.append(UuidText::format(id));
    m_defaults->setValue(key, texts);
    m_defaults->sync();
}

} // namespace quorva
