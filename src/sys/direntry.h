// SPDX-License-Identifier: GPL-3.0-or-later
// The attributes and time stamps of one entry of an open directory, computed
// exactly as the file search computes them, for walkers that read a
// directory's names themselves (sys/dirreader.h) and look an entry up only
// when they reach it.
#pragma once

#include "sys/findfile.h"

#include <cstdint>

struct statx;

namespace sys {

// What tells one directory apart from every other while it exists.
struct DirectoryId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const DirectoryId &) const = default;
};

// Whether a listed name can match `mask`, judged from the name and the
// listing's d_type alone (no system call): hidden names and special files the
// mask leaves out are known here. "." and ".." and names containing "\"
// (which a drive path cannot name) never match.
bool mayMatch(const char *name, unsigned char type, std::uint32_t mask);

// Fills `rec` for the entry `name` of the open directory `dirFd`, whose
// device is `dirDevice`, as the file search returns it. Returns false when the
// entry has vanished since the listing or does not match `mask`.
bool describeEntry(int dirFd, const char *name, unsigned char type, std::uint32_t mask, Stamps stamps,
                   std::uint64_t dirDevice, TSearchRec &rec);

// The flags and mask of the statx call that describeEntry makes: for walkers
// that send the same request another way (e.g. in batches) and hand the answer
// to describeStatx.
unsigned entryStatxFlags();
unsigned entryStatxMask();

// Fills `rec` from `sx`, the answer to that request for the entry `name` of
// the open directory `dirFd`, exactly as describeEntry does. Returns false
// when the entry does not match `mask`.
bool describeStatx(int dirFd, const char *name, const struct statx &sx, std::uint32_t mask, std::uint64_t dirDevice,
                   TSearchRec &rec);

// Whether the link `name` of the open directory `dirFd` leads to a
// directory. The target is looked up without syncing with a remote server
// and without mounting anything; a target that cannot be reached is not one.
bool leadsToDirectory(int dirFd, const char *name);

// Describes the open directory `fd` itself, as an entry of a directory on
// `parentDevice`: its attributes (system when it is the root of another
// volume), its stamps and its identity.
bool describeDirectory(int fd, std::uint64_t parentDevice, TSearchRec &rec, DirectoryId &id);

} // namespace sys
