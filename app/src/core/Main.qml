import QtQuick
import QtQuick.Window

Window {
    width: 412
    height: 915
    visible: true
    color: "#0F1117"
}
