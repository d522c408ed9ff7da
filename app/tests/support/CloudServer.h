#pragma once

#include "support/ServerProcess.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <optional>

namespace Tavelo::Testing {

// A real cloud server process for one test: its own temporary data folder,
// a free loopback port chosen by the server, stopped when this goes.
class CloudServer {
public:
    CloudServer();

    bool isRunning() const { return m_process.isRunning(); }
    QUrl url() const { return m_process.url(); }
    QString dataDir() const { return m_data.path(); }

    // Runs the server's command line on this data folder ("config set K
    // --value V", "admin grant EMAIL", "analytics report"); its output, or
    // none when it failed.
    std::optional<QString> command(QStringList arguments) const;

    // An address where nothing listens (a stopped server's port).
    static QUrl unreachableUrl();

private:
    QTemporaryDir m_data; // made before the server starts, removed after it stops
    ServerProcess m_process;
};

} // namespace Tavelo::Testing
