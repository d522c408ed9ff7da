#pragma once

#include <QObject>

namespace Tavelo {

// Sets the engine's frame-rate target when its screen starts; 0 leaves the
// target as it is.
class TargetFrameRate : public QObject {
    Q_OBJECT
public:
    explicit TargetFrameRate(int targetFrameRate_ = 0, QObject* parent = nullptr);

    void Start();

    int targetFrameRate;
};

} // namespace Tavelo
