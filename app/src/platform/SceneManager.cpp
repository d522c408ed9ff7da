/*
 * Turns scene names into live controllers and QML layouts, kept in m_scenes from bottom to top.
 * loadScene goes straight to activate, while loadSceneAsync gets there through the routine
 * runLoad; both first look the name up in the registry. activate retires the old scenes in Single
 * mode, makes the controller, then hands it to createLayout. Scenes replaced or unloaded leave
 * through destroyScene, which is called once they are out of m_scenes and spares controllers
 * parented to m_survivors; those last until the destructor.
 */
#include "platform/SceneManager.h"

#include "platform/Engine.h"
#include "platform/Log.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace Tavelo {

namespace {
SceneManager* current = nullptr;

// Never at once: the caller is often a handler of the scene going away.
void destroySoon(QObject* object) {
    if (!object)
        return;
    if (Engine::exists())
        Engine::instance().destroyLater(object);
    else
        object->deleteLater();
}
} // namespace

SceneManager::SceneManager(QQmlEngine* qml, QQuickItem* host, QObject* parent)
    : QObject(parent)
    , m_qml(qml)
    , m_host(host)
    , m_survivors(new QObject(this)) {
    m_survivors->setObjectName(QStringLiteral("survivors"));
    current = this;
}

SceneManager::~SceneManager() {
    if (current == this)
        current = nullptr;
    if (Engine::exists()) {
        // A load still waiting in runLoad uses this manager, so it is stopped before any member
        // goes.
        Engine::instance().stopRoutines(this);
        // Scenes replaced before now go while their QML engine is still there.
        Engine::instance().destroyRetired();
    }
    // Each item goes before its controller, since its bindings may still read it. Objects deleted
    // earlier are null in their QPointer, which delete accepts.
    for (const LoadedScene& scene : std::as_const(m_scenes)) {
        delete scene.item.data();
        if (!survives(scene.controller))
            delete scene.controller.data();
    }
    m_scenes.clear();
    // A copy, because every delete below takes an entry out of children().
    const QObjectList survivors = m_survivors->children();
    for (auto it = survivors.rbegin(); it != survivors.rend(); ++it)
        delete *it;
}

SceneManager& SceneManager::instance() {
    if (!current)
        qFatal("SceneManager::instance() called before the scene manager was created");
    return *current;
}

bool SceneManager::exists() {
    return current != nullptr;
}

QQuickItem* SceneManager::host() const {
    return m_host;
}

const SceneRegistry::Entry* SceneManager::entryOrError(const QString& name) const {
    const SceneRegistry::Entry* entry = SceneRegistry::find(name);
    if (!entry)
        Log::error(QStringLiteral(
                       "Scene '%1' couldn't be loaded because it has not been added to the scene "
                       "registry")
                       .arg(name),
                   Log::scenes());
    return entry;
}

void SceneManager::loadScene(const QString& name, LoadSceneMode mode) {
    if (const SceneRegistry::Entry* entry = entryOrError(name))
        activate(*entry, mode);
}

std::shared_ptr<SceneLoad> SceneManager::loadSceneAsync(const QString& name, LoadSceneMode mode,
                                                        bool allowActivation) {
    auto load = std::make_shared<SceneLoad>();
    load->m_sceneName = name;
    load->m_allowActivation = allowActivation;
    if (!entryOrError(name)) {
        load->m_done = true;
        load->m_failed = true;
        return load;
    }
    Engine::instance().startRoutine(this, runLoad(load, mode));
    return load;
}

// The load is taken by value so that the coroutine keeps its own share: the caller may drop the
// handle while the routine waits.
Routine SceneManager::runLoad(std::shared_ptr<SceneLoad> load, LoadSceneMode mode) {
    co_await NextFrame{};
    load->m_progress = 0.9f;
    const WaitUntil activationAllowed{[load] { return load->m_allowActivation; }};
    co_await activationAllowed;
    // The registry may have changed while the load was held back.
    if (const SceneRegistry::Entry* entry = entryOrError(load->m_sceneName)) {
        activate(*entry, mode);
        load->m_progress = 1;
    } else {
        load->m_failed = true;
    }
    // Set after activate, so handlers of sceneLoaded still see isDone() false; whoever sees it
    // true finds the outcome settled.
    load->m_done = true;
}

