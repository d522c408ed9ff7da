import QtQuick
import Mureva

// The failure notification: a cross in the failure colour.
NotificationBar {
    glyph: "\ue5c9"
    tint: Theme.failure
}
