import QtQuick
import Mureva

// The success notification: a check in the success colour.
NotificationBar {
    glyph: "\ue86c"
    tint: Theme.success
}
