/*
 * Turns status codes into text and exceptions; OleSysError keeps the code and carries that text as
 * its what() message.
 */
#include "HResult.h"

namespace belq {

QString systemErrorText(HResult code) {
    if (code == kEUnexpected) return QStringLiteral("灾难性故障");
    return QStringLiteral("未指定的错误 (0x%1)").arg(uint32_t(code), 8, 16, QLatin1Char('0'));
}

OleSysError::OleSysError(HResult code) : std::runtime_error(systemErrorText(code).toStdString()), code_(code) {}

}  // namespace belq
