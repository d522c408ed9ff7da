#pragma once

#include "core/Singletons.h"

#include <QPointer>
#include <QString>

namespace Tavelo {

class CloudServicesManager;

// Keeps the app's service objects together across screens. It does nothing
// of its own.
class TaveloSDK : public SingletonPersistComponent<TaveloSDK> {
    Q_OBJECT
public:
    static inline const QString VERSION = QStringLiteral("1.0.0");

    explicit TaveloSDK(QObject* parent = nullptr)
        : SingletonPersistComponent<TaveloSDK>(parent) {}

    QPointer<CloudServicesManager> servicesManager;
};

} // namespace Tavelo
