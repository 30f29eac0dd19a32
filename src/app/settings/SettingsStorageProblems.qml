import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// The data files that cannot be read: what each is, where, why, and its full path to copy.
SettingsSection {
    id: section

    property var problems: []
    signal copyRequested(string path)

    header: "Storage problems"
    footer: "Quorva did not change these files. If a file is still syncing, wait for it to finish. If it is lost, move or delete it in your file manager; the entries kept separately then take its place."

    Repeater {
        model: section.problems
        delegate: ColumnLayout {
            id: problem
            required property var modelData
            required property int index
            Layout.fillWidth: true
            Layout.topMargin: Theme.smallSpacing
            Layout.bottomMargin: Theme.smallSpacing
            spacing: Theme.tightSpacing

            Label {
                Layout.fillWidth: true
                text: problem.modelData.title
                font.pixelSize: Theme.bodySize
                wrapMode: Text.Wrap
            }
            Repeater {
                model: [problem.modelData.relativePath, problem.modelData.reason, problem.modelData.transientNote,
                        problem.modelData.recoveryNote]
                delegate: Label {
                    required property string modelData
                    visible: modelData.length > 0
                    Layout.fillWidth: true
                    text: modelData
                    color: Theme.secondaryText
                    font.pixelSize: Theme.captionSize
                    wrapMode: Text.Wrap
                }
            }
            SettingsRowButton {
                objectName: "storageProblemCopyPath"
                text: "Copy Path"
                titleColor: Theme.accent
                separator: false
                onClicked: section.copyRequested(problem.modelData.path)
            }
            Rectangle {
                visible: problem.index < section.problems.length - 1
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.separator
            }
        }
    }
}
