#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quorva {

// The symbol names the views use ("pin.fill", "gear", "play.fill", ...) mapped to icons: names of
// the freedesktop icon theme (Adwaita, from Debian's adwaita-icon-theme) or SVGs of our own where
// the theme has nothing that fits. Views never name theme icons or files themselves:
//
//   Image { source: Icons.source("gear") }                   // theme colours
//   Image { source: Icons.tinted("gear", Theme.accent) }     // symbolic icon tinted
//   Button { icon.source: Icons.source("xmark") }
//
// An unknown symbol gives "image-missing", so a typo shows up in a screenshot, not as a blank.
class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The image provider that serves Icons.source() URLs.
    static constexpr const char* providerId = "quorvaicon";
    static constexpr const char* themeName = "Adwaita";

    // Not default-constructible, so that QML creates the singleton through create().
    explicit Icons(QObject* parent) : QObject(parent) {}

    // Selects the icon theme; the program calls it at start-up, the singleton on first use.
    static void useIconTheme();
    // A theme icon name, or ":/..." for one of our own SVGs.
    static QString iconFor(const QString& symbol);
    // The icon a symbol stands for, as the views draw it.
    static QIcon icon(const QString& symbol);
    static bool isKnown(const QString& symbol);

    // Members, not static: calling them makes QML create the singleton, which registers the provider.
    Q_INVOKABLE QString source(const QString& symbol) const { return urlFor(symbol); }
    Q_INVOKABLE QString tinted(const QString& symbol, const QColor& tint) const {
        return urlFor(symbol, tint);
    }
    static QString urlFor(const QString& symbol, const QColor& tint = QColor());

    // Registers the image provider on the engine that creates the singleton.
    static Icons* create(QQmlEngine* engine, QJSEngine*);
};

} // namespace quorva
