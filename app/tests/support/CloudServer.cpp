/*
 * Runs the cloud binary for one test: a long-lived server on a temporary data folder, and
 * short-lived commands of the same binary against that folder.
 */
#include "support/CloudServer.h"

#include <QProcess>
#include <QTcpServer>

namespace Tavelo::Testing {

namespace {

constexpr int COMMAND_LIMIT_MS = 15000;

} // namespace

CloudServer::CloudServer()
    : m_process(ServerProcess::cloudBinary(),
                {QStringLiteral("serve"), QStringLiteral("--data"), m_data.path(),
                 QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                 QStringLiteral("--log-level"), QStringLiteral("warning")}) {}

std::optional<QString> CloudServer::command(QStringList arguments) const {
    QProcess process;
    arguments << QStringLiteral("--data") << m_data.path();
    process.start(ServerProcess::cloudBinary(), arguments);
    // A failed start, 15 seconds without an end, a crash and a nonzero exit code give none alike.
    if (!process.waitForFinished(COMMAND_LIMIT_MS) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

QUrl CloudServer::unreachableUrl() {
    QTcpServer probe;
    // Port 0 lets the system pick a free port, which nothing holds once the probe closes.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

} // namespace Tavelo::Testing
