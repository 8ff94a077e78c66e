#pragma once
// The server tests that walk every command and query method call each with arguments made up from its
// shape (one letter per argument: i integer, d date, b flag, s text, others a packet).
#include "Variant.h"

#include <QDate>

#include <climits>

namespace belq::test {

// Integers and packets `x` (the first integer `first`, unless it is INT32_MIN), flags false, texts
// `text`, dates `day` when given, else a year ago and tomorrow by turns.
inline VariantList argsOfShape(const char* shape, int first, int64_t x, const QString& text, const QDate& day = {}) {
    VariantList a;
    bool firstInt = true;
    for (const char* s = shape; *s; ++s) {
        switch (*s | 0x20) {
            case 'i':
                a.push_back(Variant(int32_t(firstInt && first != INT32_MIN ? first : x)));
                firstInt = false;
                break;
            case 'd':
                a.push_back(Variant(day.isValid() ? day : QDate::currentDate().addDays(a.size() % 2 ? 1 : -400)));
                break;
            case 'b':
                a.push_back(Variant(false));
                break;
            case 's':
                a.push_back(Variant(text));
                break;
            default:
                a.push_back(Variant(int32_t(x)));
                break;
        }
    }
    return a;
}

}  // namespace belq::test
