#pragma once

#include "ui/UIDialog.h"

#include <QString>
#include <concepts>
#include <utility>

class QQuickItem;

namespace Tavelo {

// A dialog template: the QML file of the dialog's layout in the app's module.
using DialogTemplate = QString;

// The steps every screen takes to show a dialog; OpenDialog below runs them in
// order.
struct DialogOpener {
    // The object named "Canvas" of the screen `opener` belongs to (its root
    // item when nothing else has that name); null without rendering.
    static QQuickItem* findCanvas(QObject* opener);
    // The controller the dialog goes with: the screen's, so that no dialog
    // outlives its screen.
    static QObject* screenOf(QObject* opener);
    // Makes the dialog's layout, hidden, on the canvas (the template's own
    // placement applies).
    static void createLayout(UIDialog* dialog, QQuickItem* canvas, const DialogTemplate& file);
    // Shows it at zero scale, so the template's opening animation grows it,
    // and starts the dialog on the next frame.
    static void activate(UIDialog* dialog);
};

// Creates a dialog for one use: finds the canvas, creates the dialog there,
// fills it through `init` (Init and back references), activates it at zero
// scale and, with `openPopup`, opens its container (the dimmed backdrop).
// The caller subscribes to the dialog's events afterwards. The dialog destroys
// itself once closed, and goes with its screen at the latest.
template <std::derived_from<UIDialog> Dialog, typename Init>
Dialog* OpenDialog(QObject* opener, const DialogTemplate& dialogTemplate, Init&& init,
                   bool openPopup = true) {
    QQuickItem* canvas = DialogOpener::findCanvas(opener);
    auto* dialog = new Dialog;
    dialog->setParent(DialogOpener::screenOf(opener));
    DialogOpener::createLayout(dialog, canvas, dialogTemplate);
    std::forward<Init>(init)(*dialog);
    DialogOpener::activate(dialog);
    if (openPopup)
        dialog->popup()->Open();
    return dialog;
}

} // namespace Tavelo
