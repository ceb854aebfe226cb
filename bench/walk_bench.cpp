// SPDX-License-Identifier: GPL-3.0-or-later
// Walks one folder with the tree walker and counts its visible files' access
// stamps (the file search's stamps, one AccessDateCounter::add per file, one
// counter per worker, where Verify feeds one counter in batches): the
// benchmark to time the walk, with one or several workers, against the bare
// walk (walkbase).
//
// Usage: folvik-walk-bench [--threads N] [--plain] DIR
//   DIR is walked as drive V: with N workers (by default
//   scan::defaultWalkThreads(); 1 walks on the main thread alone). --plain
//   makes one plain stat call per entry instead of batches through io_uring.
//   Prints the entries visited and the files counted, summed over the
//   workers, and how the stats were asked: the counts are the same for every
//   mode on one tree.
#include "scan/scantree.h"
#include "survey/accessdatecounter.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// One worker's count: what Verify's collector does per entry.
struct Count {
    survey::AccessDateCounter counter{sys::localUtcOffset};
    long long entries = 0;
    long long dated = 0;
    long long unlisted = 0;

    scan::Visitor visitor()
    {
        return {[this](const QByteArray &, const sys::TSearchRec &entry) {
                    if (entry.Name == "." || entry.Name == "..")
                        return scan::Visit::Continue;
                    ++entries;
                    if (!(entry.Attr & sys::attr::Directory)) {
                        counter.add(entry.FindData.lastAccessTime);
                        ++dated;
                    }
                    return scan::Visit::Continue;
                },
                [this](const QByteArray &) { ++unlisted; }};
    }
};

} // namespace

int main(int argc, char *argv[])
{
    int threads = scan::defaultWalkThreads();
    scan::StatRequests requests = scan::StatRequests::Batched;
    const char *folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plain") == 0)
            requests = scan::StatRequests::Plain;
        else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            threads = std::atoi(argv[++i]);
        else
            folder = argv[i];
    }
    char resolved[PATH_MAX];
    if (!folder || threads < 1 || !realpath(folder, resolved)) {
        std::fprintf(stderr, "usage: %s [--threads N] [--plain] DIR\n", argv[0]);
        return 2;
    }
    const scan::WalkOptions options{sys::attr::Directory | sys::attr::VolumeId, threads, scan::Recurse::Yes, requests};
    std::vector<Count> counts(static_cast<std::size_t>(threads));
    scan::ScanTree({"V:\\", resolved}, options, [&](int worker) { return counts[std::size_t(worker)].visitor(); });
    Count total;
    for (const Count &count : counts) {
        total.entries += count.entries;
        total.dated += count.dated;
        total.unlisted += count.unlisted;
    }
    const bool batched = requests == scan::StatRequests::Batched && scan::batchedStatsAllowed();
    std::printf("entries=%lld dated=%lld unlisted=%lld workers=%zu stats=%s\n", total.entries, total.dated,
                total.unlisted, counts.size(), batched ? "io_uring" : "plain");
    return 0;
}
