#pragma once

#include "platform/SceneManager.h"

#include <QList>
#include <QObject>
#include <QPointer>

// Generic single-instance bases of the app's toolkit. T derives from one of
// them (with Q_OBJECT) and is reached through T::Instance(). The cached
// instance is kept as a base pointer and cast only when handed out, so no
// pointer to T is formed while a T is still being constructed.

namespace Tavelo {

namespace detail {

// The objects of one base that exist now, oldest first: where Instance()
// looks for an existing T.
template <typename Base>
struct LiveObjects {
    static inline QList<Base*> objects;
};

template <typename T, typename Base>
T* findOrCreate(QPointer<Base>& cached, bool markCreatedAsSurvivor) {
    if (!cached) {
        if (!LiveObjects<Base>::objects.isEmpty()) {
            cached = LiveObjects<Base>::objects.first();
        } else {
            auto* created = new T();
            created->setObjectName(QString::fromLatin1(T::staticMetaObject.className()));
            if (markCreatedAsSurvivor && SceneManager::exists())
                SceneManager::instance().markSurvivesSceneChange(created);
            cached = created;
        }
    }
    return static_cast<T*>(cached.data());
}

} // namespace detail

// One T for the run: found among the existing objects, or made on first use
// and kept across scene changes.
template <typename T>
class SingletonComponent : public QObject {
public:
    static T* Instance() { return detail::findOrCreate<T>(s_instance, true); }

    // True when this object is the instance; otherwise it removes itself.
    bool CheckInstance() {
        if (static_cast<QObject*>(Instance()) == this)
            return true;
        deleteLater();
        return false;
    }

protected:
    explicit SingletonComponent(QObject* parent = nullptr)
        : QObject(parent) {
        detail::LiveObjects<SingletonComponent>::objects.append(this);
    }
    ~SingletonComponent() override {
        detail::LiveObjects<SingletonComponent>::objects.removeOne(this);
    }

private:
    static inline QPointer<SingletonComponent> s_instance;
};

// One T that claims the instance when it is created and survives scene
// changes; a later one (its scene loaded again) removes itself.
template <typename T>
class SingletonPersistComponent : public QObject {
public:
    static T* Instance() { return detail::findOrCreate<T>(s_instance, false); }

protected:
    explicit SingletonPersistComponent(QObject* parent = nullptr)
        : QObject(parent) {
        detail::LiveObjects<SingletonPersistComponent>::objects.append(this);
        if (s_instance && s_instance != this) {
            deleteLater();
            return;
        }
        s_instance = this;
        if (SceneManager::exists())
            SceneManager::instance().markSurvivesSceneChange(this);
    }
    ~SingletonPersistComponent() override {
        detail::LiveObjects<SingletonPersistComponent>::objects.removeOne(this);
    }

private:
    static inline QPointer<SingletonPersistComponent> s_instance;
};

// A configuration object of which the first loaded one serves; null while
// none is loaded. Never made on demand.
template <typename T>
class SingletonAsset : public QObject {
public:
    static T* Instance() {
        if (!s_instance && !detail::LiveObjects<SingletonAsset>::objects.isEmpty())
            s_instance = detail::LiveObjects<SingletonAsset>::objects.first();
        return static_cast<T*>(s_instance.data());
    }

protected:
    explicit SingletonAsset(QObject* parent = nullptr)
        : QObject(parent) {
        detail::LiveObjects<SingletonAsset>::objects.append(this);
    }
    ~SingletonAsset() override { detail::LiveObjects<SingletonAsset>::objects.removeOne(this); }

private:
    static inline QPointer<SingletonAsset> s_instance;
};

} // namespace Tavelo
