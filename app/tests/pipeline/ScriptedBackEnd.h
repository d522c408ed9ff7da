#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <functional>

namespace Tavelo::Testing {

// A loopback HTTP server that answers each POST with what `answer` returns
// for it: the faults a real back end gives only by chance (statuses it may
// report some day, replies that are not JSON, status reads failing for a
// minute). Runs on the test's event loop.
class ScriptedBackEnd : public QObject {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        // A body of this many bytes instead: `body` followed by base64
        // letters, written only as fast as the client reads, so that a reply
        // of hundreds of megabytes costs this process little. Its length is
        // announced or, when not, the end of the body is the connection's.
        qint64 streamedBytes = 0;
        bool announceLength = true;
    };
    // `index` counts the requests from 0; `body` is the request's body.
    using Answer = std::function<Reply(int index, const QByteArray& body)>;

    explicit ScriptedBackEnd(Answer answer);
    QString baseUrl() const;
    QList<QByteArray> requests; // bodies, in order of arrival

private:
    void serve(QTcpSocket* socket);
    static void stream(QTcpSocket* socket, qint64 left);
    QTcpServer m_server;
    Answer m_answer;
};

} // namespace Tavelo::Testing
