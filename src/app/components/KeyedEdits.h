#pragma once

#include <QList>
#include <QSet>

namespace quorva {

// One step that turns a keyed list into another, applied in order: rows that stay keep their
// identity, so a view's delegate for them (an open editor, a running animation) is kept.
struct KeyedEdit {
    enum class Kind { remove, move, insert };
    Kind kind;
    int from = -1;   // remove, move: the row's index before the step
    int to = -1;     // move, insert: the row's index after the step
    int source = -1; // insert: the index of the new row in the target list

    friend bool operator==(const KeyedEdit&, const KeyedEdit&) = default;
};

// The first occurrence of each key, in order: a stale copy listed twice shows once.
template <typename Key> QList<Key> uniqueKeys(const QList<Key>& keys) {
    QList<Key> unique;
    QSet<Key> seen;
    for (const Key& key : keys)
        if (!seen.contains(key)) {
            seen.insert(key);
            unique.append(key);
        }
    return unique;
}

// Removes first (from the bottom), then walks the target list top-down, moving rows up into place
// or inserting new ones. Both lists must hold each key once.
template <typename Key> QList<KeyedEdit> keyedEdits(const QList<Key>& before, const QList<Key>& after) {
    QList<KeyedEdit> edits;
    const QSet<Key> wanted(after.begin(), after.end());
    QList<Key> current = before;
    for (int i = int(current.size()) - 1; i >= 0; --i) {
        if (!wanted.contains(current[i])) {
            edits.append({KeyedEdit::Kind::remove, i, -1, -1});
            current.removeAt(i);
        }
    }
    for (int i = 0; i < after.size(); ++i) {
        if (i < current.size() && current[i] == after[i])
            continue;
        const int at = int(current.indexOf(after[i], i));
        if (at >= 0) {
            edits.append({KeyedEdit::Kind::move, at, i, -1});
            current.move(at, i);
        } else {
            edits.append({KeyedEdit::Kind::insert, -1, i, i});
            current.insert(i, after[i]);
        }
    }
    return edits;
}

} // namespace quorva
