/*
 * Shows a QFileDialog configured from the picker's properties and reports the outcome through
 * signals. open builds a new dialog each time, so a property changed while one is showing takes
 * effect at the next open. The answer arrives later, either in finish, which stores the folder and
 * emits accepted, or in the rejected handler. The dialog stays allocated after it closes, until
 * the next open or the picker's destruction, so visibility is asked of the dialog itself rather
 * than inferred from the pointer.
 */
#include "FilePicker.h"

#include "ModalDialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QWindow>

namespace quorva {

namespace {

// The slash makes a settings group: "images" is stored as lastFolders/images. Pickers with the
// same key share one folder.
QString settingsKey(const QString& rememberAs) {
    return QStringLiteral("lastFolders/") + rememberAs;
}

// The window the dialog belongs to: that of the item the picker is declared in.
QWindow* ownerWindow(const QObject* picker) {
    // Climbs the parent chain from the picker's parent and stops at the first item that is in a
    // window, or at a window itself. The null result for a picker with neither leaves the dialog
    // without a transient parent.
    for (const QObject* object = picker->parent(); object; object = object->parent()) {
        if (const auto* item = qobject_cast<const QQuickItem*>(object); item && item->window())
            return item->window();
        if (auto* window = qobject_cast<QWindow*>(const_cast<QObject*>(object)))
            return window;
    }
    return nullptr;
}

} // namespace

FilePicker::FilePicker(QObject* parent) : QObject(parent) {}

FilePicker::~FilePicker() {
    // The dialog is created without a parent, so the picker has to delete it. The QPointer is null
    // if it is already gone, and deleting null does nothing.
    delete m_dialog;
}

// The property setters share the one changed signal and emit it just for a real change, so
// assigning the same value again does not re-evaluate the bindings.
void FilePicker::setTitle(const QString& title) {
    if (m_title != title) {
        m_title = title;
        emit changed();
    }
}

void FilePicker::setMode(Mode mode) {
    if (m_mode != mode) {
        m_mode = mode;
        emit changed();
    }
}

void FilePicker::setNameFilters(const QStringList& filters) {
    if (m_nameFilters != filters) {
        m_nameFilters = filters;
        emit changed();
    }
}

void FilePicker::setAcceptLabel(const QString& label) {
    if (m_acceptLabel != label) {
        m_acceptLabel = label;
        emit changed();
    }
}

void FilePicker::setRememberAs(const QString& key) {
    if (m_rememberAs != key) {
        m_rememberAs = key;
        emit changed();
    }
}

void FilePicker::setStartFolder(const QUrl& folder) {
    if (m_startFolder != folder) {
        m_startFolder = folder;
        emit changed();
    }
}

void FilePicker::setSelectedFile(const QUrl& file) {
    if (m_selectedFile != file) {
        m_selectedFile = file;
        emit changed();
    }
}

void FilePicker::setDefaultSuffix(const QString& suffix) {
    if (m_defaultSuffix != suffix) {
        m_defaultSuffix = suffix;
        emit changed();
    }
}

bool FilePicker::isVisible() const {
    return m_dialog && m_dialog->isVisible();
}

// Candidates in falling priority: the remembered folder, the folder of the offered file when
// saving, the start folder, then home. The first three are used only if they exist on disk, so a
// folder deleted since the last use is passed over.
QString FilePicker::initialFolder() const {
    if (!m_rememberAs.isEmpty()) {
        const QString last = QSettings().value(settingsKey(m_rememberAs)).toString();
        if (!last.isEmpty() && QFileInfo(last).isDir())
            return last;
    }
    if (m_mode == SaveFile && m_selectedFile.isLocalFile()) {
        const QFileInfo offered(m_selectedFile.toLocalFile());
        // A bare name such as "report.csv" has no folder of its own; the absolute path test keeps
        // it from resolving to the working directory.
        if (offered.isAbsolute() && offered.dir().exists())
            return offered.absolutePath();
    }
    if (m_startFolder.isLocalFile() && QFileInfo(m_startFolder.toLocalFile()).isDir())
        return m_startFolder.toLocalFile();
    return QDir::homePath();
}

void closeCompletionsWith(QFileDialog* dialog) {
    // finished is emitted for accepting and for cancelling alike. With the dialog as context
    // object, the connection ends when the dialog does, so the captured pointer cannot dangle.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
        for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
            if (QAbstractItemView* list = completer->popup())
                list->hide();
        }
    });
}

void FilePicker::open() {
    // Discards the dialog of the previous open, even one that is still showing.
    delete m_dialog;
    m_dialog = new QFileDialog(nullptr, m_title, initialFolder());
    m_dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    m_dialog->setObjectName(QStringLiteral("filePickerDialog"));
    if (!m_nameFilters.isEmpty())
        m_dialog->setNameFilters(m_nameFilters);
    switch (m_mode) {
    case OpenFile:
        m_dialog->setFileMode(QFileDialog::ExistingFile);
        m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case OpenFiles:
        m_dialog->setFileMode(QFileDialog::ExistingFiles);
        m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case SaveFile:
        m_dialog->setFileMode(QFileDialog::AnyFile);
        m_dialog->setAcceptMode(QFileDialog::AcceptSave);
        m_dialog->setDefaultSuffix(m_defaultSuffix);
        if (!m_selectedFile.isEmpty()) {
            // Just the file name is handed over, as initialFolder has already settled the folder.
            // With /a/x.png offered and /b remembered, the dialog suggests x.png in /b. A URL that
            // is not a local file, such as a relative one, supplies its last path segment.
            const QString name = m_selectedFile.isLocalFile()
                                     ? QFileInfo(m_selectedFile.toLocalFile()).fileName()
                                     : m_selectedFile.fileName();
            m_dialog->selectFile(name);
        }
        break;
    }
    if (!m_acceptLabel.isEmpty())
        m_dialog->setLabelText(QFileDialog::Accept, m_acceptLabel);
    m_dialog->setWindowModality(Qt::WindowModal);
    // A native dialog (portal, GTK) finds the window it belongs to through the transient parent.
    m_dialog->winId();
    // windowHandle is null until the widget has a native window, which the winId call above forces
    // into being. The owner must be set before the dialog is shown, since window modality blocks
    // the windows it is transient for.
    if (QWindow* owner = ownerWindow(this); owner && m_dialog->windowHandle())
        m_dialog->windowHandle()->setTransientParent(owner);
    closeCompletionsWith(m_dialog);
    connect(m_dialog, &QFileDialog::filesSelected, this, &FilePicker::finish);
    connect(m_dialog, &QFileDialog::rejected, this, [this] {
        emit rejected();
        emit visibleChanged();
    });
    // Returns at once without waiting for an answer, so the result handlers are connected
    // beforehand.
    m_dialog->open();
    ModalDialogs::shieldWhileOpen(m_dialog);
    emit visibleChanged();
}

void FilePicker::close() {
    // Rejecting makes a close from code reach the same handler as the user's Cancel.
    if (m_dialog)
        m_dialog->reject();
}

void FilePicker::finish(const QStringList& files) {
    if (files.isEmpty())
        return;
    // The folder of the first file stands for the whole selection, and it is stored before
    // accepted is emitted, so a handler that asks for initialFolder already gets the new one.
    if (!m_rememberAs.isEmpty())
        QSettings().setValue(settingsKey(m_rememberAs), QFileInfo(files.first()).absolutePath());
    QList<QUrl> urls;
    urls.reserve(files.size());
    for (const QString& file : files)
        urls.append(QUrl::fromLocalFile(file));
    emit accepted(urls);
    emit visibleChanged();
}

} // namespace quorva
