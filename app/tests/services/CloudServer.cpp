/*
 * Runs the cloud server program as a child process on a data folder of its own. The constructor
 * blocks until the server has printed its address, has ended or has run out of time; without an
 * address the URL stays empty. command() runs the same program a second time, on the same folder,
 * for one administrative step.
 */
#include "services/CloudServer.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <optional>

namespace Tavelo::Testing {

namespace {

constexpr int START_LIMIT_MS = 15000;

// A path fixed at build time wins over the environment variable. With neither, the name is empty
// and the process fails to start.
QString binary() {
#ifdef TAVELO_CLOUD_BINARY
    return QStringLiteral(TAVELO_CLOUD_BINARY);
#else
    return QString::fromLocal8Bit(qgetenv("TAVELO_CLOUD_BINARY"));
#endif
}

} // namespace

CloudServer::CloudServer() {
    _process.setProgram(binary());
    // Port 0 lets the system pick a free port, so test programs can run side by side; the real one
    // is read from the output.
    _process.setArguments({QStringLiteral("serve"), QStringLiteral("--data"), _data.path(),
                           QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--log-level"), QStringLiteral("warning")});
    _process.setProcessChannelMode(QProcess::SeparateChannels);
    _process.start();
    if (!_process.waitForStarted(START_LIMIT_MS))
        return;
    // The server names its address on its first line of standard output.
    const QRegularExpression listening(QStringLiteral("listening on (http://\\S+)"));
    // Collected over several reads, since the line need not be in the first one.
    QByteArray output;
    const QDeadlineTimer deadline(START_LIMIT_MS);
    while (!deadline.hasExpired() && _process.state() == QProcess::Running) {
        // A short wait, so the loop keeps checking the deadline and whether the process still
        // runs.
        _process.waitForReadyRead(100);
        output += _process.readAllStandardOutput();
        const auto match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            _url = QUrl(match.captured(1));
            return;
        }
    }
}

CloudServer::~CloudServer() {
    if (_process.state() == QProcess::NotRunning)
        return;
    _process.terminate();
    // The server gets five seconds to end by itself before it is killed.
    if (!_process.waitForFinished(5000)) {
        _process.kill();
        _process.waitForFinished(5000);
    }
}

std::optional<QString> CloudServer::command(QStringList arguments) const {
    QProcess process;
    arguments << QStringLiteral("--data") << _data.path();
    process.start(binary(), arguments);
    if (!process.waitForFinished(START_LIMIT_MS) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

QUrl CloudServer::unreachableUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Has to be read before close(), after which serverPort() returns 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

} // namespace Tavelo::Testing
