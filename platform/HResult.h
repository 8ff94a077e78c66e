#pragma once
// Status codes of the client's interfaces and their conversion into exceptions on the caller's side.

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace belq {

using HResult = int32_t;
constexpr HResult kSOk = 0;
constexpr HResult kEUnexpected = HResult(0x8000FFFFu);

// The exception a failure code becomes on the caller's side.
class OleSysError : public std::runtime_error {
public:
    explicit OleSysError(HResult code);
    HResult code() const { return code_; }
    QString text() const { return QString::fromUtf8(what()); }

private:
    HResult code_;
};

// The system's text for a status code.
QString systemErrorText(HResult code);

// Throws OleSysError for a failure code.
inline void OleCheck(HResult code) {
    if (code < 0) throw OleSysError(code);
}

// Runs f and answers kSOk, or kEUnexpected when it threw anything.
template <class F>
HResult guardedCall(F&& f) noexcept {
    try {
        f();
        return kSOk;
    } catch (...) {
        return kEUnexpected;
    }
}

}  // namespace belq
