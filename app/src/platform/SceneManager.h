#pragma once

#include "platform/Routine.h"
#include "platform/SceneRegistry.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

class QQmlEngine;
class QQuickItem;

namespace Tavelo {

enum class LoadSceneMode { Single, Additive };

// A scene load under way (loadSceneAsync). The scene is prepared at the next
// frame; progress then stops at 0.9 while activation is held back, and the
// scene becomes loaded (progress 1, done) at the frame after activation is
// allowed. A load of an unknown scene is done at once and failed.
class SceneLoad {
public:
    float progress() const { return m_progress; }
    bool isDone() const { return m_done; }
    bool failed() const { return m_failed; }
    bool allowSceneActivation() const { return m_allowActivation; }
    void setAllowSceneActivation(bool allow) { m_allowActivation = allow; }
    QString sceneName() const { return m_sceneName; }

private:
    friend class SceneManager;
    QString m_sceneName;
    float m_progress = 0;
    bool m_done = false;
    bool m_failed = false;
    bool m_allowActivation = true;
};

// Loads scenes by name from the SceneRegistry: replacing all loaded scenes
// (Single) or on top of them (Additive). A loaded scene is its controller
// and, when the manager has a QML engine, its layout item. A replaced or
// unloaded scene leaves the screen at once (hidden, off the stack, retired:
// see Engine::destroyLater) and is deleted at the end of the frame, because
// the code that asked for the change is often a handler of that very screen
// (a tapped tab, back arrow or dialog button) and must return into it.
//
// Without a QML engine the manager handles controllers alone: tests run
// navigation without rendering. With a QML engine and no host item the
// layouts are created but shown nowhere (load checks).
class SceneManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString activeSceneName READ activeSceneName NOTIFY activeSceneChanged)
public:
    explicit SceneManager(QQmlEngine* qml = nullptr, QQuickItem* host = nullptr,
                          QObject* parent = nullptr);
    ~SceneManager() override;

    static SceneManager& instance();
    static bool exists();

    void loadScene(const QString& name, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<SceneLoad> loadSceneAsync(const QString& name, LoadSceneMode mode,
                                              bool allowActivation = true);
    // False (and a warning) when no scene of that name is loaded.
    bool unloadScene(const QString& name);

    // The last scene loaded in Single mode ("" before the first).
    QString activeSceneName() const;
    int loadedSceneCount() const;
    bool isLoaded(const QString& name) const;
    QStringList loadedSceneNames() const; // bottom to top
    QObject* controller(const QString& name) const;
    QQuickItem* item(const QString& name) const;

    // Moves `object` out of its scene: it is not destroyed when scenes are
    // replaced, only when the manager goes (latest marked first).
    void markSurvivesSceneChange(QObject* object);
    bool survives(const QObject* object) const;

    QQmlEngine* qmlEngine() const { return m_qml; }
    QQuickItem* host() const;

    // The layout of one scene with its controller, made by the manager's QML
    // engine; null (and the QML errors logged) when it cannot be created.
    QQuickItem* createLayout(const SceneRegistry::Entry& entry, QObject* controller);

signals:
    void sceneLoaded(const QString& name);
    void sceneUnloaded(const QString& name);
    void activeSceneChanged(const QString& name);

private:
    struct LoadedScene {
        QString name;
        QPointer<QObject> controller;
        QPointer<QQuickItem> item;
    };

    const SceneRegistry::Entry* entryOrError(const QString& name) const;
    void activate(const SceneRegistry::Entry& entry, LoadSceneMode mode);
    void destroyScene(const LoadedScene& scene);
    Routine runLoad(std::shared_ptr<SceneLoad> load, LoadSceneMode mode);

    QQmlEngine* m_qml;
    QPointer<QQuickItem> m_host;
    QList<LoadedScene> m_scenes;
    QString m_activeScene;
    QObject* m_survivors;
};

} // namespace Tavelo
