#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QFileDialog;

namespace quorva {

// Asks for a folder with the desktop's own folder dialog, or Qt's where the desktop has none:
// either can make a new folder and choose an empty one (which Qt Quick's own folder dialog cannot).
//   FolderPicker { id: picker; title: "..."; startFolder: ...; onAccepted: folder => ... }
//   picker.open()
class FolderPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    // The folder the dialog shows first.
    Q_PROPERTY(QUrl startFolder READ startFolder WRITE setStartFolder NOTIFY startFolderChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)

public:
    explicit FolderPicker(QObject* parent = nullptr);
    ~FolderPicker() override;

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QUrl startFolder() const { return m_startFolder; }
    void setStartFolder(const QUrl& folder);
    bool isOpen() const { return !m_dialog.isNull(); }
    // The dialog while it is open (tests drive it as a user does).
    QFileDialog* dialog() const;

    Q_INVOKABLE void open();

signals:
    void titleChanged();
    void startFolderChanged();
    void isOpenChanged();
    void accepted(const QUrl& folder);
    void rejected();

private:
    QString m_title;
    QUrl m_startFolder;
    QPointer<QFileDialog> m_dialog;
};

} // namespace quorva
