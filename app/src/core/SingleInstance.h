#pragma once

#include "platform/SceneManager.h"

#include <QObject>
#include <QPointer>

namespace Tavelo {

// The rule of the app's single-instance objects: the first one created becomes
// the instance and survives scene changes; a later one (a scene that holds one
// loaded again) removes itself and leaves the first as it was. Returns whether
// `self` is the instance. The removal is deferred because this runs while
// `self` is still being constructed.
template <typename T>
bool claimSingleInstance(QPointer<T>& instance, T* self) {
    if (instance && instance != self) {
        self->deleteLater();
        return false;
    }
    instance = self;
    if (SceneManager::exists())
        SceneManager::instance().markSurvivesSceneChange(self);
    return true;
}

} // namespace Tavelo
