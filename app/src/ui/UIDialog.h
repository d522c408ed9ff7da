#pragma once

#include "ui/UIPopup.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// The controller side of a dialog made for one use (see DialogOpener.h): its
// popup container, its layout item when the app renders, and Start(), which
// runs on the first frame after the dialog was activated.
class UIDialog : public QObject {
    Q_OBJECT
    // Known to QML, without a name of its own, so that the dialogs' layouts
    // see the popup they all inherit.
    QML_ANONYMOUS
    Q_PROPERTY(Tavelo::UIPopup* popup READ popup CONSTANT)
public:
    explicit UIDialog(QObject* parent = nullptr);
    // The layout goes first, so no binding reads a controller being destroyed.
    ~UIDialog() override;

    UIPopup* popup() const { return m_popup; }
    QQuickItem* item() const { return m_item; }
    bool started() const { return m_started; }

protected:
    virtual void Start() = 0;

private:
    friend struct DialogOpener;
    void setItem(QQuickItem* item) { m_item = item; }
    void startNextFrame();

    UIPopup* m_popup;
    QPointer<QQuickItem> m_item;
    bool m_started = false;
};

} // namespace Tavelo
