#pragma once

#include "ui/UIButton.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// The tab row of the generation modes. For each mode i there is the look of
// the selected tab (enableTab[i]) and of a tappable one (disableTab[i]);
// tapping opens sceneNames[i]. A screen may give fewer tabs than modes: only
// the tabs that exist are shown and wired.
class TabHolder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a screen")
    Q_PROPERTY(QList<Tavelo::UIButton*> enableTab MEMBER enableTab CONSTANT)
    Q_PROPERTY(QList<Tavelo::UIButton*> disableTab MEMBER disableTab CONSTANT)
public:
    // The six modes' tabs, labelled as the row shows them.
    explicit TabHolder(QObject* parent = nullptr);
    // Tabs a screen made itself.
    TabHolder(QList<UIButton*> enableTab_, QList<UIButton*> disableTab_, QObject* parent = nullptr);

    // Selects the active screen's tab and wires the others.
    void Start();

    QList<UIButton*> enableTab;
    QList<UIButton*> disableTab;
    QStringList sceneNames;
    int currentTabIndex = 0;

private:
    void OnTab(int index);
};

} // namespace Tavelo
