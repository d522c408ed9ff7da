import QtQuick
import QtQuick.Controls
import Mureva

// Sign-in and registration: the wordmark in the upper third, then a card
// with the fields and commands of the view the controller shows.
Item {
    id: root
    required property UILoginScreen controller
    objectName: "Canvas"
    anchors.fill: parent

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, content.implicitHeight + Theme.spacingXxl)
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            x: Theme.screenMargin
            width: parent.width - 2 * Theme.screenMargin
            spacing: Theme.spacingXl
            topPadding: Math.round(root.height / 6)

            Wordmark {
                anchors.horizontalCenter: parent.horizontalCenter
            }

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.controller.isLoginView ? "Sign in to make pictures from words"
                                                  : "Create your account"
                color: Theme.textSecondary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fieldSize
            }

            // The back end does not answer: said at once, with a way to try again.
            Rectangle {
                visible: root.controller.buttonTryAgain.visible
                width: parent.width
                height: unreachableColumn.implicitHeight + 2 * Theme.spacingL
                radius: Theme.cardRadius
                color: Theme.surface
                border.color: Theme.failure

                Column {
                    id: unreachableColumn
                    x: Theme.spacingL
                    y: Theme.spacingL
                    width: parent.width - 2 * Theme.spacingL
                    spacing: Theme.spacingM

                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: root.controller.textServerUnreachable.text
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.bodySize
                    }
                    DialogButton {
                        width: parent.width
                        model: root.controller.buttonTryAgain
                        primary: false
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: (root.controller.isLoginView ? loginForm : registerForm).implicitHeight
                        + 2 * Theme.spacingXl
                radius: Theme.cardRadius
                color: Theme.surface
                border.color: Theme.hairline

                Column {
                    id: loginForm
                    visible: root.controller.loginView.active
                    x: Theme.spacingL
                    y: Theme.spacingXl
                    width: parent.width - 2 * Theme.spacingL
                    spacing: Theme.spacingM

                    AccountField {
                        objectName: "loginEmail"
                        width: parent.width
                        model: root.controller.inputEmail
                        placeholderText: "E-mail"
                        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    }
                    AccountField {
                        objectName: "loginPassword"
                        width: parent.width
                        model: root.controller.inputPassword
                        placeholderText: "Password"
                        secret: true
                    }
                    DialogButton {
                        width: parent.width
                        model: root.controller.buttonForgotPassword
                        link: true
                    }
                    DialogButton {
                        width: parent.width
                        model: root.controller.buttonSigninWithEmail
                    }
                    DialogButton {
                        width: parent.width
                        model: root.controller.buttonSigninWithGuest
                        primary: false
                    }
                    DialogButton {
                        width: parent.width
                        model: root.controller.buttonSwitchToRegister
                        link: true
                    }
                }

                Column {
                    id: registerForm
                    visible: root.controller.registerView.active
                    x: Theme.spacingL
                    y: Theme.spacingXl
                    width: parent.width - 2 * Theme.spacingL
                    spacing: Theme.spacingM

                    AccountField {
                        width: parent.width
                        model: root.controller.inputName
                        placeholderText: "Name"
                    }
                    AccountField {
                        width: parent.width
                        model: root.controller.inputEmailRegister
                        placeholderText: "E-mail"
                        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    }
                    AccountField {
                        width: parent.width
                        model: root.controller.inputPasswordRegister
                        placeholderText: "Password"
                        secret: true
                    }
                    AccountField {
                        width: parent.width
                        model: root.controller.inputConfirmPasswordRegister
                        placeholderText: "Confirm password"
                        secret: true
                    }
                    DialogButton {
                        width: parent.width
                        model: root.controller.buttonRegisterWithEmail
                    }
                    DialogButton {
                        width: parent.width
                        model: root.controller.buttonSwitchToLogin
                        link: true
                    }
                }
            }
        }
    }
}
