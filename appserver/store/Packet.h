#pragma once
// Result packets from SQLite statements, and binding of client values as statement parameters.

#include "Variant.h"

#include <QtEndian>

#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace belq::wire {
struct EncodedPacket;
}

namespace belq::server {

// Field type and size from a declared column type ("nvarchar(50)", "DATETIME", "bit", ...).
// Returns false when the declared type is empty (a computed column).
bool fieldTypeFromDecl(const char* decl, FieldType* type, int* size);

// An answer goes out in one of two forms, with the same fields and values: streamed (stepToWire), the
// statement's cells written straight into their wire form as it steps, which is how handlers answer
// rows as the statement gives them; or as values (stepToPacket), for a handler that reads, changes or
// adds to the rows before it answers, and for statements read as data rather than answered.

// How a column is typed, in every answer (streamed or as values, a handler's, free SQL, the reports):
// a column read straight from a table takes the declared type of its table column; a computed column is
// typed by one routine (ComputedColumn, Packet.cpp) that is never narrower than a value it carries, and
// that makes a column named as a figure (a price, cost, amount or quantity, FigureKind.h) a float column
// whatever its rows hold; a rule of an AnswerShape, or a retype of a value packet, never makes a figure
// column an integer one (figureSafeType).

// Steps a prepared statement to its end into a packet. Field types come from the declared column
// types; computed columns are typed as stepToWire types them.
// Throws DbError on a failed step.
// A free-SQL answer (`freeSql`) also draws, row by row, on the one memory budget that the answers of
// all connections share: when it is spent the answer stops growing and is refused as too large. What
// an answer drew stays drawn by its thread until releaseAnswerMemory(), after the answer was sent.
DataPacket stepToPacket(sqlite3_stmt* st, bool freeSql = false);

// How an answer's columns go out beyond what the statement gives them (the typing of report answers, the
// pickers' tick columns, cost columns emptied for a user who may not see them).
// Rules apply in the order they were added, as if to the finished packet: `retype` gives a column a type
// and size (-1: the size it has) whatever its values and converts each value (see retypedValue), `blank`
// empties it in every row, `blankWhen` in the rows for which the test (given the statement on the row)
// answers true, and `rename` renames it. Columns are named without regard to case; a name the answer lacks is passed over.
class AnswerShape {
public:
    AnswerShape& retype(const char* name, FieldType type, int size = 0);
    AnswerShape& retype(std::initializer_list<const char*> names, FieldType type, int size = 0);
    AnswerShape& retype(const QString& name, FieldType type, int size = 0);
    AnswerShape& blank(const QString& name);
    AnswerShape& blankWhen(const QString& name, std::function<bool(sqlite3_stmt*)> when);
    AnswerShape& rename(const QString& from, const QString& to);
    // Empties the answer's columns that are cost columns of `table` (freeSqlCostColumn), under the names
    // the rules before give the statement's columns.
    AnswerShape& blankCosts(sqlite3_stmt* st, const char* table);

