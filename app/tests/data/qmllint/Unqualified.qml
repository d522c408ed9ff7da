import QtQuick

Item {
    width: missingName
}
