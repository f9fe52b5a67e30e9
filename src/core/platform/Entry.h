#pragma once

#include "core/platform/Failure.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevlane {

enum class EntryKind : std::uint8_t {
    File,   // a regular file
    Folder, // a folder, or a symbolic link to one (see `isLink`)
    Other,  // anything else that a page lists as a file: devices, sockets, FIFOs
    // A symbolic link whose target cannot be read (gone, out of reach, a loop): listed as a
    // file without a size or times, counted nowhere. Its own size and times are the link
    // text's, which say nothing of what it names.
    BrokenLink,
};

// Why an entry's metadata could not be read; the path is the folder's plus the entry's name.
struct EntryProblem {
    FailureKind kind = FailureKind::Other;
    int error = 0;
};

// One entry of a folder as a page shows it. Kept small: a run may hold many of them.
struct Entry {
    std::string name;          // leaf name, bytes as the file system holds them
    std::uint64_t size = 0;    // bytes; for a folder its own entry size, not its contents
    std::int64_t created = 0;  // birth time, else modification time, seconds since epoch
    std::int64_t modified = 0; // modification time (st_mtime), seconds since epoch
    EntryKind kind = EntryKind::File;
    bool isLink = false; // a symbolic link; kind and metadata are its target's
    // Whether the listing read what a regular file's stamp needs beyond `size` and `modified`
    // (`modifiedNanoseconds` to `changed`): then a digest cached for that stamp needs no second
    // look at the file.
    bool stamped = false;
    std::optional<EntryProblem> unreadable; // set when the metadata could not be read
    std::uint32_t modifiedNanoseconds = 0;
    std::uint32_t changedNanoseconds = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t changed = 0; // change time (st_ctime), seconds since epoch

    bool isFolder() const { return kind == EntryKind::Folder; }
    // A folder that the walk enters and whose contents count towards sizes.
    bool isRealFolder() const { return kind == EntryKind::Folder && !isLink; }
    // A file whose bytes count towards its folder's size.
    bool isRealFile() const { return kind == EntryKind::File && !isLink; }
    // Whether the size and times describe the entry: not for unreadable metadata, nor for a
    // link whose target cannot be read.
    bool isDescribed() const { return !unreadable && kind != EntryKind::BrokenLink; }
};

// The failure of an unreadable entry of `folder` (a path ending with "/").
Failure unreadableFailure(const std::string& folder, const Entry& entry);

// Every entry of a folder, in listing order.
using FolderEntries = std::vector<Entry>;

// What a folder listing tells of an entry without reading its metadata.
enum class ListedType : std::uint8_t { Unknown, Folder, File, Link, Other };

// One name of a folder listing, with the type the listing gave for it.
struct ListedName {
    std::string name;
    ListedType type = ListedType::Unknown;
};

// The listed type an entry's metadata gives; what a listing of the same folder would say.
ListedType listedTypeOf(const Entry& entry);

// The listing order: by the ASCII upper-cased name, ties by the raw bytes. It matches the
// page's own name sort for ASCII names and is the same from run to run. `listsBefore` is the
// order of two names; the sorts give the same order, faster.
bool listsBefore(std::string_view a, std::string_view b);
void sortForListing(FolderEntries& entries);
void sortForListing(std::vector<std::string>& names);
void sortForListing(std::vector<ListedName>& names);

// The text after the last "." of a file name, without the dot; empty when there is none.
std::string GetExtensionName(const std::string& name);

} // namespace brevlane
