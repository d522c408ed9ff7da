#pragma once

#include "platform/Routine.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// The container of one dialog: opening adds the dimmed backdrop, closing plays
// the closing animation and destroys the dialog (the popup's parent) once the
// destroy time has passed. A dialog is closed once; later calls do nothing.
class UIPopup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A popup belongs to its dialog")
    Q_PROPERTY(bool opened READ opened NOTIFY openedChanged)
    Q_PROPERTY(bool closing READ closing NOTIFY closingChanged)
public:
    // Long enough for the closing animation to finish.
    static constexpr double DESTROY_SECONDS = 0.25;

    explicit UIPopup(QObject* dialog);

    bool opened() const { return m_opened; }
    bool closing() const { return m_closing; }

    // Shows the backdrop behind the dialog; ignored once closing.
    void Open();
    Q_INVOKABLE void Close();

signals:
    void openedChanged();
    void closingChanged();

private:
    Routine DestroyDialog();

    bool m_opened = false;
    bool m_closing = false;
};

} // namespace Tavelo
