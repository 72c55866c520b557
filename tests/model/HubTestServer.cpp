/*
 * Serves test files over hand-written HTTP/1.1 on a QTcpServer. Each accepted socket gets a
 * Connection; readRequest buffers bytes until the header block ends, parses one request, records
 * it and passes it to answer. answer picks a Behaviour (the queue head if its kind matches, else
 * the default), writes the status and headers and stores the body. sendMore then writes the body
 * in pieces, driven by bytesWritten or, when throttled, by a per-connection timer. m_connections
 * owns every Connection; drop frees one on disconnect, and the destructor frees the rest.
 */
#include "HubTestServer.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

// Per-socket state. received gathers request bytes, sent counts body bytes written, and limit -1
// means the whole body. sending is true from answer until the body ends, and timer exists only
// while throttled.
struct HubTestServer::Connection {
    QTcpSocket *socket = nullptr;
    QByteArray received;
    QByteArray body;
    bool sending = false;
    qint64 sent = 0;
    qint64 limit = -1;       // stop after this many body bytes
    bool endless = false;    // after the body, filler until the client leaves
    bool cutAtLimit = false;  // close instead of stalling
    QTimer *timer = nullptr;
};

namespace {

QByteArray etagOf(const QByteArray &content)
{
    // The first 20 hex digits of the content's SHA-1, in quotes. Equal content always gives an
    // equal ETag, so If-Range can compare it; tests that write a resume record build the same
    // string themselves.
    return '"' + QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex().left(20) + '"';
}

QByteArray statusText(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    // Other numbers get a generic reason phrase; only the number carries meaning.
    default: return "Status";
    }
}

} // namespace

HubTestServer::HubTestServer(const QHostAddress &address, QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HubTestServer::accept);
    // Port 0 lets the system pick a free port; failing to listen ends the test process.
    if (!m_server.listen(address, 0))
        qFatal("test server cannot listen: %s", qPrintable(m_server.errorString()));
}

HubTestServer::~HubTestServer()
{
    // Disconnecting first keeps abort from running the disconnected handler, whose drop would
    // change the list mid-loop and delete the connection a second time.
    for (Connection *connection : std::as_const(m_connections)) {
        connection->socket->disconnect(this);
        connection->socket->abort();
        delete connection->socket;
        delete connection->timer;
        delete connection;
    }
}

QString HubTestServer::baseAddress() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort());
}

void HubTestServer::addFile(const QString &repository, const QString &revision, const QString &name,
                            const QByteArray &content)
{
    // The key is the path without its leading slash or "cdn/", the form answer looks up.
    m_files.insert((repository + QStringLiteral("/resolve/") + revision + QLatin1Char('/') + name).toUtf8(), content);
}

void HubTestServer::setThrottle(qint64 bytes, int intervalMs)
{
    m_throttleBytes = bytes;
    m_throttleInterval = intervalMs;
}

qsizetype HubTestServer::fileRequestCount() const
{
    qsizetype count = 0;
    for (const Request &request : m_requests) {
        // With redirects on, hub-path requests only get a 302, so only /cdn/ requests count;
        // without redirects every request counts, 404s included.
        if (!m_redirect || request.path.startsWith("/cdn/"))
            ++count;
    }
    return count;
}

void HubTestServer::accept()
{
    // Drains every pending connection, since one signal can stand for several.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto *connection = new Connection;
        connection->socket = socket;
        m_connections.append(connection);
        // Captures the socket, not the connection, and looks it up again, so bytes arriving after
        // drop find nothing.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, connection] { drop(connection); });
        // Unthrottled, each finished write pulls the next piece; with a timer the ticks drive
        // sending instead.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, connection] {
            if (!connection->timer)
                sendMore(connection);
        });
    }
}

void HubTestServer::drop(Connection *connection)
{
    // removeOne fails when the connection was already dropped, which prevents a double delete.
    // deleteLater is used because this runs inside the socket's own signal.
    if (!m_connections.removeOne(connection))
        return;
    connection->socket->deleteLater();
    delete connection->timer;
    delete connection;
}

void HubTestServer::readRequest(QTcpSocket *socket)
{
    Connection *connection = nullptr;
    for (Connection *candidate : std::as_const(m_connections)) {
        if (candidate->socket == socket)
            connection = candidate;
    }
    if (!connection)
        return;
    connection->received += socket->readAll();
    const qsizetype end = connection->received.indexOf("\r\n\r\n");
    // Waits for the complete header block. Once an answer has started, later bytes are ignored, so
    // each connection serves one request, as "Connection: close" announces.
    if (end < 0 || connection->sending || connection->sent > 0)
        return;
    // Splitting at '\n' leaves a trailing '\r' on each line, which trimmed removes.
    const QList<QByteArray> lines = connection->received.left(end).split('\n');
    Request request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    // The path is the second word of the request line, or empty if the line has no second word.
    request.path = requestLine.value(1);
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const qsizetype colon = lines[index].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[index].left(colon).trimmed().toLower(), lines[index].mid(colon + 1).trimmed());
    }
    m_requests.append(request);
    answer(socket, request);
}

