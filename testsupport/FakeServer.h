#pragma once
// A scripted stand-in for the application server, for tests: listens on 127.0.0.1 (free port) in
// its own thread, speaks the wire protocol and answers each call through a handler.

#include "Wire.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <QVector>

#include <functional>

class FakeServer : public QThread {
    Q_OBJECT
public:
    struct Call {
        QString object;
        QString method;
        belq::VariantList args;
    };
    // Changes args (by-reference values) in place; a non-empty exceptionText answers an exception.
    using Handler = std::function<void(const QString& object, const QString& method, belq::VariantList& args, QString& exceptionText)>;

    // An exception text that makes the server drop the connection instead of answering.
    static constexpr const char* kDrop = "<drop>";

    explicit FakeServer(Handler handler = {});
    ~FakeServer() override;

    quint16 port() const { return port_; }
    void setHandler(Handler handler);
    // When set, every connection is dropped right after its hello (a server that does not answer).
    void setDropAfterHello(bool drop);
    // The newest protocol the server accepts in a hello (a newer one is refused as an older server
    // refuses it); every version by default.
    void setNewestVersion(int version);
    // When not empty, every hello is answered with this refusal text and the connection closed (a
    // server with no place for it).
    void setHelloRefusal(const QString& text);
    // The protocol versions the hellos announced, in order.
    QVector<int> helloVersions() const;

    QVector<Call> calls() const;
    QStringList methods() const;  // "method" of each call, in order
    int hellos(const QString& object) const;
    void clear();

protected:
    void run() override;

private:
    mutable QMutex mutex_;
    Handler handler_;
    bool dropAfterHello_ = false;
    int newestVersion_ = 1000000;
    QString helloRefusal_;
    QVector<int> helloVersions_;
    QVector<Call> calls_;
    QStringList helloObjects_;
    quint16 port_ = 0;
};
