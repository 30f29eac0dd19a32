#pragma once

#include <QList>
#include <QSettings>
#include <QUuid>

#include <memory>
#include <optional>

namespace quorva {

// The tags most recently used to start a timer, most recent first, at most four, in the settings
// that the application shares with its shortcuts and widget actions. Every call reads the setting
// afresh, since other processes write it too.
class RecentTagsStore {
public:
    static const QString key; // "recentTagIds"
    static constexpr qsizetype limit = 4;

    // Without settings (the shared suite could not be opened) nothing is remembered.
    explicit RecentTagsStore(std::shared_ptr<QSettings> defaults = {});

    // The stored identifiers; entries that are not identifiers are skipped, a value that is not a
    // list of texts reads as empty. Not cut to the limit.
    QList<QUuid> load() const;
    // Moves the tag to the front and keeps the first four; without a tag, returns the stored list
    // and writes nothing.
    QList<QUuid> track(const std::optional<QUuid>& tagId);
    // Stores the list as given.
    void save(const QList<QUuid>& ids);

private:
    std::shared_ptr<QSettings> m_defaults;
};

} // namespace quorva
