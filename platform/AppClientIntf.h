/*
 * Declares the pure interface that TAppClient implements and that the global AppClientIntf points
 * to. The query methods, named Q…, send integers, texts or dates together with a command name, and
 * fill one to three packets plus a success flag. The update methods, named U…, send change packets
 * (deltas) and get an error packet back. The Reserved slots take or return at most one integer.
 * The trailing slot numbers follow declaration order, so the methods must stay in this order.
 */
#pragma once
// IAppClient: the dispatch interface of the application-server client, 33 methods in slot order
// (slots 7 to 39 after the dispatch methods). Every method answers a status code; callers wrap the
// call in OleCheck(), which turns a failure code into an exception.
//
// Argument kinds: integers and dates travel by reference, texts by value, packets and flags by
// reference; a non-const reference marks a value the server may change and the caller reads back.

#include "HResult.h"
#include "Variant.h"

#include <QDateTime>
#include <QString>

namespace belq {

// Every slot is pure virtual, so an implementer must define all 33. The success flag comes back
// apart from the status code, and OleCheck looks only at the code, so callers read both.
class IAppClient {
public:
    // The destructor is virtual, so deleting an implementer through an IAppClient pointer runs the
    // implementer's own destructor.
    virtual ~IAppClient() = default;

    // Slot 7 sets a numbered parameter to a value; only the status code comes back.
    virtual HResult SetParam(int param, const Variant& value) = 0;  // 7
    // This is the only query that takes an account index ahead of its integer argument; the
    // command string names what the server runs.
    virtual HResult QDataByInt(int accountIdx, int value, Variant& data, const QString& command,
                               bool& success) = 0;  // 8
    // The queries from here to slot 23 differ only in the inputs they send and in how many packets
    // they fill, from one to three. The name gives the packet count.
    virtual HResult QTwoDataByInt(int value, Variant& data1, Variant& data2, const QString& command,
                                  bool& success) = 0;                                                                                       // 9
    virtual HResult QThreeDataByInt(int value, Variant& data1, Variant& data2, Variant& data3, const QString& command, bool& success) = 0;  // 10
    virtual HResult QDataByStr(const QString& text, Variant& data, const QString& command,
                               bool& success) = 0;                                                                                                    // 11
    virtual HResult QTwoDataByStr(const QString& text, Variant& data1, Variant& data2, const QString& command, bool& success) = 0;                    // 12
    virtual HResult QThreeDataByStr(const QString& text, Variant& data1, Variant& data2, Variant& data3, const QString& command, bool& success) = 0;  // 13
    virtual HResult QDataByIntAndStr(int value, const QString& text, Variant& data, const QString& command,
                                     bool& success) = 0;                                                                                             // 14
    virtual HResult QTwoDataByIntAndStr(int value, const QString& text, Variant& data1, Variant& data2, const QString& command, bool& success) = 0;  // 15
    virtual HResult QThreeDataByIntAndStr(int value, const QString& text, Variant& data1, Variant& data2, Variant& data3, const QString& command,
                                          bool& success) = 0;                                                                             // 16
    virtual HResult QTwoDataByTwoInt(int value1, int value2, Variant& data1, Variant& data2, const QString& command, bool& success) = 0;  // 17
    virtual HResult QThreeDataByTwoInt(int value1, int value2, Variant& data1, Variant& data2, Variant& data3, const QString& command,
                                       bool& success) = 0;  // 18
    virtual HResult QTwoDataByTwoStr(const QString& text1, const QString& text2, Variant& data1, Variant& data2, const QString& command,
                                     bool& success) = 0;  // 19
    virtual HResult QThreeDataByTwoStr(const QString& text1, const QString& text2, Variant& data1, Variant& data2, Variant& data3, const QString& command,
                                       bool& success) = 0;  // 20
    // Two integers and a date range (date1, date2) go out; the dates are taken by const reference
    // and are left unchanged.
    virtual HResult QTwoDataByIntAndDate(int value1, int value2, const QDateTime& date1, const QDateTime& date2, Variant& data1, Variant& data2,
                                         const QString& command, bool& success) = 0;  // 21
    virtual HResult QTwoDataByThreeIntAndStr(int value1, int value2, int value3, const QString& text, Variant& data1, Variant& data2, const QString& command,
                                             bool& success) = 0;  // 22
    virtual HResult QTwoDataByTwoIntAndTwoStr(int value1, int value2, const QString& text1, const QString& text2, Variant& data1, Variant& data2,
                                              const QString& command, bool& success) = 0;                                                            // 23
    // The updates from here to slot 28 send change packets that the server may rewrite. UDeltaData
    // alone returns a param packet in place of an error packet.
    virtual HResult UDeltaData(int accountIdx, const QString& userName, Variant& delta, bool& success, Variant& param, const QString& command) = 0;  // 24
    virtual HResult UTwoDeltaData(int value1, int value2, const QString& text, Variant& delta1, Variant& delta2, bool& success, Variant& error,
                                  const QString& command) = 0;  // 25
    // Works like UTwoDeltaData with a date added, and is the only update that also returns an
    // integer, through outValue.
    virtual HResult UTwoDeltaDataAndOutInt(int value1, int value2, const QDateTime& date, const QString& text, Variant& delta1, Variant& delta2, int& outValue,
                                           bool& success, Variant& error, const QString& command) = 0;  // 26
    virtual HResult UDeltaDataByIntAndStr(int value, const QString& text1, const QString& text2, Variant& delta, bool& success, Variant& error,
                                          const QString& command) = 0;  // 27
    virtual HResult UtwoDeltaDataByThree(int value1, int value2, const QString& text1, const QString& text2, Variant& delta1, Variant& delta2, bool& success,
                                         Variant& error,
                                         const QString& command) = 0;  // 28
    // Slots 29 to 36 mix the Reserved methods with the two log-in getters; the Reserved ones hold
    // their slot numbers in place.
    virtual HResult Reserved1() = 0;                                   // 29
    virtual HResult Reserved2(int value) = 0;                          // 30
    // These two answer the logged-in user's index and name through the references.
    virtual HResult GetUserIdx(int& userIdx) = 0;                      // 31
    virtual HResult GetUserName(QString& userName) = 0;                // 32
    virtual HResult Reserved3(int& value) = 0;                         // 33
    virtual HResult Reserved4(int value) = 0;                          // 34
    virtual HResult Reserved5(int value) = 0;                          // 35
    virtual HResult Reserved6() = 0;                                   // 36
    // Four texts and two integers go in and two packets come out; unlike the queries above, it
    // takes no command argument.
    virtual HResult GetDataBySqlStr(const QString& text1, const QString& text2, const QString& text3, const QString& text4, int value1, int value2,
                                    Variant& data1, Variant& data2, bool& success) = 0;                    // 37
    // Answers two flags for an account set and a date; nothing else comes back.
    virtual HResult ServerIfCarried(int accountIdx, const QDateTime& date, bool& flag1, bool& flag2) = 0;  // 38
    // The audit update works like UDeltaData, but it also returns an error packet and a message
    // text by reference.
    virtual HResult UDeltaDataAudit(int accountIdx, const QString& userName, Variant& delta, bool& success, Variant& error, QString& message,
                                    const QString& command) = 0;  // 39
};

}  // namespace belq
