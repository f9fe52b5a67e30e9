/*
 * Holds a folder's files in one vector sorted by leaf, so lookups are binary searches and an
 * in-order listing appends. An ETag that is a lower-case hex MD5 is packed into 16 bytes; other
 * ETags go to a side list, and the entry keeps their index there. Reading an object back reverses
 * whichever form was chosen.
 */
#include "core/bucket/HeldFiles.h"

#include <algorithm>

namespace brevlane {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The 16 bytes of a lower-case hex MD5, as S3 writes it; nothing for any other ETag.
bool md5BytesOf(const std::string& etag, std::array<unsigned char, 16>& bytes) {
    if (etag.size() != 32) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = hexDigit(etag[2 * i]), low = hexDigit(etag[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

} // namespace

// The pointer leads into the vector, so a later `put`, `dropIf` or `shrink` may leave it dangling.
const HeldObject* HeldFiles::find(const std::string& leaf) const {
    const auto at = std::ranges::lower_bound(files_, leaf, {}, &File::first);
    return at != files_.end() && at->first == leaf ? &at->second : nullptr;
}

bool HeldFiles::put(const std::string& leaf, const IndexedObject& object) {
    HeldObject held{object.size, object.lastModified, {}, HeldObject::md5};
    if (!md5BytesOf(object.etag, held.md5Bytes)) {
        // The index is taken before the push, so it is the new string's own place.
        held.otherEtag = static_cast<std::uint32_t>(otherEtags_.size());
        otherEtags_.push_back(object.etag);
    }
    // A folder all listed gets a page or two more, not twice its room.
    if (listed_ && files_.size() == files_.capacity()) files_.reserve(files_.size() + 1);
    // A leaf past the last one needs no search and moves no other entry.
    if (files_.empty() || files_.back().first < leaf) {
        files_.emplace_back(leaf, held);
        return true;
    }
    const auto at = std::ranges::lower_bound(files_, leaf, {}, &File::first);
    if (at != files_.end() && at->first == leaf) {
        at->second = held;
        return false;
    }
    files_.emplace(at, leaf, held);
    return true;
}

IndexedObject HeldFiles::object(const HeldObject& held) const {
    static constexpr char digits[] = "0123456789abcdef";
    IndexedObject object{held.size, held.lastModified, {}};
    if (held.otherEtag != HeldObject::md5) {
        object.etag = otherEtags_[held.otherEtag];
        return object;
    }
    object.etag.reserve(32);
    for (const unsigned char byte : held.md5Bytes) {
        object.etag.push_back(digits[byte >> 4]);
        object.etag.push_back(digits[byte & 15]);
    }
    return object;
}

void HeldFiles::shrink() {
    listed_ = true;
    files_.shrink_to_fit();
    otherEtags_.shrink_to_fit();
}

} // namespace brevlane