void HubTestServer::answer(QTcpSocket *socket, const Request &request)
{
    Connection *connection = nullptr;
    for (Connection *candidate : std::as_const(m_connections)) {
        if (candidate->socket == socket)
            connection = candidate;
    }
    QByteArray path = request.path.mid(1);
    QByteArray head;
    // A redirect takes no behaviour from the queue, so queued behaviours only meet the followed
    // request. With base "/cdn/", path "r/resolve/v/f" gets Location "/cdn/r/resolve/v/f".
    if (m_redirect && !path.startsWith("cdn/")) {
        head = "HTTP/1.1 302 Found\r\nLocation: " + m_redirectBase + path + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        socket->write(head);
        socket->disconnectFromHost();
        return;
    }
    if (path.startsWith("cdn/"))
        path = path.mid(4);

    const bool ranged = request.headers.contains("range");
    // Only the queue head is considered. If its ranged kind differs from this request's, the
    // request gets the default and the head waits; a repeat Qt sends without a range therefore
    // cannot use up a behaviour meant for a resumption.
    const bool queued = !m_queue.isEmpty() && m_queue.first().forRangedRequest == ranged;
    const Behaviour behaviour = queued ? m_queue.takeFirst() : m_defaultBehaviour;
    int status = behaviour.status;
    QByteArray body;
    QByteArray extraHeaders;
    const auto file = m_files.constFind(path);
    // A missing file becomes 404 unless a status was forced; a forced status answers with the
    // short text even when the file exists.
    if (status == 0 && file == m_files.constEnd())
        status = 404;
    if (status != 0) {
        body = "no file here\n";
    } else {
        body = file.value();
        const QByteArray etag = etagOf(body);
        // The ETag is still computed when it is not sent, and If-Range below is compared with it.
        if (!behaviour.withoutValidator)
            extraHeaders += "ETag: " + etag + "\r\n";
        extraHeaders += "Accept-Ranges: bytes\r\n";
        status = 200;
        // Only the open-ended "bytes=N-" form is honoured; any other Range value gets the whole
        // file with 200.
        static const QRegularExpression rangePattern(QStringLiteral("^bytes=(\\d+)-$"));
        const QRegularExpressionMatch range = rangePattern.match(QString::fromLatin1(request.headers.value("range")));
        const QByteArray ifRange = request.headers.value("if-range");
        // An If-Range that differs from the current ETag gets the whole file, as HTTP prescribes.
        if (range.hasMatch() && !behaviour.ignoreRange && (ifRange.isEmpty() || ifRange == etag)) {
            const qint64 start = range.captured(1).toLongLong();
            const qint64 size = body.size();
            if (start >= size) {
                status = 416;
                extraHeaders = "Content-Range: bytes */" + QByteArray::number(size) + "\r\n";
                body = "range not satisfiable\n";
            } else {
                status = 206;
                // The shift changes only the announced start; the body still begins at start.
                // Start 250000 with shift -1000 announces 249000.
                extraHeaders += "Content-Range: bytes " + QByteArray::number(start + behaviour.rangeStartShift) + '-'
                    + QByteArray::number(size - 1) + '/' + QByteArray::number(size) + "\r\n";
                body = body.mid(start);
            }
        }
        if (behaviour.wrongBytes && !body.isEmpty())
            body[body.size() / 2] = char(body[body.size() / 2] ^ 0x5a);
        // Extra bytes are added after range handling and are counted in Content-Length.
        body += QByteArray(behaviour.extraBytes, 'x');
    }
    // An endless answer has no Content-Length, so the client cannot tell where the file ends.
    const QByteArray length =
        behaviour.endless ? QByteArray() : "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status) + "\r\n" + length
        + "Content-Type: application/octet-stream\r\n" + extraHeaders + "Connection: close\r\n\r\n";
    socket->write(head);
    connection->body = body;
    connection->endless = behaviour.endless;
    connection->sending = true;
    // cutAfter wins when both limits are set.
    if (behaviour.cutAfter >= 0) {
        connection->limit = behaviour.cutAfter;
        connection->cutAtLimit = true;
    } else if (behaviour.stallAfter >= 0) {
        connection->limit = behaviour.stallAfter;
    }
    // Each throttled connection gets its own timer at the interval set now; the piece size is read
    // again on every call of sendMore.
    if (m_throttleBytes > 0) {
        connection->timer = new QTimer;
        connect(connection->timer, &QTimer::timeout, this, [this, connection] { sendMore(connection); });
        connection->timer->start(m_throttleInterval);
    }
    // Sends the first piece at once, without waiting for a tick or a write.
    sendMore(connection);
}

void HubTestServer::sendMore(Connection *connection)
{
    if (!connection->sending)
        return;
    QTcpSocket *socket = connection->socket;
    // A limit larger than the body has no effect, since end cannot pass the body size.
    const qint64 end = connection->limit >= 0 ? std::min<qint64>(connection->limit, connection->body.size())
                                              : connection->body.size();
    // Keep at most one piece in flight so throttling and cutting are exact.
    if (socket->bytesToWrite() > 0 && !connection->timer)
        return;
    // Unthrottled pieces are 256 KiB.
    const qint64 piece = m_throttleBytes > 0 ? m_throttleBytes : 256 * 1024;
    // Past the body, an endless answer writes filler on every call and never clears sending, so it
    // only stops when the client leaves.
    if (connection->endless && connection->sent >= end) {
        static const QByteArray filler(256 * 1024, 'x');
        socket->write(filler.constData(), std::min<qint64>(piece, filler.size()));
        return;
    }
    // Zero once the limit is reached; nothing is written then.
    const qint64 count = std::min(piece, end - connection->sent);
    if (count > 0) {
        socket->write(connection->body.constData() + connection->sent, count);
        connection->sent += count;
    }
    if (connection->sent >= end && !connection->endless) {
        if (connection->timer)
            connection->timer->stop();
        // Closes when the whole body went out or a cut was asked for; at a stall limit the socket
        // stays open. Clearing sending stops later ticks and writes from sending more.
        if (connection->sent >= connection->body.size() || connection->cutAtLimit)
            socket->disconnectFromHost();
        // otherwise stalled: the connection stays open and silent
        connection->sending = false;
    }
}
