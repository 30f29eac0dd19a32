#pragma once

#include <QLocale>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/components/TagListModel.h"
#include "app/settings/SettingsMessages.h"
#include "app/state/AppState.h"

namespace quorva {

// The Tags section of the settings sheet: every tag, active ones first, each group in the locale's
// name order; the footer that says why tags cannot change; and the row actions.
class SettingsTagList : public quorva::TagListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by SettingsController")
    Q_PROPERTY(QString footer READ footer NOTIFY footerChanged)
    // The objectName the footer carries: "tagsUnavailableNote", "tagRemovalBlockedNote" or empty.
    Q_PROPERTY(QString footerName READ footerName NOTIFY footerChanged)
    Q_PROPERTY(bool canAddTags READ canAddTags NOTIFY footerChanged)
    Q_PROPERTY(bool removalBlocked READ removalBlocked NOTIFY footerChanged)

public:
    enum Role { ArchivedRole = FirstOwnRole, HasActionsRole, CanDeleteRole };

    SettingsTagList(AppState& state, SettingsMessages& messages, QObject* parent = nullptr);

    // Active tags before archived ones, each group by name in the locale's case-insensitive order;
    // equal names keep their order.
    static QList<Tag> sortedTags(const QList<Tag>& tags, const QLocale& locale = QLocale::system());
    void setLocale(const QLocale& locale);

    QString footer() const;
    QString footerName() const;
    bool canAddTags() const { return !m_state.tagsUnavailable(); }
    bool removalBlocked() const { return m_state.tagRemovalBlockedMessage().has_value(); }
    const QList<Tag>& rows() const { return tags(); }

    // Each acts on the tag as the state knows it now, and does nothing while tags are unreadable
    // or when the tag is gone.
    // Deleting takes two steps: askToDeleteTag() counts the records on the tag and then asks, with
    // deletionConfirmationRequested; only the confirmation calls deleteTag().
    Q_INVOKABLE void askToDeleteTag(const QString& tagId);
    Q_INVOKABLE void deleteTag(const QString& tagId);
    Q_INVOKABLE void archiveTag(const QString& tagId);
    Q_INVOKABLE void unarchiveTag(const QString& tagId);
    Q_INVOKABLE void toggleArchiveTag(const QString& tagId);

    // The question asked before a tag with this many records goes.
    static QString deletionQuestion(int recordCount);

signals:
    void footerChanged();
    void deletionConfirmationRequested(const QString& tagId, const QString& title, const QString& message);

protected:
    QVariant ownData(const Tag& tag, int role) const override;
    QHash<int, QByteArray> ownRoleNames() const override;

private:
    std::optional<Tag> actionableTag(const QString& tagId) const;
    void rebuild();
    QCoro::Task<> runDeletion(Tag tag);
    QCoro::Task<> askAboutDeletion(Tag tag);

    AppState& m_state;
    SettingsMessages& m_messages;
    QLocale m_locale = QLocale::system();
};

} // namespace quorva
