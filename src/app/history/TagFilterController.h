#pragma once

#include <QHash>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "HistoryRules.h"
#include "shared/models/Tag.h"

namespace quorva {

// The history's tag filter: the chips in display order (unarchived tags by name, then archived
// ones), the search, the "show all" / "hide unselected" mode, which chips are shown, the selection
// they edit, and the drag across chips that selects or deselects a whole run at once.
//
// Chips are named by keys: "untagged" for the chip of records without a tag, and a tag's
// identifier in upper-case text for the others.
class TagFilterController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY chipsChanged)
    Q_PROPERTY(bool showUnselected READ showUnselected WRITE setShowUnselected NOTIFY chipsChanged)
    Q_PROPERTY(bool showUntagged READ showUntagged WRITE setShowUntagged NOTIFY selectionChanged)
    Q_PROPERTY(QStringList selectedTagIds READ selectedTagIds NOTIFY selectionChanged)
    // The shown chips in order: key, title, color, textColor, selected, archived, dragActive.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY chipsChanged)
    // The same chips by key, and the keys alone in order: a view keeps one item per key while
    // only the chips' looks change (selection, drag run).
    Q_PROPERTY(QVariantMap chipsByKey READ chipsByKey NOTIFY chipsChanged)
    Q_PROPERTY(QStringList chipKeys READ orderedKeys NOTIFY chipsChanged)
    Q_PROPERTY(bool chipAreaVisible READ chipAreaVisible NOTIFY chipsChanged)
    Q_PROPERTY(bool isDragging READ isDragging NOTIFY chipsChanged)
    // The chip that Return in the search field picks: while a search is typed, the shown tag of
    // that very name, else the first tag shown; "" without a search or a match.
    Q_PROPERTY(QString suggestedKey READ suggestedKey NOTIFY chipsChanged)

public:
    static constexpr double hitPadding = 4;
    static inline const QString untaggedKey = QStringLiteral("untagged");

    explicit TagFilterController(QObject* parent = nullptr);

    void setTags(const QList<Tag>& tags);
    const TagSelection& selection() const { return m_selection; }
    void setSelection(const TagSelection& selection);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    bool showUnselected() const { return m_showUnselected; }
    void setShowUnselected(bool show);
    bool showUntagged() const { return m_selection.includeUntagged; }
    void setShowUntagged(bool show);
    QStringList selectedTagIds() const;
    QVariantList chips() const;
    QVariantMap chipsByKey() const;
    bool chipAreaVisible() const;
    bool isDragging() const { return m_dragging; }

    // The shown chips' keys in order.
    QStringList orderedKeys() const;
    bool allTagsSelected() const;
    QString suggestedKey() const;

    Q_INVOKABLE void toggle(const QString& key);
    Q_INVOKABLE void removeFromSelection(const QString& tagId);
    // Return in the search field: the suggested tag joins the selection (and stays in it when it was
    // there). Whether there was a suggestion.
    Q_INVOKABLE bool takeSuggestion();
    // Where a chip lies, in the chip area's coordinates (its bare frame; the hit area grows it by
    // four points on each side so neighbours meet).
    Q_INVOKABLE void setChipFrame(const QString& key, const QRectF& frame);
    // The key of the shown chip whose hit area holds the point, or "".
    Q_INVOKABLE QString chipAt(double x, double y) const;
    // A drag over the chip area that began at (startX, startY) is now at (x, y).
    Q_INVOKABLE void dragMoved(double startX, double startY, double x, double y);
    Q_INVOKABLE void dragEnded();

signals:
    void chipsChanged();
    void selectionChanged();

private:
    QList<Tag> displayedTags() const;
    bool untaggedChipShown() const;
    bool isSelected(const QString& key) const;
    void updateDragRun();

    QList<Tag> m_sortedTags;
    TagSelection m_selection;
    QString m_searchText;
    bool m_showUnselected = false;
    QHash<QString, QRectF> m_hitAreas;
    bool m_dragging = false;
    std::optional<QString> m_dragStart;
    std::optional<QString> m_dragCurrent;
    QSet<QString> m_dragRun;
};

} // namespace quorva
