#pragma once
// What the benchmarks share: the median of a run's samples and, for those that measure against a live
// AppServer, starting it.

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace belq::bench {

// The median of the samples (0 for none).
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Gives the benchmark's client connections a settings folder of their own, for the life of the process:
// a client remembers each server's certificate by address, and a port the system hands out again may
// have served another build's certificate before (the connection would then be refused).
inline void privateSettings() {
    static QTemporaryDir dir;
    if (dir.isValid()) qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
}

// Starts the benchmark's server; when it does not start, prints `prefix` and the reason to stderr and
// answers false.
template <typename Server>
bool startServer(Server& server, const char* prefix = "AppServer did not start: ") {
    privateSettings();
    if (server.start()) return true;
    fprintf(stderr, "%s%s\n", prefix, qPrintable(server.errorString()));
    return false;
}

}  // namespace belq::bench
