/*
 * Answers HTTP requests on a loopback port with scripted replies. Each connection fills its own
 * buffer until header and body are complete; the body is then recorded in `requests`, handed to
 * `m_answer` with its index, and the reply is written. A plain reply closes the connection at
 * once, while a streamed one goes on through stream(), driven by bytesWritten. The work happens in
 * signal handlers, so a client gets no answer unless the event loop is running.
 */
#include "pipeline/ScriptedBackEnd.h"

#include <QTcpSocket>

namespace Tavelo::Testing {

ScriptedBackEnd::ScriptedBackEnd(Answer answer)
    : m_answer(std::move(answer)) {
    // Port 0 lets the system choose a free port, which baseUrl() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

QString ScriptedBackEnd::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/v1/generation").arg(m_server.serverPort());
}

void ScriptedBackEnd::serve(QTcpSocket* socket) {
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const auto headerEnd = buffer->indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray& line : buffer->left(headerEnd).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // readyRead may come with part of a request. Without a Content-Length header `length`
        // stays 0, and the blank line (4 bytes) ends the request.
        if (buffer->size() < headerEnd + 4 + length)
            return;
        const QByteArray body = buffer->mid(headerEnd + 4, length);
        const int index = int(requests.size());
        requests.append(body);
        const Reply reply = m_answer(index, body);
        buffer->clear();
        const qint64 replyLength = reply.streamedBytes ? reply.streamedBytes : reply.body.size();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) +
                          " Scripted\r\nContent-Type: application/json\r\nConnection: close\r\n";
        if (!reply.streamedBytes || reply.announceLength)
            head += "Content-Length: " + QByteArray::number(replyLength) + "\r\n";
        socket->write(head + "\r\n" + reply.body);
        if (reply.streamedBytes)
            stream(socket, reply.streamedBytes - reply.body.size());
        else
            socket->disconnectFromHost();
    });
}

void ScriptedBackEnd::stream(QTcpSocket* socket, qint64 left) {
    static constexpr qint64 CHUNK = 256 * 1024;
    const QByteArray letters(CHUNK, 'A');
    auto remaining = std::make_shared<qint64>(left);
    const auto more = [socket, remaining, letters] {
        // Tops up while less than 512 KiB waits, so fewer than 768 KiB are queued here at once.
        while (*remaining > 0 && socket->bytesToWrite() < 2 * CHUNK) {
            const qint64 size = std::min(*remaining, CHUNK);
            socket->write(letters.constData(), size);
            *remaining -= size;
        }
        if (*remaining == 0)
            socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

} // namespace Tavelo::Testing
