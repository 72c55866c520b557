#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 that serves files at the hub's path
// layout (<repository>/resolve/<revision>/<name>) with an ETag and byte
// ranges, and can be told to misbehave in the ways a real transfer meets.
class HubTestServer : public QObject {
    Q_OBJECT

public:
    // How a file request is answered.
    struct Behaviour {
        int status = 0;              // 0: the file; otherwise this status and a short text body
        bool ignoreRange = false;    // answer a ranged request with the whole file (200)
        qint64 cutAfter = -1;        // close the connection after this many body bytes
        qint64 stallAfter = -1;      // stop sending after this many body bytes, keep the connection
        bool wrongBytes = false;     // change one byte of the body
        bool withoutValidator = false;  // no ETag
        qint64 rangeStartShift = 0;  // a 206 whose Content-Range starts this many bytes off
        qint64 extraBytes = 0;       // this many bytes more than the file, announced in Content-Length
        bool endless = false;        // no Content-Length; the file, then bytes without end
        // Queued: answers only a request with a Range header, or only one
        // without. Qt may repeat a request on its own after a connection
        // closed early; such a repeat never carries a range we did not ask.
        bool forRangedRequest = false;
    };

    struct Request {
        QByteArray path;
        QHash<QByteArray, QByteArray> headers;  // lower-case names
    };

    // Listens on `address` (loopback unless a test needs this machine's
    // address on its network).
    explicit HubTestServer(const QHostAddress &address = QHostAddress::LocalHost, QObject *parent = nullptr);
    ~HubTestServer() override;

    // "http://127.0.0.1:<port>/"
    QString baseAddress() const;
    quint16 port() const { return m_server.serverPort(); }
    void addFile(const QString &repository, const QString &revision, const QString &name, const QByteArray &content);
    // Hub paths answer 302 to the same file under `base` (a path on this
    // server, or a whole address elsewhere).
    void setRedirect(bool redirect, const QByteArray &base = "/cdn/")
    {
        m_redirect = redirect;
        m_redirectBase = base;
    }
    // Sends the body in pieces of `bytes` every `intervalMs` milliseconds.
    void setThrottle(qint64 bytes, int intervalMs);
    // Used for every file request once the queue is empty.
    void setDefaultBehaviour(const Behaviour &behaviour) { m_defaultBehaviour = behaviour; }
    // Each queued behaviour answers one file request of its kind, in order;
    // a request of the other kind gets the default.
    void queueBehaviour(const Behaviour &behaviour) { m_queue.append(behaviour); }

    const QList<Request> &requests() const { return m_requests; }
    // Requests that reached a file (after any redirect).
    qsizetype fileRequestCount() const;

private:
    struct Connection;

    void accept();
    void readRequest(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);
    void sendMore(Connection *connection);
    void drop(Connection *connection);

    QTcpServer m_server;
    QHash<QByteArray, QByteArray> m_files;  // path below /cdn → content
    bool m_redirect = false;
    QByteArray m_redirectBase;
    qint64 m_throttleBytes = 0;
    int m_throttleInterval = 0;
    Behaviour m_defaultBehaviour;
    QList<Behaviour> m_queue;
    QList<Request> m_requests;
    QList<Connection *> m_connections;
};