    enum class Op { Retype, Blank, BlankWhen, Rename };
    struct Rule {
        Op op;
        QString name;
        FieldType type = FieldType::WideString;
        int size = 0;
        QString to;
        std::function<bool(sqlite3_stmt*)> when;
    };
    const std::vector<Rule>& rules() const { return rules_; }

private:
    std::vector<Rule> rules_;
};

// The type a column named `name` is given when it is asked to take `type`: an integer type asked of a
// figure column (a price, cost, amount or quantity) gives Float, any other type stays.
FieldType figureSafeType(const QString& name, FieldType type);

// A value given another column type: Float keeps NULL and takes the number, Integer and Boolean take the
// number (NULL is 0, false), String and WideString the text (NULL is empty), DateTime parses a text and
// keeps anything else; other types keep the value.
Variant retypedValue(const Variant& v, FieldType type);

// The same answer written straight into its wire form, without holding the rows as values (see
// wire::PacketWriter): for answers of any length. Same fields, values, limits and budget as stepToPacket
// (a non-ASCII text's length goes in its shortest head, where a packet of values gives it four bytes:
// the client reads the same text). `shape` types, empties and renames columns.
std::shared_ptr<const wire::EncodedPacket> stepToWire(sqlite3_stmt* st, bool freeSql = false, const AnswerShape* shape = nullptr);

// The shaped answer as values, for the few callers that look at the rows before they answer.
DataPacket stepToShapedPacket(sqlite3_stmt* st, const AnswerShape& shape);

// Answers of a call that go out already in their wire form, by argument index (the dispatcher sends
// them in place of those arguments).
using EncodedArgs = std::vector<std::pair<size_t, std::shared_ptr<const wire::EncodedPacket>>>;

// Answers argument `arg` (a packet the client gets back) with the statement's rows, streamed: the
// argument is emptied and the answer goes into `encoded` in its place (replacing one put there before).
void answerArg(VariantList& args, EncodedArgs& encoded, size_t arg, sqlite3_stmt* st, const AnswerShape* shape = nullptr);
void answerArg(VariantList& args, EncodedArgs& encoded, size_t arg, std::shared_ptr<const wire::EncodedPacket> answer);

// Real cells of a streamed answer whose values are known only after they were written (a running
// balance read in pieces): each is written holding 64 bits of the caller's in place of its value, and
// its place is noted; fill() then writes each cell's value, made from what it held, into the blocks of
// cells taken from the writer (wire::PacketWriter::takeBlocks; a cell lies within one block). A real
// cell is 9 bytes: its head, then the value big-endian. The cells of one writer stay far below 4 GiB.
class LateReals {
public:
    template <class Writer>
    void put(Writer& w, int64_t held) {
        at_.push_back(uint32_t(w.bytes()));
        w.real(std::bit_cast<double>(held));
    }
    // value(held) is the double each cell answers.
    template <class Value>
    void fill(std::vector<QByteArray>& blocks, Value value) const {
        size_t b = 0;
        qsizetype start = 0;  // of block b, in the cells
        for (const uint32_t cell : at_) {
            while (qsizetype(cell) >= start + blocks[b].size()) start += blocks[b++].size();
            char* const v = blocks[b].data() + (qsizetype(cell) - start) + 1;
            const int64_t held = std::bit_cast<int64_t>(qFromBigEndian<uint64_t>(v));
            qToBigEndian(std::bit_cast<uint64_t>(double(value(held))), v);
        }
    }

private:
    std::vector<uint32_t> at_;
};

// The budget of free-SQL answers being built or sent, all connections together (bytes of memory).
void setAnswerBudget(qint64 bytes);
qint64 answerMemoryInUse();
// The most drawn from the budget at once since the last call (or since start), and starts the next
// high-water mark from what is drawn now (the tests' hook TestMemoryPeaks).
qint64 restartAnswerMemoryPeak();
// Gives back what this thread's free-SQL answers drew, and returns freed memory to the system after a
// large answer.
void releaseAnswerMemory();

// A packet row of these values, each made in place (a braced list would copy every value once more).
template <class... V>
VariantList packetRow(V&&... values) {
    VariantList row;
    row.reserve(sizeof...(V));
    (row.emplace_back(std::forward<V>(values)), ...);
    return row;
}

// Fast parse of the stored date-time text ('yyyy-MM-dd[ HH:mm[:ss[.zzz]]]', also with 'T').
bool parseDateTimeText(const char* p, int n, DateTimeValue* out);

// Binds a client value: dates as 'yyyy-MM-dd' (midnight) or 'yyyy-MM-dd HH:mm:ss.zzz', booleans as 0/1.
// Throws DbError for a date outside the years 1900 to 9999.
void bindVariant(sqlite3_stmt* st, int index, const Variant& v);

// The stored text form of a date-time.
QString dateTimeText(const DateTimeValue& v);

}  // namespace belq::server
