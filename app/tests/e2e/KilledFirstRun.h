#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

namespace Tavelo::Testing {

// A first run of the app that ends in SIGKILL: this test program again, in a
// process of its own, running only one test with the servers' address and a
// data folder in the environment; the servers stay with the parent. The
// child marks the moment it is to be killed and runs on until it is.
namespace KilledFirstRun {

// In the child: its data folder and the back end's address. The folder is
// empty in an ordinary run, where the child's test skips.
QString dataFolder();
QUrl cloudUrl();
// In the child: it is where it is to be killed.
void markReady();
// In the parent: starts `test` as the child with `extra` added to its
// environment, waits for its mark and kills it.
void run(const QString& test, const QString& dataFolder, const QUrl& cloud,
         const QProcessEnvironment& extra = {});

} // namespace KilledFirstRun
} // namespace Tavelo::Testing
