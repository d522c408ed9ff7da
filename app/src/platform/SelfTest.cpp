#include "platform/SelfTest.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>

namespace Tavelo {

namespace {
// What the self-test judges is the screens: the QML engine's and JavaScript's
// warnings and the scene manager's lines. Qt's own (the platform plugin, fonts)
// and the services' (no back end need run for a self-test) say nothing of them.
bool isProblem(const Log::Line& line) {
    if (line.level == Log::Level::Info)
        return false;
    return line.category == "qml" || line.category == "js" || line.category == "default" ||
           line.category == "mureva.scenes" || line.category.startsWith("qt.qml");
}

// Compiles (without creating) every QML file of the module, so that files no
// scene uses yet are checked too. Returns the number that failed.
int compileModuleFiles(QQmlEngine& qml, QTextStream& out) {
    int compiled = 0, failed = 0;
    QDirIterator files(QStringLiteral(":/Mureva"), {QStringLiteral("*.qml")}, QDir::Files);
    while (files.hasNext()) {
        const QString file = files.next();
        QQmlComponent component(&qml, QUrl(QStringLiteral("qrc") + file));
        if (component.isError()) {
            out << "problem: " << component.errorString().trimmed() << "\n";
            ++failed;
        } else {
            ++compiled;
        }
    }
    out << "compiled " << compiled << " QML files\n";
    return failed;
}
} // namespace

int runSelfTest(QQmlEngine& qml, QQuickItem* host, QTextStream& out) {
    Log::Capture capture;
    int qmlWarnings = 0;
    // Counted once, from the signal, rather than again as printed lines.
    qml.setOutputWarningsToStandardError(false);
    QObject::connect(&qml, &QQmlEngine::warnings, &qml, [&](const QList<QQmlError>& warnings) {
        for (const QQmlError& warning : warnings)
            out << "warning: " << warning.toString() << "\n";
        qmlWarnings += int(warnings.size());
    });

    SceneManager scenes(&qml, host);
    startApp();
    for (const QString& name : SceneRegistry::names()) {
        scenes.loadScene(name);
        Engine::instance().runFrames(2);
        QCoreApplication::processEvents();
        const SceneRegistry::Entry* entry = SceneRegistry::find(name);
        const bool shown = entry->qmlFile.isEmpty() || scenes.item(name) != nullptr;
        out << (shown ? "loaded " : "failed ") << name << " (" << entry->qmlFile << ")\n";
    }
    int problems = qmlWarnings + compileModuleFiles(qml, out);
    for (const Log::Line& line : capture.lines()) {
        if (isProblem(line)) {
            out << "problem: [" << line.category << "] " << line.text << "\n";
            ++problems;
        }
    }
    out << (problems == 0 ? "self-test passed\n"
                          : QStringLiteral("self-test failed: %1 problems\n").arg(problems));
    out.flush();
    return problems == 0 ? 0 : 1;
}

} // namespace Tavelo
