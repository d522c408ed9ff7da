#pragma once

#include "ui/UILabel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace Tavelo {

// The version label: "Ver " and the app's version, written when its screen
// starts.
class VersionText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a screen")
    Q_PROPERTY(Tavelo::UILabel* versionText MEMBER versionText CONSTANT)
public:
    explicit VersionText(QObject* parent = nullptr);

    void Start();

    UILabel* versionText;
};

} // namespace Tavelo
