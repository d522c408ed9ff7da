/*
 * Runs a server program as a child process and learns from its output where it listens. The
 * constructor blocks until the address line has come, the program has ended or the time is up;
 * only the first sets the URL, and isRunning() answers from that URL alone. The destructor goes
 * through stop(), which asks with SIGTERM before it kills.
 */
#include "support/ServerProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <csignal>
#include <sys/prctl.h>

namespace Tavelo::Testing {

namespace {

constexpr int START_LIMIT_MS = 15000;

// A define of the build, else the environment, else the program beside the
// test in the same build folder.
QString locate(const char* defined, const char* variable, const QString& relative) {
    if (*defined)
        return QString::fromLocal8Bit(defined);
    if (qEnvironmentVariableIsSet(variable))
        return qEnvironmentVariable(variable);
    // Counted from the folder of the test binary, so the current directory does not matter.
    return QDir(QCoreApplication::applicationDirPath()).filePath(relative);
}

} // namespace

#ifndef TAVELO_CLOUD_BINARY
#define TAVELO_CLOUD_BINARY ""
#endif
#ifndef DIFFUSION_PREVIEW_BINARY
#define DIFFUSION_PREVIEW_BINARY ""
#endif

QString ServerProcess::cloudBinary() {
    return locate(TAVELO_CLOUD_BINARY, "TAVELO_CLOUD_BINARY",
                  QStringLiteral("../cloud/tavelo-cloud"));
}

QString ServerProcess::diffusionBinary() {
    return locate(DIFFUSION_PREVIEW_BINARY, "DIFFUSION_PREVIEW_BINARY",
                  QStringLiteral("../diffusion/diffusion-preview"));
}

ServerProcess::ServerProcess(const QString& program, const QStringList& arguments) {
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    // A test that crashes, or a benchmark that never destroys its fixture,
    // leaves no server behind.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // The modifier runs in the child between fork and exec, so it has to be set before the start.
    m_process.start();
    if (!m_process.waitForStarted(START_LIMIT_MS))
        return;
    const QRegularExpression listening(QStringLiteral("listening on (\\S+)"));
    QByteArray output;
    // A new span of time: 15 seconds to start and another 15 to name the address, so the
    // constructor may block for about 30.
    const QDeadlineTimer deadline(START_LIMIT_MS);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(100);
        // Pieces are joined before matching, as the words "listening on" may arrive split over two
        // reads.
        output += m_process.readAllStandardOutput();
        const auto match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            QString address = match.captured(1);
            if (!address.contains(QLatin1String("://")))
                address.prepend(QStringLiteral("http://"));
            m_url = QUrl(address);
            return;
        }
    }
}

ServerProcess::~ServerProcess() {
    stop();
}

void ServerProcess::kill() {
    // SIGKILL ends a stopped process too, so no resume() is needed first.
    m_process.kill();
    m_process.waitForFinished(5000);
}

void ServerProcess::resume() {
    // processId() is 0 once the process has ended, and kill(0, ...) would signal the test's own
    // process group. The leading :: is needed because the member kill() hides the system call.
    if (m_process.state() != QProcess::NotRunning)
        ::kill(pid_t(m_process.processId()), SIGCONT);
}

void ServerProcess::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    resume(); // a stopped process would not see the SIGTERM
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

} // namespace Tavelo::Testing
