/*
 * Finds the screen a dialog belongs to, builds the dialog's QML layout on that screen's canvas and
 * starts the dialog. Canvas and parent controller rest on the same lookup: the opener's QObject
 * ancestors are matched against the loaded scenes, with the active scene as fallback. When no
 * layout can be made, the dialog lives on without an item and is still started.
 */
#include "ui/DialogOpener.h"

#include "platform/Log.h"
#include "platform/SceneManager.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace Tavelo {

namespace {

const QString CANVAS = QStringLiteral("Canvas");

// The name of the loaded scene whose controller is `object` or one of its
// ancestors; "" when it belongs to none.
QString sceneNameOf(const QObject* object) {
    if (!SceneManager::exists())
        return {};
    const SceneManager& scenes = SceneManager::instance();
    for (; object; object = object->parent())
        for (const QString& name : scenes.loadedSceneNames())
            if (scenes.controller(name) == object)
                return name;
    return {};
}

QString sceneNameOrActive(const QObject* opener) {
    const QString name = sceneNameOf(opener);
    return name.isEmpty() && SceneManager::exists() ? SceneManager::instance().activeSceneName()
                                                    : name;
}

} // namespace

QQuickItem* DialogOpener::findCanvas(QObject* opener) {
    if (!SceneManager::exists())
        return nullptr;
    QQuickItem* screen = SceneManager::instance().item(sceneNameOrActive(opener));
    if (!screen)
        return nullptr;
    // findChild looks at descendants only, so the root's own name is tested first.
    if (screen->objectName() == CANVAS)
        return screen;
    auto* canvas = screen->findChild<QQuickItem*>(CANVAS);
    return canvas ? canvas : screen;
}

QObject* DialogOpener::screenOf(QObject* opener) {
    const QString name = sceneNameOrActive(opener);
    // A non-empty name implies that a SceneManager exists, so instance() is reached only then.
    QObject* screen = name.isEmpty() ? nullptr : SceneManager::instance().controller(name);
    return screen ? screen : opener;
}

void DialogOpener::createLayout(UIDialog* dialog, QQuickItem* canvas, const DialogTemplate& file) {
    QQmlEngine* qml = SceneManager::exists() ? SceneManager::instance().qmlEngine() : nullptr;
    if (!qml)
        return; // controllers alone: tests and headless runs
    if (!canvas) {
        Log::error(QStringLiteral("Dialog %1 cannot be shown: the screen has no canvas").arg(file),
                   Log::ui());
        return;
    }
    QQmlComponent component(qml, QUrl(QStringLiteral("qrc:/Mureva/") + file));
    QObject* object = component.isReady() ? component.beginCreate(qml->rootContext()) : nullptr;
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        Log::error(QStringLiteral("Dialog %1 cannot be created: %2")
                       .arg(file, component.errorString().trimmed()),
                   Log::ui());
        // Reached with null or with a root object that is not a QQuickItem; deleting null does
        // nothing.
        delete object;
        return;
    }
    // Controller, hidden state and parent are set between beginCreate and completeCreate, so the
    // layout's bindings and completion handlers first run with all three in place.
    component.setInitialProperties(
        item, {{QStringLiteral("controller"), QVariant::fromValue<QObject*>(dialog)}});
    item->setVisible(false);
    item->setParentItem(canvas);
    component.completeCreate();
    // C++ ownership keeps the QML garbage collector from deleting the item while the dialog still
    // uses it.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    dialog->setItem(item);
}

void DialogOpener::activate(UIDialog* dialog) {
    if (QQuickItem* item = dialog->item()) {
        item->setScale(0);
        item->setVisible(true);
    }
    dialog->startNextFrame();
}

} // namespace Tavelo
