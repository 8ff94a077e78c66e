#pragma once
// Floods of connections from several loopback addresses, for the tests and benchmarks of the server's
// waiting room.

#include "RawSession.h"
#include "TestThread.h"

#include <QHostAddress>

#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace belq::test {

// A flood of connections that never log in: `perAddress` from each of `addresses` loopback addresses
// (127.0.0.`first` and up, 127.0.0.2 by default), each opened again as soon as the server closes or refuses it, until the flood
// ends. Silent ones connect and send nothing; half-handshakes send the first bytes of a TLS client
// hello and nothing more; greeted ones finish the TLS handshake and the hello, then send nothing;
// company ones send the company "demo" log-in with `password` (which every clerk knows) without
// waiting for its answer, then send nothing; busy ones make one call that needs no log-in (the start-up
// check) after another, each as soon as the last is answered; checking ones send the company password
// check after another, each as soon as the last is answered (each a password hash of the server's). The
// constructor returns once every connection was opened once.
class Flood {
public:
    enum class Kind { Silent, HalfHandshake, Greeted, Company, Busy, Checking };
    Flood(int port, Kind kind, int addresses, int perAddress, const QString& password = QString(), int first = 2)
        : port_(port), kind_(kind), password_(password), first_(first - 2) {
        std::atomic<int> filled{0};
        // What the thread throws fails the test function that holds the flood (TestThread).
        thread_ = TestThread([this, addresses, perAddress, &filled] {
            std::vector<Slot> held;
            try {
                for (int a = 0; a < addresses; ++a)
                    for (int i = 0; i < perAddress; ++i) held.push_back(open(a));
            } catch (...) {
                filled = 1;
                filled.notify_one();
                throw;
            }
            filled = 1;
            filled.notify_one();
            std::vector<pollfd> p(held.size());
            while (!stop_.load()) {
                // A connection refused before its hello has no socket left to wait on: it is opened again
                // at once.
                bool refused = false;
                for (size_t i = 0; i < held.size(); ++i) {
                    p[i] = pollfd{held[i].fd(), POLLIN, 0};
                    refused = refused || p[i].fd < 0;
                }
                if (::poll(p.data(), p.size(), refused ? 0 : 20) < 0) continue;
                for (size_t i = 0; i < held.size(); ++i) {
                    if (p[i].fd >= 0 && (!(p[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) || held[i].open(busyCall(), answers_))) continue;
                    const int address = held[i].address;
                    held[i] = Slot();
                    held[i] = open(address);
                    ++reopened_;
                }
            }
        });
        filled.wait(0);
    }
    // The thread ends as the flood goes (thread_, the last member, goes first).
    ~Flood() { stop_ = true; }
    int reopened() const { return reopened_.load(); }
    // The answers the busy and checking connections have had so far.
    int answers() const { return answers_.load(); }

private:
    // One connection of the flood: a socket of its own (silent) or a session's (greeted, company).
    struct Slot {
        int address = 0;
        int raw = -1;
        std::unique_ptr<RawSession> greeted;
        Slot() = default;
        Slot(Slot&& o) noexcept : address(o.address), raw(std::exchange(o.raw, -1)), greeted(std::move(o.greeted)) {}
        Slot& operator=(Slot&& o) noexcept {
            if (raw >= 0) ::close(raw);
            address = o.address;
            raw = std::exchange(o.raw, -1);
            greeted = std::move(o.greeted);
            return *this;
        }
        ~Slot() {
            if (raw >= 0) ::close(raw);
        }
        int fd() const { return greeted ? int(greeted->s.socketDescriptor()) : raw; }
        // Whether the server still keeps it (reads what came, so that a close is seen); a busy one sends
        // its next call for each answer that came.
        bool open(const QByteArray& next, std::atomic<int>& answers) {
            if (greeted) {
                greeted->s.waitForReadyRead(0);
                const QByteArray came = greeted->s.readAll();
                if (!next.isEmpty()) {
                    greeted->buf.append(came);
                    QByteArray payload;
                    while (greeted->buf.take(&payload, nullptr) == wire::FrameBuffer::Result::Frame) {
                        greeted->s.write(next);
                        ++answers;
                    }
                    greeted->s.flush();
                }
                return greeted->s.state() == QAbstractSocket::ConnectedState;
            }
            char buf[256];
            return raw >= 0 && ::recv(raw, buf, sizeof buf, MSG_DONTWAIT) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    };
    // 127.0.0.`first` and up, as connectFromLoopback makes them.
    QHostAddress addressOf(int address) const { return QHostAddress(quint32(INADDR_LOOPBACK + 1 + first_ + address)); }
    QByteArray busyCall() const {
        if (kind_ == Kind::Checking) return companyCheck();
        if (kind_ != Kind::Busy) return {};
        return wire::frameMessage(wire::Message::call(QStringLiteral("QDataByInt"), {Variant(int32_t(0)), Variant(int32_t(1)), Variant(QStringLiteral("111,1")),
                                                                                     Variant("QUSERGetAct"), Variant(false)}));
    }
    QByteArray companyCheck() const {
        return wire::frameMessage(wire::Message::call(
            QStringLiteral("QDataByStr"),
            {Variant(int32_t(0)), Variant(QStringLiteral("demo")), Variant(VariantList{Variant(password_)}), Variant("QSYSTGetPassByCode"), Variant(false)}));
    }
    Slot open(int address) const {
        Slot slot;
        slot.address = address;
        if (kind_ == Kind::Greeted || kind_ == Kind::Company || kind_ == Kind::Busy || kind_ == Kind::Checking) {
            slot.greeted = std::make_unique<RawSession>();
            slot.greeted->s.bind(addressOf(address), 0);
            // Refused or closed: the loop opens it again.
            if (!slot.greeted->open(port_, QString())) return slot;
            if (kind_ == Kind::Company)
                slot.greeted->s.write(companyCheck());
            else if (kind_ == Kind::Busy || kind_ == Kind::Checking)
                slot.greeted->s.write(busyCall());
            slot.greeted->s.flush();
            return slot;
        }
        slot.raw = connectFromLoopback(quint32(first_ + address), port_, kind_ == Kind::HalfHandshake);
        return slot;
    }
    const int port_;
    const Kind kind_;
    const QString password_;
    const int first_;  // the first address's offset from 127.0.0.2
    std::atomic<bool> stop_{false};
    std::atomic<int> reopened_{0};
    std::atomic<int> answers_{0};
    TestThread thread_;
};

}  // namespace belq::test
