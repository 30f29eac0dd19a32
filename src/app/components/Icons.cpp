#include "Icons.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

namespace quorva {

namespace {

// Built on the first call and shared afterwards. A value that starts with ':' is a Qt resource
// path and any other is a theme icon name; iconNamed() tells them apart by that character alone.
// Several symbols may share an icon, as "play" and "play.fill" do.
const QHash<QString, QString>& table() {
    static const QHash<QString, QString> icons{
        {QStringLiteral("play"), QStringLiteral("media-playback-start-symbolic")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start-symbolic")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop-symbolic")},
        {QStringLiteral("stop.circle.fill"), QStringLiteral("media-playback-stop-symbolic")},
        {QStringLiteral("pip.enter"), QStringLiteral(":/Quorva/components/pip-enter.svg")},
        {QStringLiteral("pip.exit"), QStringLiteral(":/Quorva/components/pip-exit.svg")},
        {QStringLiteral("pin"), QStringLiteral(":/Quorva/components/pin.svg")},
        {QStringLiteral("pin.fill"), QStringLiteral(":/Quorva/components/pin-fill.svg")},
        {QStringLiteral("gear"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("xmark"), QStringLiteral("window-close-symbolic")},
        {QStringLiteral("xmark.circle"), QStringLiteral("window-close-symbolic")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("edit-clear-symbolic")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("folder-download-symbolic")},
        {QStringLiteral("folder"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("folder.badge.gearshape"), QStringLiteral(":/Quorva/components/folder-gear.svg")},
        {QStringLiteral("plus"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("trash"), QStringLiteral("user-trash-symbolic")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("document-send-symbolic")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("document-save-symbolic")},
        {QStringLiteral("tray.and.arrow.up"), QStringLiteral("document-open-symbolic")},
        {QStringLiteral("arrow.up.right.square"), QStringLiteral("go-jump-symbolic")},
        {QStringLiteral("arrow.up.bin"), QStringLiteral("edit-undo-symbolic")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo-symbolic")},
        {QStringLiteral("archivebox"), QStringLiteral("folder-templates-symbolic")},
        {QStringLiteral("photo"), QStringLiteral("image-x-generic-symbolic")},
        {QStringLiteral("photo.badge.plus"), QStringLiteral("insert-image-symbolic")},
        {QStringLiteral("eye"), QStringLiteral("view-reveal-symbolic")},
        {QStringLiteral("calendar"), QStringLiteral("x-office-calendar-symbolic")},
        {QStringLiteral("exclamationmark.circle"), QStringLiteral("dialog-error-symbolic")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous-symbolic")},
        {QStringLiteral("chevron.backward"), QStringLiteral("go-previous-symbolic")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next-symbolic")},
        {QStringLiteral("chevron.down"), QStringLiteral("pan-down-symbolic")},
        {QStringLiteral("chevron.up"), QStringLiteral("pan-up-symbolic")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select-symbolic")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find-symbolic")},
        {QStringLiteral("clock"), QStringLiteral("preferences-system-time-symbolic")},
    };
    return icons;
}

// A theme icon by its name, or one of our SVGs by its path.
QIcon iconNamed(const QString& name) {
    return name.startsWith(u':') ? QIcon(name) : QIcon::fromTheme(name);
}

// Renders theme icons and our SVGs at the size the item asks for (its sourceSize), optionally tinted:
// symbolic icons are single-colour shapes, so painting the colour through their alpha recolours them.
class IconImageProvider : public QQuickImageProvider {
public:
    IconImageProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}

    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) override {
        // The id is the URL's part after the provider name: a percent-encoded icon name, then
        // perhaps a query. It is split at '?' before decoding, so a decoded character cannot be
        // taken for the separator.
        const qsizetype query = id.indexOf(u'?');
        const QString name = QUrl::fromPercentEncoding(id.left(query < 0 ? id.size() : query).toUtf8());
        QColor tint;
        // The hex digits travel without their '#'. A query with no tint item leaves a bare "#",
        // which is not a valid colour, so the icon stays untinted.
        if (query >= 0)
            tint = QColor(u'#' + QUrlQuery(id.mid(query + 1)).queryItemValue(QStringLiteral("tint")));
        // An item that sets no source size, or only one side of it, may pass a side of zero or
        // less, hence the fixed fallback.
        const QSize wanted =
            requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(32, 32);
        QPixmap pixmap = iconNamed(name).pixmap(wanted);
        if (pixmap.isNull())
            pixmap = QIcon::fromTheme(QStringLiteral("image-missing")).pixmap(wanted);
        // SourceIn keeps the pixmap's alpha and replaces its colour, so a multi-coloured icon
        // would become a flat silhouette. The null check matters because the fallback icon can be
        // absent from the theme too. The painter's scope ends before the pixmap is returned.
        if (tint.isValid() && !pixmap.isNull()) {
            QPainter painter(&pixmap);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(pixmap.rect(), tint);
        }
        // Reports the size really rendered, since QIcon may return a pixmap smaller than the one
        // requested.
        if (size)
            *size = pixmap.size();
        return pixmap;
    }
};

} // namespace

// Repeated calls return at once when the theme is already selected, so start-up code and the
// singleton can both call this.
void Icons::useIconTheme() {
    if (QIcon::themeName() == QLatin1String(themeName))
        return;
    // Without a desktop platform theme (offscreen, minimal) Qt searches no system icon folders.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = QDir(data).filePath(QStringLiteral("icons"));
        // Folders are appended after the existing search paths, which keep their precedence;
        // duplicates and folders that do not exist are skipped.
        if (!paths.contains(icons) && QFileInfo(icons).isDir())
            paths.append(icons);
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(QString::fromLatin1(themeName));
}

QString Icons::iconFor(const QString& symbol) {
    return table().value(symbol, QStringLiteral("image-missing"));
}

QIcon Icons::icon(const QString& symbol) {
    return iconNamed(iconFor(symbol));
}

// Tells a mapped symbol from one that iconFor() would answer with its fallback name.
bool Icons::isKnown(const QString& symbol) {
    return table().contains(symbol);
}

QString Icons::urlFor(const QString& symbol, const QColor& tint) {
    QString url =
        QStringLiteral("image://%1/%2")
            .arg(QLatin1String(providerId), QString::fromUtf8(QUrl::toPercentEncoding(iconFor(symbol))));
    if (tint.isValid())
        url += QStringLiteral("?tint=") + tint.name(QColor::HexArgb).mid(1);
    return url;
}

Icons* Icons::create(QQmlEngine* engine, QJSEngine*) {
    useIconTheme();
    // The engine takes ownership of the provider. The check keeps a provider already registered
    // under this id from being replaced.
    if (engine && !engine->imageProvider(QLatin1String(providerId)))
        engine->addImageProvider(QLatin1String(providerId), new IconImageProvider);
    return new Icons(nullptr);
}

} // namespace quorva
