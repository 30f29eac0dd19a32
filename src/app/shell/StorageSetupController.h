#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "shared/tracking/StorageLocationManagerProtocol.h"

namespace quorva {

// The first-run choice of the data folder: a folder from the picker or the default one. Either way
// the choice is recorded with the location manager and then `onComplete` rebuilds the state for the
// new folder; the window switches to its main content once `hasSelectedLocation` turns true.
class StorageSetupController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through App.storageSetup")
    Q_PROPERTY(bool hasSelectedLocation READ hasSelectedLocation NOTIFY hasSelectedLocationChanged)
    Q_PROPERTY(bool showingFolderPicker READ showingFolderPicker WRITE setShowingFolderPicker NOTIFY
                   showingFolderPickerChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString defaultLocationText READ defaultLocationText CONSTANT)
    Q_PROPERTY(QString missingFolderMessage READ missingFolderMessage CONSTANT)
    Q_PROPERTY(QUrl pickerStartFolder READ pickerStartFolder CONSTANT)

public:
    StorageSetupController(StorageLocationManagerProtocol& location, std::function<void()> onComplete,
                           QObject* parent = nullptr);

    bool hasSelectedLocation() const { return m_hasSelectedLocation; }
    bool showingFolderPicker() const { return m_showingFolderPicker; }
    void setShowingFolderPicker(bool showing);
    QString errorMessage() const { return m_errorMessage; }
    // The folder "Use Default Location" picks, under the user's own documents folder, with the home
    // folder written as "~".
    QString defaultLocationText() const;
    // Why a user who chose a folder before sees the setup again; empty on a first run.
    QString missingFolderMessage() const;
    // Where the folder picker opens: next to the folder that went missing, else the home folder.
    QUrl pickerStartFolder() const;

    // What the folder dialog hands back.
    Q_INVOKABLE void handleFolderSelected(const QUrl& folder);
    Q_INVOKABLE void handleFolderPickerCancelled() { setShowingFolderPicker(false); }
    Q_INVOKABLE void useDefaultLocation();
    // Reads the choice again after a folder was recorded elsewhere (the settings' folder picker).
    void refreshSelection();

signals:
    void hasSelectedLocationChanged();
    void showingFolderPickerChanged();
    void errorMessageChanged();

private:
    void setErrorMessage(const QString& message);
    // Records a location through `record`; a failure is shown and leaves the setup open.
    void choose(const std::function<void()>& record);

    StorageLocationManagerProtocol& m_location;
    std::function<void()> m_onComplete;
    bool m_hasSelectedLocation = false;
    bool m_showingFolderPicker = false;
    QString m_errorMessage;
};

} // namespace quorva
