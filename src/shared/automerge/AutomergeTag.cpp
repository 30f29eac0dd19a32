/*
 * Maps a tag onto the entries of one map in an Automerge document. The getters and setters build a
 * short-lived AutomergeProperty over the shared document, the map's id and one key, so no field
 * value is kept in the view. asTag gathers the reads into a plain Tag, while create and update
 * write a Tag's fields through the setters.
 */
#include "shared/automerge/AutomergeTag.h"

#include "shared/automerge/AutomergeProperty.h"
#include "shared/utilities/UuidText.h"

namespace quorva {

namespace {

constexpr std::string_view nameKey = "name";
constexpr std::string_view colorKey = "color";
constexpr std::string_view createdAtKey = "createdAt";
constexpr std::string_view isArchivedKey = "isArchived";

} // namespace

AutomergeTag::AutomergeTag(SharedDocument document, automerge::ObjId objectId, QUuid tagId)
    : m_document(std::move(document)), m_objectId(std::move(objectId)), m_tagId(tagId) {}

QString AutomergeTag::name() const {
    return AutomergeProperty(*m_document, m_objectId, nameKey).string(QString());
}

QString AutomergeTag::color() const {
    return AutomergeProperty(*m_document, m_objectId, colorKey).string(QStringLiteral("#808080"));
}

QDateTime AutomergeTag::createdAt() const {
    // Reads the clock just when no stored time is found. Two reads of such a tag can therefore
    // differ, and so can two asTag results.
    const std::optional<QDateTime> stored =
        AutomergeProperty(*m_document, m_objectId, createdAtKey).optionalDate();
    return stored ? *stored : QDateTime::currentDateTimeUtc();
}

bool AutomergeTag::isArchived() const {
    return AutomergeProperty(*m_document, m_objectId, isArchivedKey).boolean(false);
}

void AutomergeTag::setName(const QString& name) const {
    AutomergeProperty(*m_document, m_objectId, nameKey).setString(name);
}

void AutomergeTag::setColor(const QString& color) const {
    AutomergeProperty(*m_document, m_objectId, colorKey).setString(color);
}

void AutomergeTag::setCreatedAt(const QDateTime& createdAt) const {
    AutomergeProperty(*m_document, m_objectId, createdAtKey).setDate(createdAt);
}

void AutomergeTag::setIsArchived(bool isArchived) const {
    AutomergeProperty(*m_document, m_objectId, isArchivedKey).setBoolean(isArchived);
}

// The tag's id is not compared with m_tagId, so the caller must pass the tag that this view stands
// for.
void AutomergeTag::update(const Tag& tag) const {
    setName(tag.name());
    setColor(tag.color());
    setIsArchived(tag.isArchived());
}

Tag AutomergeTag::asTag() const {
    return Tag(m_tagId, name(), color(), createdAt(), isArchived());
}

AutomergeTag AutomergeTag::create(const SharedDocument& document, const automerge::ObjId& parent,
                                  const Tag& tag) {
    // The map has to exist first, because the setters below address it by the id that putObject
    // returns.
    const automerge::ObjId map =
        document->putObject(parent, toEngineText(UuidText::format(tag.id())), automerge::ObjType::Map);
    AutomergeTag view(document, map, tag.id());
    view.setName(tag.name());
    view.setColor(tag.color());
    // Written here because update leaves the creation time alone; without it createdAt would give
    // the current time.
    view.setCreatedAt(tag.createdAt());
    view.setIsArchived(tag.isArchived());
    return view;
}

} // namespace quorva
