/*
 * Lets the user choose one directory in an application-modal dialog and reports it as a URL. The
 * dialog deletes itself on closing, and that deletion is what announces the change of the open
 * state. While one exists, open brings it to the front instead of creating a second.
 */
#include "FolderPicker.h"

#include <QFileDialog>

#include "FilePicker.h"
#include "ModalDialogs.h"

namespace quorva {

FolderPicker::FolderPicker(QObject* parent) : QObject(parent) {}

FolderPicker::~FolderPicker() {
    // Deletion is left to the event loop, so the dialog can briefly outlive the picker; Qt drops
    // the connections to the picker when the picker is destroyed.
    if (m_dialog)
        m_dialog->deleteLater();
}

void FolderPicker::setTitle(const QString& title) {
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
}

void FolderPicker::setStartFolder(const QUrl& folder) {
    if (folder == m_startFolder)
        return;
    m_startFolder = folder;
    emit startFolderChanged();
}

QFileDialog* FolderPicker::dialog() const {
    return m_dialog;
}

void FolderPicker::open() {
    if (m_dialog) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    // A start folder that is not a local file gives an empty path, which leaves the choice of
    // directory to Qt.
    auto* dialog = new QFileDialog(nullptr, m_title, m_startFolder.toLocalFile());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::ApplicationModal);
    closeCompletionsWith(dialog);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& folder) { emit accepted(QUrl::fromLocalFile(folder)); });
    connect(dialog, &QFileDialog::rejected, this, &FolderPicker::rejected);
    connect(dialog, &QObject::destroyed, this, &FolderPicker::isOpenChanged);
    // Stored before the signal, so that handlers of isOpenChanged already find the dialog.
    m_dialog = dialog;
    emit isOpenChanged();
    dialog->open();
    ModalDialogs::shieldWhileOpen(dialog);
}

} // namespace quorva
