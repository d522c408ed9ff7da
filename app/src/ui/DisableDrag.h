#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// Keeps the nearest scroll view (Flickable) around `target` still while the
// user drags a control inside it, and lets it scroll again when the drag
// ends. The scroll view is looked up once, when the component starts.
class DisableDrag : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQuickItem* target MEMBER m_target)
    Q_PROPERTY(bool disableScrollOnDrag MEMBER disableScrollOnDrag)
public:
    using QObject::QObject;

    void classBegin() override {}
    void componentComplete() override { Start(); }

    // Looks up the scroll view among the target's parents.
    void Start();
    void setTarget(QQuickItem* target) { m_target = target; }
    QQuickItem* scrollRect() const { return m_scrollRect; }

    Q_INVOKABLE void OnBeginDrag();
    Q_INVOKABLE void OnEndDrag();

    bool disableScrollOnDrag = true;

private:
    void setScrolling(bool on);

    QPointer<QQuickItem> m_target;
    QPointer<QQuickItem> m_scrollRect;
};

} // namespace Tavelo
