#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace brevlane {

// What the index keeps of one object.
struct IndexedObject {
    std::uint64_t size = 0;
    std::int64_t lastModified = 0; // seconds since the epoch
    std::string etag;              // without quotes
};

// An object as a folder holds it: an MD5 ETag (nearly every key's) in its 16 bytes, any other
// ETag in its folder's list, so that a key costs no allocation but its name's.
struct HeldObject {
    static constexpr std::uint32_t md5 = UINT32_MAX; // `otherEtag` when `md5Bytes` holds it
    std::uint64_t size = 0;
    std::int64_t lastModified = 0;
    std::array<unsigned char, 16> md5Bytes{};
    std::uint32_t otherEtag = md5;
};

// The files of one folder by leaf name, in byte order, one after the other in memory: a
// listing gives a folder's keys in that order, so each comes at the end.
class HeldFiles {
public:
    using File = std::pair<std::string, HeldObject>;

    std::size_t size() const { return files_.size(); }
    bool empty() const { return files_.empty(); }
    std::vector<File>::const_iterator begin() const { return files_.begin(); }
    std::vector<File>::const_iterator end() const { return files_.end(); }

    bool contains(const std::string& leaf) const { return find(leaf) != nullptr; }
    const HeldObject* find(const std::string& leaf) const;
    // True when the leaf is new.
    bool put(const std::string& leaf, const IndexedObject& object);
    IndexedObject object(const HeldObject& held) const;
    // Removes the files `drop` names (by leaf) and returns how many went.
    template <typename Drop> std::size_t dropIf(Drop drop);
    // No room kept for more: the folder's keys are all listed.
    void shrink();

private:
    std::vector<File> files_;
    std::vector<std::string> otherEtags_; // few: multipart uploads, encrypted objects
    bool listed_ = false;                 // shrunk: every key of the listing is in
};

template <typename Drop> std::size_t HeldFiles::dropIf(Drop drop) {
    std::vector<std::string> others;
    std::vector<File> kept;
    for (File& file : files_) {
        if (drop(file.first)) continue;
        if (file.second.otherEtag != HeldObject::md5) {
            others.push_back(std::move(otherEtags_[file.second.otherEtag]));
            file.second.otherEtag = static_cast<std::uint32_t>(others.size() - 1);
        }
        kept.push_back(std::move(file));
    }
    const std::size_t dropped = files_.size() - kept.size();
    files_ = std::move(kept);
    otherEtags_ = std::move(others);
    return dropped;
}

} // namespace brevlane
