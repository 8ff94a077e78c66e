#pragma once
// A thread of a test. An exception that leaves a thread's body ends the whole test program at once (the
// functions after it never run, and the one that failed names no line), and so does a thread still
// running when its std::thread goes (a QVERIFY that returned from the test function before the join).
// TestThread runs its body, keeps the text of what the body threw, and joins when it goes; the test
// function gets the text back as a failure:
//
//     TestThread t([&] { ... });
//     ...
//     QVERIFY_THREAD(t);   // joins; fails the test function with what the body threw
//
// A TestThread that goes with a failure nobody took (the test function returned first) reports it as a
// failure of the running test function. The same catching serves a body run on a thread the test does
// not own (a QThread's run, a server's handler): ranThrough. Several threads at once go in a
// std::vector<TestThread>, joined by QVERIFY_THREADS (or joinAll, which answers the texts).

#include <QString>
#include <QStringList>
#include <QTest>

#include <exception>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace belq::test {

// Runs `body`; answers what it threw as text, empty when it ran through.
template <typename Body>
QString ranThrough(Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& e) {
        const QString what = QString::fromUtf8(e.what());
        return what.isEmpty() ? QStringLiteral("an exception without a text") : QStringLiteral("threw: ") + what;
    } catch (...) {
        return QStringLiteral("threw an exception of an unknown type");
    }
    return {};
}

class TestThread {
public:
    TestThread() = default;
    template <typename Body>
    explicit TestThread(Body&& body) : failure_(std::make_shared<QString>()) {
        thread_ = std::thread([failure = failure_, body = std::forward<Body>(body)]() mutable { *failure = ranThrough(body); });
    }
    TestThread(TestThread&&) noexcept = default;
    TestThread& operator=(TestThread&& o) noexcept {
        if (this != &o) {
            finish();
            thread_ = std::move(o.thread_);
            failure_ = std::move(o.failure_);
        }
        return *this;
    }
    TestThread(const TestThread&) = delete;
    TestThread& operator=(const TestThread&) = delete;
    ~TestThread() { finish(); }

    bool joinable() const { return thread_.joinable(); }
    // Waits for the body; answers what it threw (empty: it ran through). The failure is the caller's
    // from then on.
    QString join() {
        if (thread_.joinable()) thread_.join();
        return failure_ ? std::exchange(*failure_, QString()) : QString();
    }
    // Lets the thread run on its own, its failure nobody's (a thread stuck past a test's deadline,
    // which a join would wait for forever).
    void detach() {
        if (thread_.joinable()) thread_.detach();
        failure_.reset();
    }

private:
    // Joins; a failure nobody took fails the running test function (once: a function that failed
    // already keeps its first failure).
    void finish() noexcept {
        const QString why = join();
        if (!why.isEmpty() && !QTest::currentTestFailed() && QTest::currentTestFunction())
            QTest::qFail(qPrintable(QStringLiteral("a test thread ") + why), __FILE__, __LINE__);
        failure_.reset();
    }

    std::shared_ptr<QString> failure_;
    std::thread thread_;
};

// Joins every thread of `threads`, in order; answers what those that threw threw, each named by its
// place ("thread 2 threw: ...").
inline QStringList joinAll(std::vector<TestThread>& threads) {
    QStringList failures;
    for (size_t i = 0; i < threads.size(); ++i)
        if (const QString why = threads[i].join(); !why.isEmpty()) failures << QStringLiteral("thread %1 %2").arg(i).arg(why);
    return failures;
}

}  // namespace belq::test

// In a test function: joins the TestThread `t` and fails the function with what its body threw.
#define QVERIFY_THREAD(t)                                                                                          \
    do {                                                                                                           \
        const QString belqThreadFailure_ = (t).join();                                                             \
        QVERIFY2(belqThreadFailure_.isEmpty(), qPrintable(QStringLiteral("a test thread ") + belqThreadFailure_)); \
    } while (false)

// In a test function: joins every TestThread of the vector `threads` and fails the function with what
// those that threw threw.
#define QVERIFY_THREADS(threads)                                                                          \
    do {                                                                                                  \
        const QStringList belqThreadFailures_ = belq::test::joinAll(threads);                             \
        QVERIFY2(belqThreadFailures_.isEmpty(), qPrintable(belqThreadFailures_.join(QLatin1Char('\n')))); \
    } while (false)
