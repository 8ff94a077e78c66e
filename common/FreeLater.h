#pragma once
// Large decoded packets are freed on a thread of their own: a ledger of some ten thousand rows takes
// a millisecond or more to free, which the thread that dropped the last reference (the UI, as a rule)
// should not pay when a window closes or a query runs again.

#include "Variant.h"

#include <memory>

namespace belq::freelater {

// Packets of at least this many cells are freed on the background thread; smaller ones where their
// last reference goes, as any other value.
constexpr qint64 kMinCells = 4096;

// The packet, shared; when its last reference goes, it is handed to the background thread, which
// frees it. The thread starts on first use and, at exit, frees what is still queued before it ends;
// a packet released after that is freed in place.
std::shared_ptr<const DataPacket> share(DataPacket&& packet);

// True when `packet` was made by share(): its last reference hands it to the background thread.
bool freedInBackground(const std::shared_ptr<const DataPacket>& packet);

// Waits until every packet handed over so far has been freed (tests and benches).
void drain();

}  // namespace belq::freelater