void SceneManager::activate(const SceneRegistry::Entry& entry, LoadSceneMode mode) {
    // An Additive load into an empty list also sets the active scene: B added to nothing becomes
    // active, B added on top of A leaves A active.
    const bool replaces = mode == LoadSceneMode::Single || m_scenes.isEmpty();
    if (mode == LoadSceneMode::Single) {
        // The list is emptied before the scenes go, so handlers of sceneUnloaded no longer find
        // them and cannot change the list being walked.
        const auto replaced = std::exchange(m_scenes, {});
        for (const LoadedScene& scene : replaced)
            destroyScene(scene);
    }
    LoadedScene scene;
    scene.name = entry.name;
    scene.controller = entry.makeController ? entry.makeController() : nullptr;
    if (!scene.controller)
        scene.controller = new QObject;
    scene.controller->setObjectName(entry.name);
    // Listed before its layout is made, so QML that runs during creation can already find the
    // controller; item() is still null then.
    m_scenes.append(scene);
    if (m_qml && !entry.qmlFile.isEmpty())
        m_scenes.last().item = createLayout(entry, scene.controller);
    if (replaces && m_activeScene != entry.name) {
        m_activeScene = entry.name;
        emit activeSceneChanged(m_activeScene);
    }
    emit sceneLoaded(entry.name);
}

QQuickItem* SceneManager::createLayout(const SceneRegistry::Entry& entry, QObject* controller) {
    // A bare file name is a file of the app's module; tests may give a full URL.
    const QUrl file(entry.qmlFile);
    // "Home.qml" has no scheme and becomes qrc:/Mureva/Home.qml, while a URL with a scheme is used
    // as given.
    QQmlComponent component(
        m_qml, file.isRelative() ? QUrl(QStringLiteral("qrc:/Mureva/") + entry.qmlFile) : file);
    QObject* object = component.isReady() ? component.beginCreate(m_qml->rootContext()) : nullptr;
    if (!object) {
        Log::error(QStringLiteral("Scene '%1': %2 cannot be created: %3")
                       .arg(entry.name, entry.qmlFile, component.errorString().trimmed()),
                   Log::scenes());
        return nullptr;
    }
    // Set between beginCreate and completeCreate, because the required property must have its
    // value before creation completes.
    component.setInitialProperties(
        object, {{QStringLiteral("controller"), QVariant::fromValue(controller)}});
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item && m_host)
        item->setParentItem(m_host);
    component.completeCreate();
    // Checked only now because an object begun with beginCreate has to be completed, even one
    // about to be deleted.
    if (!item) {
        Log::error(QStringLiteral("Scene '%1': the root of %2 is not an Item")
                       .arg(entry.name, entry.qmlFile),
                   Log::scenes());
        delete object;
        return nullptr;
    }
    // The caller, not JavaScript's garbage collector, decides when the item goes.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}

void SceneManager::destroyScene(const LoadedScene& scene) {
    if (scene.item) {
        scene.item->setVisible(false);
        scene.item->setParentItem(nullptr);
        destroySoon(scene.item);
    }
    if (!survives(scene.controller))
        destroySoon(scene.controller);
    emit sceneUnloaded(scene.name);
}

bool SceneManager::unloadScene(const QString& name) {
    // From the top down, so of two scenes with one name the later goes. With A, B, A loaded and A
    // active, unloading A leaves A, B and the active scene stays A.
    for (qsizetype i = m_scenes.size() - 1; i >= 0; --i) {
        if (m_scenes[i].name != name)
            continue;
        const LoadedScene scene = m_scenes.takeAt(i);
        destroyScene(scene);
        if (m_activeScene == name && !isLoaded(name)) {
            // The bottom scene takes over. sceneUnloaded has been emitted by now, while
            // activeSceneName() still gave the old name.
            m_activeScene = m_scenes.isEmpty() ? QString() : m_scenes.first().name;
            emit activeSceneChanged(m_activeScene);
        }
        return true;
    }
    Log::warning(QStringLiteral("Scene '%1' cannot be unloaded: it is not loaded").arg(name),
                 Log::scenes());
    return false;
}

QString SceneManager::activeSceneName() const {
    return m_activeScene;
}

int SceneManager::loadedSceneCount() const {
    return int(m_scenes.size());
}

bool SceneManager::isLoaded(const QString& name) const {
    return std::any_of(m_scenes.cbegin(), m_scenes.cend(),
                       [&](const LoadedScene& scene) { return scene.name == name; });
}

QStringList SceneManager::loadedSceneNames() const {
    QStringList names;
    for (const LoadedScene& scene : m_scenes)
        names.append(scene.name);
    return names;
}

// Searches from the bottom up, so the earliest loaded of several scenes with one name answers;
// null also when that controller has been deleted.
QObject* SceneManager::controller(const QString& name) const {
    for (const LoadedScene& scene : m_scenes)
        if (scene.name == name)
            return scene.controller;
    return nullptr;
}

QQuickItem* SceneManager::item(const QString& name) const {
    for (const LoadedScene& scene : m_scenes)
        if (scene.name == name)
            return scene.item;
    return nullptr;
}

void SceneManager::markSurvivesSceneChange(QObject* object) {
    if (object && object->parent() != m_survivors)
        object->setParent(m_survivors);
}

// Parenthood is the only mark: an object given another parent later no longer counts as a
// survivor.
bool SceneManager::survives(const QObject* object) const {
    return object && object->parent() == m_survivors;
}

} // namespace Tavelo
