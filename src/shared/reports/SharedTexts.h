#pragma once

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>

namespace quorva {

// One copy of every repeated text of the rows it is given. A million rows name the same few
// projects and clients; holding each as its own string took most of an import's memory.
class SharedTexts {
public:
    // The first copy of an equal text, so that equal cells share their characters.
    QString shared(const QString& text);
    // The first map made for `key`, made by `make` the first time: equal rows share their nodes.
    QMap<QString, QString> shared(const QString& key, const std::function<QMap<QString, QString>()>& make);

private:
    QSet<QString> m_texts;
    QHash<QString, QMap<QString, QString>> m_maps;
};

} // namespace quorva
