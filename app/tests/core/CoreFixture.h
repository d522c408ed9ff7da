#pragma once

#include "platform/Log.h"
#include "platform/RuntimeFixture.h"

#include <QStringList>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace Tavelo::Testing {

// The runtime fixture with what the spine's tests add: an empty scene
// registry and back stack, and a capture of the log lines.
class CoreFixture : public RuntimeFixture {
protected:
    CoreFixture();
    ~CoreFixture() override;

    // Scenes with a bare controller, standing for screens of other modules.
    static void addPlainScenes(const QStringList& names);
    // Runs the removals that objects scheduled with deleteLater().
    static void runDeferredDeletes();

    Log::Capture log;
};

} // namespace Tavelo::Testing
