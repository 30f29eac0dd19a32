#include "QuickLookPresenter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>
#include <QUuid>

namespace quorva {

namespace {

QPointer<QuickLookPresenter>& currentPresenter() {
    static QPointer<QuickLookPresenter> presenter;
    return presenter;
}

void removeFolder(const QString& folder) {
    QDir(folder).removeRecursively();
}

QString withoutExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

} // namespace

QString QuickLookPresenter::rootFolder() {
    return QDir::temp().filePath(QStringLiteral("QuickLook"));
}

QuickLookPresenter* QuickLookPresenter::current() {
    return currentPresenter();
}

QuickLookPresenter::QuickLookPresenter(QString folder, QStringList paths, QStringList titles)
    : m_folder(std::move(folder)), m_paths(std::move(paths)), m_titles(std::move(titles)) {}

QStringList QuickLookPresenter::urls() const {
    QStringList result;
    for (const QString& path : m_paths)
        result.append(QUrl::fromLocalFile(path).toString());
    return result;
}

std::optional<QString> QuickLookPresenter::present(const QList<File>& files, int index, QQmlEngine* engine) {
    const QString folder = QDir(rootFolder()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!QDir().mkpath(folder))
        return QStringLiteral("The preview folder could not be created: ") + folder;
    QStringList paths;
    QStringList titles;
    for (const File& file : files) {
        const QString path = QDir(folder).filePath(QFileInfo(file.name).fileName());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(file.data) != file.data.size()) {
            const QString error = out.errorString();
            removeFolder(folder);
            return error;
        }
        // Two files of one name: the later one replaces the earlier, and both items show it.
        paths.append(path);
        titles.append(withoutExtension(file.name));
    }
    if (paths.isEmpty() || !engine) {
        removeFolder(folder);
        return std::nullopt;
    }
    if (QuickLookPresenter* previous = current())
        previous->cleanUp();

    auto* presenter = new QuickLookPresenter(folder, paths, titles);
    QQmlEngine::setObjectOwnership(presenter, QQmlEngine::CppOwnership);
    currentPresenter() = presenter;
    const int start = std::clamp(index, 0, int(paths.size()) - 1);

    if (QImageReader::imageFormat(paths[start]).isEmpty()) {
        // Not an image: the desktop's own viewer. The folder goes with the next presentation.
        QDesktopServices::openUrl(QUrl::fromLocalFile(paths[start]));
        return std::nullopt;
    }
    QQmlComponent component(engine);
    component.setData("import Quorva\nImagePreviewWindow {}\n",
                      QUrl(QStringLiteral("qrc:/quorva/preview.qml")));
    QObject* created =
        component.createWithInitialProperties({{QStringLiteral("presenter"), QVariant::fromValue(presenter)},
                                               {QStringLiteral("currentIndex"), start}});
    presenter->m_window = qobject_cast<QQuickWindow*>(created);
    if (!presenter->m_window) {
        delete created;
        presenter->cleanUp();
        currentPresenter() = nullptr;
        presenter->deleteLater();
        return component.errorString();
    }
    static_cast<QObject*>(presenter->m_window.data())->setParent(presenter);
    QQmlEngine::setObjectOwnership(presenter->m_window, QQmlEngine::CppOwnership);
    presenter->m_window->show();
    return std::nullopt;
}

void QuickLookPresenter::cleanUp() {
    removeFolder(m_folder);
}

void QuickLookPresenter::dismissed() {
    cleanUp();
    if (current() == this)
        currentPresenter() = nullptr;
    deleteLater();
}

} // namespace quorva
