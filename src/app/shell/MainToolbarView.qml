import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quorva

// The title-bar toolbar: flexible space, then App.toolbar.items in order (the update pill, the
// mini-window, pin and settings buttons).
ToolBar {
    id: toolbar
    implicitHeight: Theme.toolbarHeight
    leftPadding: Theme.spacing
    rightPadding: Theme.smallSpacing

    background: Rectangle {
        color: Theme.toolbarBackground
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.separator
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: Theme.smallSpacing / 2

        Label {
            text: "Quorva"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.headlineSize
            font.bold: true
            color: Theme.primaryText
        }

        Item { Layout.fillWidth: true }

        Repeater {
            model: App.toolbar.items
            delegate: Loader {
                required property string modelData
                Layout.alignment: Qt.AlignVCenter
                sourceComponent: {
                    switch (modelData) {
                    case "updatePill": return updatePill
                    case "pipButton": return pipButton
                    case "pinButton": return pinButton
                    case "settingsButton": return settingsButton
                    }
                    return null
                }
            }
        }
    }

    Component {
        id: updatePill
        UpdatePill { objectName: "updatePill" }
    }

    Component {
        id: pipButton
        IconButton {
            objectName: "pipButton"
            property string symbolName: App.toolbar.pipSymbol
            symbol: symbolName
            tint: App.miniWindow.isOpen ? Theme.accent : Theme.primaryText
            toolTip: "Show mini timer window"
            Accessible.name: "Mini timer window"
            onClicked: App.miniWindow.toggle()
        }
    }

    Component {
        id: pinButton
        IconButton {
            objectName: "pinButton"
            property string symbolName: App.toolbar.pinSymbol
            symbol: symbolName
            tint: App.windowPin.isPinned ? Theme.accent : Theme.primaryText
            toolTip: "Keep window on top"
            Accessible.name: "Pin"
            onClicked: App.windowPin.toggle()
        }
    }

    Component {
        id: settingsButton
        IconButton {
            objectName: "settingsButton"
            symbol: "gear"
            toolTip: "Settings"
            // The settings act on the data folder, which the first-run setup has yet to settle.
            enabled: App.storageSetup.hasSelectedLocation
            Accessible.name: "Settings"
            onClicked: App.requestOpenSettings()
        }
    }
}
