#pragma once

#include <QFileDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace quorva {

// Qt's own file dialog shows the completions of a typed path in a window of their own, which
// Return in the path field leaves on screen when it closes the dialog: this closes them with it.
void closeCompletionsWith(QFileDialog* dialog);

// The desktop's own file dialog for QML: a QFileDialog, which Qt's platform theme turns into the
// GTK or KDE dialog or the desktop portal's where the desktop has one, and Qt's own widget dialog
// (with its places and several-file selection) elsewhere. It starts in the folder last used for
// the same purpose (`rememberAs`), else in `startFolder`:
//
//   FilePicker {
//       id: photos
//       mode: FilePicker.OpenFiles; rememberAs: "images"; startFolder: controller.picturesFolder()
//       nameFilters: ["Images (*.png *.jpg)"]
//       onAccepted: urls => controller.addImageUrls(urls)
//   }
//   Button { onClicked: photos.open() }
class FilePicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY changed)
    Q_PROPERTY(QString acceptLabel READ acceptLabel WRITE setAcceptLabel NOTIFY changed)
    Q_PROPERTY(QString rememberAs READ rememberAs WRITE setRememberAs NOTIFY changed)
    Q_PROPERTY(QUrl startFolder READ startFolder WRITE setStartFolder NOTIFY changed)
    // SaveFile: the name (or a whole path, whose folder is then used) offered for the new file.
    Q_PROPERTY(QUrl selectedFile READ selectedFile WRITE setSelectedFile NOTIFY changed)
    // SaveFile: the extension (without the dot) added to a name typed without one.
    Q_PROPERTY(QString defaultSuffix READ defaultSuffix WRITE setDefaultSuffix NOTIFY changed)
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)

public:
    enum Mode { OpenFile, OpenFiles, SaveFile };
    Q_ENUM(Mode)

    explicit FilePicker(QObject* parent = nullptr);
    ~FilePicker() override;

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    QStringList nameFilters() const { return m_nameFilters; }
    void setNameFilters(const QStringList& filters);
    QString acceptLabel() const { return m_acceptLabel; }
    void setAcceptLabel(const QString& label);
    QString rememberAs() const { return m_rememberAs; }
    void setRememberAs(const QString& key);
    QUrl startFolder() const { return m_startFolder; }
    void setStartFolder(const QUrl& folder);
    QUrl selectedFile() const { return m_selectedFile; }
    void setSelectedFile(const QUrl& file);
    QString defaultSuffix() const { return m_defaultSuffix; }
    void setDefaultSuffix(const QString& suffix);
    bool isVisible() const;

    // The folder the next dialog opens in: the one last used for `rememberAs`, while it exists.
    QString initialFolder() const;
    // The open dialog, for tests that answer it as a user would.
    QFileDialog* dialog() const { return m_dialog; }

    Q_INVOKABLE void open();
    Q_INVOKABLE void close();

signals:
    void changed();
    void visibleChanged();
    void accepted(const QList<QUrl>& urls);
    void rejected();

private:
    void finish(const QStringList& files);

    QString m_title;
    Mode m_mode = OpenFile;
    QStringList m_nameFilters;
    QString m_acceptLabel;
    QString m_rememberAs;
    QUrl m_startFolder;
    QUrl m_selectedFile;
    QString m_defaultSuffix;
    QPointer<QFileDialog> m_dialog;
};

} // namespace quorva
