#pragma once

#include "core/bucket/BucketIndex.h"
#include "core/bucket/ClientPool.h"
#include "core/platform/FileSystem.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <shared_mutex>
#include <string>

namespace brevlane {

struct BucketWriteOptions {
    // Default: empty: no Cache-Control header on the pages and listings written.
    std::string cacheControl;
};

// A bucket as the page engine's file system: folders and entries come from an index of the
// listing made before the run (sizes, and both dates the LastModified; a folder's date the
// newest below it), or, for a folder whose keys the index let go, from a listing of that
// folder alone; a file holds a text when its listed ETag is the text's MD5 (single-part
// uploads without KMS), and a page is written with one PUT, which S3 makes whole or not at
// all. A page written goes into the index with the ETag, size and LastModified the store gives
// it (from the PUT answer, else a HEAD), so that a second pass finds it as the next run will.
// Nothing is deleted. Paths are `root` ("s3://bucket/prefix/") followed by the path below it.
//
// Every call may be made from several threads at once. Pages and listings written ahead are
// PUT at once on the calling thread, one connection per thread: the engine's threads are the
// connections.
class BucketFileSystem final : public FileSystem {
public:
    BucketFileSystem(ClientPool& clients, BucketIndex index, BucketWriteOptions options = {});

    // The path the engine starts from: "s3://bucket/" + the prefix.
    const std::string& root() const { return root_; }

    // Reads every object named `leaf` (the ignore files) now, so that the run never finds one
    // it cannot read after it has written pages. The first failure is the answer.
    std::expected<void, Failure> readAhead(const std::string& leaf);

    // PUT requests made so far, and the pages among them that failed.
    std::size_t puts() const { return puts_.load(); }

    std::expected<FolderEntries, Failure> readFolder(const std::string& folder) override;
    std::expected<std::vector<ListedName>, Failure> listNames(const std::string& folder) override;
    std::expected<std::vector<std::string>, Failure>
    listSubfolders(const std::string& folder) override;
    bool fileExists(const std::string& path) override;
    std::expected<std::string, Failure> readFile(const std::string& path) override;
    std::expected<void, Failure> replaceFiles(const std::vector<FileWrite>& files,
                                              ReplaceMode mode) override;
    std::expected<std::unique_ptr<PendingFile>, Failure>
    writeBeside(const std::string& folder, const std::string& leaf, std::string_view bytes,
                std::unique_ptr<HeldFolder> held, bool listedWithout) override;
    std::expected<void, Failure> putInPlace(PendingFile& file) override;
    std::size_t pendingRoom() const override;
    bool writesInPlace() const override { return true; }
    std::expected<bool, Failure> holdsExactly(const std::string& folder, const std::string& leaf,
                                              std::string_view bytes) override;

private:
    // The folder's path below the root ("" for the top), when `path` is below the root.
    std::optional<std::string> below(const std::string& path) const;
    std::expected<void, Failure> listAgain(const std::string& path, FolderEntries& entries);
    std::expected<void, Failure> put(const std::string& folder, const std::string& leaf,
                                     std::string_view bytes);

    ClientPool& clients_;
    std::string root_;
    BucketWriteOptions options_;
    mutable std::shared_mutex mutex_; // guards index_
    BucketIndex index_;
    std::map<std::string, std::string> readAhead_; // path -> bytes; filled before the run
    std::atomic<std::size_t> puts_{0};
};

// The Content-Type of a page or listing: application/json for ".json", else text/html, with
// "; charset=utf-8" when the page declares UTF-8 in its head.
std::string contentTypeOf(const std::string& leaf, std::string_view bytes);

} // namespace brevlane
