// SPDX-License-Identifier: GPL-3.0-or-later
// Walks one folder with the tree walker and counts its visible files' access
// stamps (the file search's stamps, one AccessDateCounter::add per file, one
// counter per worker, where Verify feeds one counter in batches): the
// benchmark to time the walk, with one or several workers, against the bare
// walk (walkbase).
//
// Usage: folvik-walk-bench [--tree | --threads N] DIR
//   DIR is shown to the program as drive V:. --tree runs the one-thread
//   ScanTree; otherwise ScanTreeParallel runs with N workers (by default
//   scan::defaultWalkThreads()). Prints the entries visited and the files
//   counted, summed over the workers: the same for every mode on one tree.
#include "scan/accessdatecounter.h"
#include "scan/scantree.h"
#include "scan/scantreeparallel.h"
#include "sys/drives.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// One worker's count: what Verify's collector does per entry.
struct Count {
    scan::AccessDateCounter counter{sys::localUtcOffset};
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
    bool oneThreadWalk = false;
    const char *folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tree") == 0)
            oneThreadWalk = true;
        else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            threads = std::atoi(argv[++i]);
        else
            folder = argv[i];
    }
    char resolved[PATH_MAX];
    if (!folder || threads < 1 || !realpath(folder, resolved)) {
        std::fprintf(stderr, "usage: %s [--tree | --threads N] DIR\n", argv[0]);
        return 2;
    }
    sys::setDrives({sys::Drive{'V', sys::DriveKind::Fixed, QByteArray(resolved), {}, {}}});
    const std::uint32_t mask = sys::attr::Directory | sys::attr::VolumeId;

    std::vector<Count> counts(oneThreadWalk ? 1 : std::size_t(threads));
    if (oneThreadWalk) {
        const scan::Visitor visitor = counts[0].visitor();
        scan::ScanTree("V:\\", mask, scan::Recurse::Yes, visitor.visit, visitor.unlisted);
    } else {
        scan::ScanTreeParallel("V:\\", mask, threads,
                               [&](int worker) { return counts[std::size_t(worker)].visitor(); });
    }
    Count total;
    for (const Count &count : counts) {
        total.entries += count.entries;
        total.dated += count.dated;
        total.unlisted += count.unlisted;
    }
    std::printf("entries=%lld dated=%lld unlisted=%lld workers=%zu\n", total.entries, total.dated, total.unlisted,
                counts.size());
    return 0;
}
