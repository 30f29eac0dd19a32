import QtQuick
import Quorva

// The alert a host window shows for its editors' timer actions ("Stop Error", "Save Error"). The
// host keeps the alert ({id, title, message}) and clears it on `cleared`; a new alert with the same
// texts is shown again.
EditorAlert {
    id: dialog

    property var alert: null
    signal cleared()

    objectName: "timerAlert"
    title: alert ? alert.title : ""
    message: alert ? alert.message : ""
    onAlertChanged: sync()
    onAcknowledged: dialog.cleared()
    onClosed: if (alert) dialog.cleared()
}
