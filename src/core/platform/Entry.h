#pragma once

#include "platform/Failure.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brevlane {

enum class EntryKind {
    File,   // a regular file
    Folder, // a folder, or a symbolic link to one (see `isLink`)
    Other,  // anything else that a page lists as a file: devices, sockets, dangling links
};

// One entry of a folder as a page shows it.
struct Entry {
    std::string name; // leaf name, bytes as the file system holds them
    EntryKind kind = EntryKind::File;
    bool isLink = false;               // a symbolic link; kind and metadata are its target's
    std::uint64_t size = 0;            // bytes; for a folder its own entry size, not its contents
    std::int64_t created = 0;          // birth time, else modification time, seconds since epoch
    std::optional<Failure> unreadable; // set when the metadata could not be read

    bool isFolder() const { return kind == EntryKind::Folder; }
    // A folder that the walk enters and whose contents count towards sizes.
    bool isRealFolder() const { return kind == EntryKind::Folder && !isLink; }
    // A file whose bytes count towards its folder's size.
    bool isRealFile() const { return kind == EntryKind::File && !isLink; }
};

// Every entry of a folder, in listing order.
using FolderEntries = std::vector<Entry>;

// The listing order: by the ASCII upper-cased name, ties by the raw bytes. It matches the
// page's own name sort for ASCII names and is the same from run to run.
bool listsBefore(const std::string& a, const std::string& b);
void sortForListing(FolderEntries& entries);
void sortForListing(std::vector<std::string>& names);

// The text after the last "." of a file name, without the dot; empty when there is none.
std::string GetExtensionName(const std::string& name);

} // namespace brevlane
