#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Makes a container as wide as its text plus `padding`, every frame: the
// plain text label when set, else the rich-text label, else it leaves the
// width alone.
class AdjustParentWidth : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQuickItem* parentRect MEMBER parentRect)
    Q_PROPERTY(QQuickItem* textComponent MEMBER textComponent)
    Q_PROPERTY(QQuickItem* richTextComponent MEMBER richTextComponent)
    Q_PROPERTY(double padding MEMBER padding)
public:
    using QObject::QObject;

    void classBegin() override {}
    // Follows the text once per frame from now on.
    void componentComplete() override;

    void Update();

    QPointer<QQuickItem> parentRect;
    QPointer<QQuickItem> textComponent;
    QPointer<QQuickItem> richTextComponent;
    double padding = 0;
};
