#pragma once

#include <QTextStream>

class QQmlEngine;
class QQuickItem;

namespace Tavelo {

// Loads every registered scene with its controller into `host`, and compiles
// every QML file of the module, collecting QML warnings and error lines.
// Prints what it loaded and each problem; returns the process exit code
// (0: no problem).
int runSelfTest(QQmlEngine& qml, QQuickItem* host, QTextStream& out);

} // namespace Tavelo
