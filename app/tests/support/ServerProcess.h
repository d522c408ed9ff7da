#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace Tavelo::Testing {

// A real server program on a free loopback port, stopped when this goes.
// The program names its address on standard output ("listening on ADDRESS").
class ServerProcess {
public:
    ServerProcess(const QString& program, const QStringList& arguments);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool isRunning() const { return m_url.isValid(); }
    QUrl url() const { return m_url; }
    void stop(); // SIGTERM: the server finishes what it is doing
    void kill(); // SIGKILL: connections break off
    qint64 processId() const { return m_process.processId(); }
    // SIGCONT after a SIGSTOP (which anyone may send the process: while
    // stopped, it accepts connections and reads nothing of them).
    void resume();

    // The build's tavelo-cloud and diffusion-preview.
    static QString cloudBinary();
    static QString diffusionBinary();

private:
    QProcess m_process;
    QUrl m_url;
};

} // namespace Tavelo::Testing
