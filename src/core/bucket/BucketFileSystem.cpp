/*
 * Answers the engine's folder questions from an index in memory and turns each write into one PUT.
 * Where the index has dropped a folder's keys, listAgain asks the store; file bytes come from
 * readAhead_ or a GET. Writes all pass through put, which records the new size, ETag and date in
 * index_, where holdsExactly later compares them. The lock on index_ is not held during a request,
 * so a slow store does not block other threads. readAhead_ has no lock, so readAhead must finish
 * before other threads call readFile.
 */
#include "core/bucket/BucketFileSystem.h"

#include "core/bucket/Digest.h"
#include "core/platform/AsciiText.h"

#include <algorithm>
#include <mutex>

namespace brevlane {

namespace {

// How much of a page is searched for its charset: its head comes first.
constexpr std::size_t charsetSearchBytes = 4096;

// A multipart ETag ends in "-" and a part count and is not the MD5 of the content; its length and
// the "-" rule it out here.
bool isMd5Etag(const std::string& etag) {
    return etag.size() == 32 && etag.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Carries the answer of a PUT already made from writeBeside to putInPlace.
struct PutResult final : PendingFile {
    explicit PutResult(std::expected<void, Failure> r) : result(std::move(r)) {}
    std::expected<void, Failure> result;
};

// The store gives one date, so it serves as both created and modified.
Entry fileEntry(std::string name, const IndexedObject& object) {
    Entry entry;
    entry.name = std::move(name);
    entry.size = object.size;
    entry.created = entry.modified = object.lastModified;
    return entry;
}

Failure badName(const std::string& path) {
    return Failure{FailureKind::BadFileName, path};
}

} // namespace

std::string contentTypeOf(const std::string& leaf, std::string_view bytes) {
    if (leaf.ends_with(".json")) return "application/json";
    // Upper-cased so that the charset matches in any case.
    std::string head = upperAscii(bytes.substr(0, charsetSearchBytes));
    // Cut at the end of the head, so that a charset mentioned in the body does not count. Without
    // "</HEAD" in the first 4,096 bytes, all of them are searched.
    if (const auto end = head.find("</HEAD"); end != std::string::npos) head.resize(end);
    for (const char* declared : {"CHARSET=UTF-8", "CHARSET=\"UTF-8\"", "CHARSET='UTF-8'"})
        if (head.find(declared) != std::string::npos) return "text/html; charset=utf-8";
    return "text/html";
}

// Members are initialised in the order the class declares them: root_ comes before index_, so
// index.prefix() is read before `index` is moved from. Keep that order in the class.
BucketFileSystem::BucketFileSystem(ClientPool& clients, BucketIndex index,
                                   BucketWriteOptions options)
    : clients_(clients), root_("s3://" + clients.access().bucket + "/" + index.prefix()),
      options_(std::move(options)), index_(std::move(index)) {}

std::optional<std::string> BucketFileSystem::below(const std::string& path) const {
    if (!path.starts_with(root_)) return std::nullopt;
    return path.substr(root_.size());
}

std::expected<void, Failure> BucketFileSystem::readAhead(const std::string& leaf) {
    // The names are copied under the lock, which is released before the first GET.
    const std::vector<std::string> found = [&] {
        const std::shared_lock lock(mutex_);
        return index_.filesNamed(leaf);
    }();
    for (const std::string& relative : found) {
        auto client = clients_.lease();
        if (!client) return std::unexpected(client.error());
        auto bytes = (*client)->get(index_.prefix() + relative);
        if (!bytes) return std::unexpected(bytes.error());
        // Keyed by the full path, as readFile looks it up.
        readAhead_[root_ + relative] = std::move(*bytes);
    }
    return {};
}

std::expected<FolderEntries, Failure> BucketFileSystem::readFolder(const std::string& folder) {
    const auto path = below(folder);
    std::optional<FolderKeys> keys;
    if (path) {
        // A read may let the folder's keys go.
        const std::unique_lock lock(mutex_);
        keys = index_.read(*path);
    }
    // Covers both a path outside the root and a folder the index does not know.
    if (!keys) return std::unexpected(Failure{FailureKind::PathNotFound, folder});
    FolderEntries entries;
    entries.reserve(keys->subfolders.size() + keys->files.size());
    for (auto& [name, date] : keys->subfolders) {
        Entry& entry = entries.emplace_back();
        entry.name = std::move(name);
        entry.kind = EntryKind::Folder;
        entry.created = entry.modified = date;
    }
    for (auto& [name, object] : keys->files)
        entries.push_back(fileEntry(std::move(name), object));
    // Appends to `entries`, so it must come before the sort.
    if (keys->listAgain)
        if (auto listed = listAgain(*path, entries); !listed)
            return std::unexpected(listed.error());
    sortForListing(entries);
    return entries;
}

// The files of a folder whose keys the index let go, from the store, but the leaves it keeps:
// its own copy of those holds what the run wrote, which a listing may not show yet.
std::expected<void, Failure> BucketFileSystem::listAgain(const std::string& path,
                                                         FolderEntries& entries) {
    auto client = clients_.lease();
    if (!client) return std::unexpected(client.error());
    const std::string prefix = index_.prefix() + path;
    // The delimiter keeps keys in deeper folders out of page.objects, leaving the folder's own
    // files.
    const ListOptions own{.prefix = prefix, .delimiter = std::string(1, '/'), .maxKeys = 0};
    return (**client).list(own, [&](ListedPage&& page) {
        for (ListedObject& object : page.objects) {
            if (!object.key.starts_with(prefix)) continue;
            // With prefix "p/a/", the key "p/a/x.html" gives "x.html" and the marker "p/a/" gives
            // an empty leaf.
            std::string leaf = object.key.substr(prefix.size());
            // The folder's marker, and the names the index left out when it was filled.
            if (leaf.empty() || leaf == "." || leaf == ".." || index_.keeps(leaf)) continue;
            entries.push_back(
                fileEntry(std::move(leaf), {object.size, object.lastModified, object.etag}));
        }
    });
}

std::expected<std::vector<ListedName>, Failure>
BucketFileSystem::listNames(const std::string& folder) {
    // May send a listing request, as readFolder does when the folder's keys were dropped.
    auto entries = readFolder(folder);
    if (!entries) return std::unexpected(entries.error());
    std::vector<ListedName> names;
    for (const Entry& entry : *entries)
        names.push_back({entry.name, entry.isFolder() ? ListedType::Folder : ListedType::File});
    return names;
}

std::expected<std::vector<std::string>, Failure>
BucketFileSystem::listSubfolders(const std::string& folder) {
    const auto path = below(folder);
    // Held until the names are copied, because `listed` points into the index. Subfolders come
    // from the index alone, with no request.
    const std::shared_lock lock(mutex_);
    const IndexedFolder* listed = path ? index_.folder(*path) : nullptr;
    if (listed == nullptr) return std::unexpected(Failure{FailureKind::PathNotFound, folder});
    std::vector<std::string> names(listed->subfolders.begin(), listed->subfolders.end());
    sortForListing(names);
    return names;
}

bool BucketFileSystem::fileExists(const std::string& path) {
    const SplitPath split = splitPath(path);
    const auto folder = below(split.folder);
    if (!folder) return false;
    {
        const std::shared_lock lock(mutex_);
        const IndexedFolder* listed = index_.folder(*folder);
        if (listed == nullptr) return false;
        // The index has the last word while it holds the folder's keys, and for a leaf it keeps
        // even after dropping the others. Otherwise the store is asked below, after the lock is
        // released.
        if (!listed->keysDropped || index_.keeps(split.leaf))
            return listed->files.contains(split.leaf);
    }
    FolderEntries entries;
    return listAgain(*folder, entries) &&
           std::ranges::any_of(entries, [&](const Entry& e) { return e.name == split.leaf; });
}

std::expected<std::string, Failure> BucketFileSystem::readFile(const std::string& path) {
    if (const auto found = readAhead_.find(path); found != readAhead_.end()) return found->second;
    const auto relative = below(path);
    if (!relative) return std::unexpected(Failure{FailureKind::PathNotFound, path});
    auto client = clients_.lease();
    if (!client) return std::unexpected(client.error());
    return (*client)->get(index_.prefix() + *relative);
}

std::expected<bool, Failure> BucketFileSystem::holdsExactly(const std::string& folder,
                                                            const std::string& leaf,
                                                            std::string_view bytes) {
    const auto path = below(folder);
    if (!path) return false;
    std::optional<IndexedObject> object;
    {
        const std::shared_lock lock(mutex_);
        object = index_.file(*path, leaf);
    }
    // The MD5, the costly step, is computed last, only when the size matches and the ETag can be
    // an MD5. An object missing from the index gives false, so the page gets written.
    return object && object->size == bytes.size() && isMd5Etag(object->etag) &&
           object->etag == md5Hex(bytes);
}

// `folder` and `leaf` are joined with no separator, so `folder` must end in "/".
std::expected<void, Failure>
BucketFileSystem::put(const std::string& folder, const std::string& leaf, std::string_view bytes) {
    const std::string path = folder + leaf;
    // The explicit length 2 puts the NUL byte in the set; a plain literal would end before it. A
    // "/" in the leaf would put the page in another folder.
    if (leaf.empty() || leaf == "." || leaf == ".." ||
        leaf.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
        return std::unexpected(badName(path));
    const auto relative = below(folder);
    if (!relative) return std::unexpected(Failure{FailureKind::PathNotFound, path});
    const std::string key = index_.prefix() + *relative + leaf;
    // Counts the whole key in bytes, prefix and folders included.
    if (key.size() > maxKeyBytes) {
        Failure tooLong{FailureKind::Other, path};
        tooLong.detail = "its key would be longer than the 1,024 bytes S3 allows";
        return std::unexpected(tooLong);
    }
    auto client = clients_.lease();
    if (!client) return std::unexpected(client.error());
    // Counted before the request, so a failed PUT is included but a name refused above is not.
    ++puts_;
    auto written =
        (*client)->write(key, bytes, PutOptions{contentTypeOf(leaf, bytes), options_.cacheControl});
    if (!written) return std::unexpected(written.error());
    // The date 0 is replaced in either branch below before the object reaches the index.
    IndexedObject object{bytes.size(), 0, written->etag};
    if (written->lastModified) {
        object.lastModified = *written->lastModified;
    } else {
        // AWS gives no Last-Modified on a PUT; the listing of the next run will.
        auto head = (*client)->head(key);
        if (!head) return std::unexpected(head.error());
        object.lastModified = head->lastModified;
        if (object.etag.empty()) object.etag = head->etag;
    }
    // Reached only when the PUT, and the HEAD where one was needed, succeeded, so the index never
    // records a failed write.
    const std::unique_lock lock(mutex_);
    index_.wrote(*relative, leaf, object);
    return {};
}

std::expected<void, Failure> BucketFileSystem::replaceFiles(const std::vector<FileWrite>& files,
                                                            ReplaceMode mode) {
    // Files are written in order and the first failure stops the loop; those already written stay.
    // Under KeepIfSame a comparison that fails leads to a write, not to an error.
    for (const FileWrite& file : files) {
        if (mode == ReplaceMode::KeepIfSame) {
            auto same = holdsExactly(file.folder, file.leaf, file.bytes);
            if (same && *same) continue;
        }
        if (auto written = put(file.folder, file.leaf, file.bytes); !written) return written;
    }
    return {};
}

// A failed PUT is not returned here but kept in the PutResult, so the caller learns of it from
// putInPlace.
std::expected<std::unique_ptr<PendingFile>, Failure>
BucketFileSystem::writeBeside(const std::string& folder, const std::string& leaf,
                              std::string_view bytes, std::unique_ptr<HeldFolder> held,
                              bool listedWithout) {
    (void)held;
    (void)listedWithout;
    // A PUT is atomic: the page is written now, on this thread's connection, and its turn
    // only reports it.
    return std::make_unique<PutResult>(put(folder, leaf, bytes));
}

std::expected<void, Failure> BucketFileSystem::putInPlace(PendingFile& file) {
    // A pending file made by another file system has no PUT result to report and is refused.
    auto* result = dynamic_cast<PutResult*>(&file);
    if (result == nullptr) return std::unexpected(foreignPendingFile());
    return result->result;
}

// A fixed 1,048,576, whatever the size of the pages.
std::size_t BucketFileSystem::pendingRoom() const {
    // A page written ahead holds only its answer.
    return std::size_t{1} << 20;
}

} // namespace brevlane
