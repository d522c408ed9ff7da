/*
 * Parent and child are the same executable: run() passes the data folder and the server address
 * through two environment variables, and the accessors read them back in the child. The signal the
 * other way is an empty marker file in that folder, which run() polls for before it sends SIGKILL.
 */
#include "e2e/KilledFirstRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace Tavelo::Testing::KilledFirstRun {

namespace {

const char* const CHILD_DATA = "MUREVA_KILLED_RUN_DATA";
const char* const CHILD_CLOUD = "MUREVA_KILLED_RUN_CLOUD";
const QString READY = QStringLiteral("ready-to-be-killed");
constexpr qint64 READY_LIMIT_MS = 300'000;

} // namespace

QString dataFolder() {
    return qEnvironmentVariable(CHILD_DATA);
}

QUrl cloudUrl() {
    return QUrl(qEnvironmentVariable(CHILD_CLOUD));
}

void markReady() {
    // Existence alone is the signal, so the folder must hold no marker from an earlier run.
    QFile marker(QDir(dataFolder()).filePath(READY));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
}

void run(const QString& test, const QString& dataFolder, const QUrl& cloud,
         const QProcessEnvironment& extra) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Inserted before the two variables below, so `extra` cannot override them.
    environment.insert(extra);
    environment.insert(QLatin1String(CHILD_DATA), dataFolder);
    environment.insert(QLatin1String(CHILD_CLOUD), cloud.toString());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + test});
    ASSERT_TRUE(child.waitForStarted());
    const QString marker = QDir(dataFolder).filePath(READY);
    QElapsedTimer waited;
    waited.start();
    // Ends on the marker, on an early exit or after 300 seconds; waitForFinished serves as the 100
    // ms pause.
    while (!QFile::exists(marker) && child.state() == QProcess::Running &&
           waited.elapsed() < READY_LIMIT_MS)
        child.waitForFinished(100);
    ASSERT_TRUE(QFile::exists(marker)) << "the first run ended before it was ready";
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
}

} // namespace Tavelo::Testing::KilledFirstRun
