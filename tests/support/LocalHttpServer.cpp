/*
 * Serves canned HTTP answers on the loopback address from the thread's event loop, so a client in
 * the same thread must keep events running while it waits. _serve() takes each connection and, at
 * the end of the request's headers, counts the request and replies by the current mode. The mode
 * is read at that moment, so a change applies to requests not yet answered.
 */
#include "LocalHttpServer.h"

#include <QTcpSocket>
#include <QTimer>

namespace test_support {

LocalHttpServer::LocalHttpServer() {
    // No port is given, so the system picks a free one, which url() reads back.
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, &LocalHttpServer::_serve);
}

void LocalHttpServer::answer(int status, const QByteArray& body, const QByteArray& headers) {
    mode_ = Mode::Answer;
    status_ = status;
    body_ = body;
    headers_ = headers;
}

QString LocalHttpServer::url(const QString& path) const {
    return QString("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
}

void LocalHttpServer::_serve() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
                return;
            // Each connection gets one reply; whatever arrives on it later is read and dropped.
            socket->setProperty("answered", true);
            ++requests_;
            switch (mode_) {
            case Mode::Answer:
                // headers_ carries no final line break, so one is added only when there are
                // headers: an empty line here would end the header block early.
                socket->write("HTTP/1.1 " + QByteArray::number(status_) + " Status\r\n" +
                              "Content-Length: " + QByteArray::number(body_.size()) + "\r\n" +
                              headers_ + (headers_.isEmpty() ? "" : "\r\n") +
                              "Connection: close\r\n\r\n" + body_);
                // Pending bytes are still written before the socket closes.
                socket->disconnectFromHost();
                break;
            case Mode::Trickle: {
                // Headers, then one byte of a body that never ends, every 100 ms.
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n");
                // The timer is a child of the socket, so the drip ends when the socket is deleted.
                auto* drip = new QTimer(socket);
                connect(drip, &QTimer::timeout, socket, [socket] { socket->write("1"); });
                drip->start(100);
                break;
            }
            case Mode::Huge:
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\n\r\n");
                socket->write(QByteArray(2000000, '1'));
                break;
            // The request is counted, but the connection stays open without a byte sent.
            case Mode::Silent:
                break;
            }
        });
    }
}

QString unreachableUrl() {
    // Listening briefly makes the system assign a port; the number has to be read before close(),
    // after which serverPort() is 0.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QString("http://127.0.0.1:%1/version.txt").arg(port);
}

} // namespace test_support
