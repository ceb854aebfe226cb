#include "scan/scantree.h"

#include <memory>
#include <vector>

namespace scan {

namespace {

bool isDotOrDotDot(const QByteArray &name)
{
    return name == "." || name == "..";
}

// A directory entry the walk goes into: a real directory of the same volume.
bool isEnterable(const sys::TSearchRec &entry)
{
    return (entry.Attr & sys::attr::Directory) && !(entry.Attr & (sys::attr::ReparsePoint | sys::attr::SysFile))
        && !isDotOrDotDot(entry.Name);
}

// One directory being listed, and how long the path was before its name was added.
struct Level {
    sys::FileSearch search;
    qsizetype parentPathLength = 0;
};

} // namespace

// The walk keeps its own stack of open searches instead of recursing, so that
// a very deep tree cannot overflow the call stack, and one path buffer that
// grows and shrinks with the depth.
void ScanTree(const QByteArray &dir, std::uint32_t attr, Recurse recurse, const TScanFunc &visit)
{
    QByteArray path = dir.endsWith('\\') ? dir.chopped(1) : dir;
    std::vector<std::unique_ptr<Level>> levels;
    sys::TSearchRec entry;

    auto first = std::make_unique<Level>();
    if (!first->search.findFirst(path + "\\*.*", attr, entry))
        return;
    levels.push_back(std::move(first));

    bool haveEntry = true;
    while (!levels.empty()) {
        Level &level = *levels.back();
        if (!haveEntry) {
            path.truncate(level.parentPathLength);
            levels.pop_back(); // closes the search
            haveEntry = !levels.empty() && levels.back()->search.findNext(entry);
            continue;
        }
        const Visit next = visit(path, entry);
        if (next == Visit::StopWalk)
            return;
        if (next == Visit::StopThisDirectory) {
            haveEntry = false;
            continue;
        }
        if (recurse == Recurse::Yes && isEnterable(entry)) {
            auto child = std::make_unique<Level>();
            child->parentPathLength = path.size();
            const QByteArray name = entry.Name;
            if (child->search.findFirstIn(level.search, name, "*.*", attr, entry)) {
                path += '\\';
                path += name;
                levels.push_back(std::move(child));
                continue;
            }
        }
        haveEntry = level.search.findNext(entry);
    }
}

} // namespace scan
