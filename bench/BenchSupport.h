#pragma once
// What the benchmarks share: the median of a run's samples and, for those that measure against a live
// AppServer, starting it.

#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace belq::bench {

// The median of the samples (0 for none).
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Starts the benchmark's server; when it does not start, prints `prefix` and the reason to stderr and
// answers false.
template <typename Server>
bool startServer(Server& server, const char* prefix = "AppServer did not start: ") {
    if (server.start()) return true;
    fprintf(stderr, "%s%s\n", prefix, qPrintable(server.errorString()));
    return false;
}

}  // namespace belq::bench
