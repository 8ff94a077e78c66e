#pragma once
// The interface through which the application-server client and the main window handle a hosted
// window. Every method returns a status code (0 success); an implementation traps its own exceptions
// and answers a failure code, which the caller turns back into an exception with OleCheck().

#include "HResult.h"
#include "Variant.h"

#include <QString>

namespace belq {

class IFormInformation {
public:
    virtual ~IFormInformation() = default;
    virtual HResult SetParam(int param, const Variant& value) = 0;  // 1
    virtual HResult BringToFront() = 0;                             // 2
    virtual HResult GetAvailable(bool& available) = 0;              // 3
    virtual HResult Close() = 0;                                    // 4
    virtual HResult Show() = 0;                                     // 5
    virtual HResult GetName(QString& name) = 0;                     // 6
    virtual HResult Maximize() = 0;                                 // 7
    virtual HResult Minimize() = 0;                                 // 8
    virtual HResult SetCaption(const QString& caption) = 0;         // 9
    virtual HResult SetLeft(int left) = 0;                          // 10
    virtual HResult SetTop(int top) = 0;                            // 11
    virtual HResult SetHeight(int height) = 0;                      // 12
    virtual HResult SetWidth(int width) = 0;                        // 13
    virtual HResult GetFormStyle(int& style) = 0;                   // 14: 0 normal, 1 MDI child, 2 MDI frame, 3 stay on top
    virtual HResult GetCaption(QString& caption) = 0;               // 15
    virtual HResult BeforeShow() = 0;                               // 16
    virtual HResult SetAlignClient() = 0;                           // 17
};

}  // namespace belq
