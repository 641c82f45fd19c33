#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>

namespace test_support {

// A tiny HTTP server on 127.0.0.1 in the test's own thread, answering every request as told.
class LocalHttpServer : public QObject {
public:
    enum class Mode { Answer, Trickle, Huge, Silent };
    LocalHttpServer();
    // Status line and body of the answer; `headers` are added as they stand ("Location: ...").
    void answer(int status, const QByteArray& body, const QByteArray& headers = {});
    void setMode(Mode mode) { mode_ = mode; }
    QString url(const QString& path = "/version.txt") const;
    int requests() const { return requests_; }

private:
    void _serve();
    QTcpServer server_;
    Mode mode_ = Mode::Answer;
    int status_ = 200;
    QByteArray body_;
    QByteArray headers_;
    int requests_ = 0;
};

// A loopback URL on which nothing listens.
QString unreachableUrl();

} // namespace test_support
