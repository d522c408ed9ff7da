#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace Tavelo {

// Scene names and what makes each scene: the factory of its C++ controller
// and its QML layout (a file of the QML module, "GenerateScreenTxt2img.qml").
// The layout's root item receives the controller as its required property
// `controller`. The app adds its scenes at start-up, in registerScenes().
namespace SceneRegistry {

using ControllerFactory = std::function<QObject*()>;

struct Entry {
    QString name;
    QString qmlFile; // file name in the module (or a full URL); empty: no layout
    ControllerFactory makeController;
};

void add(const QString& sceneName, const QString& qmlFile, ControllerFactory makeController);
const Entry* find(const QString& sceneName);
QStringList names(); // in the order added
void clear();        // for tests

} // namespace SceneRegistry

// Implemented by the app's core: adds every scene of the app to the registry.
void registerScenes();
// Implemented by the app's core: creates the objects that live for the whole
// run (marked as survivors of scene changes) and loads the first scene.
void startApp();

} // namespace Tavelo
