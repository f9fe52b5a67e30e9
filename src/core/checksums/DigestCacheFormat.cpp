#include "core/checksums/DigestCacheFormat.h"

#include "core/checksums/Sha256Stream.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace brevlane {

namespace {

constexpr std::string_view magic = "BLDIGEST";
// Version 1 checked the file with SHA-256; version 2 with a 64-bit damage check, which a run
// that finds every digest in the cache computes without loading libcrypto and its
// configuration (a millisecond, as long as the rest of such a run's checksum work).
constexpr std::uint32_t sha256Checked = 1;
constexpr std::uint32_t version = 2;
constexpr std::size_t checksumBytes = 32; // the room either check has in the header
// magic, version, entry size, entry count, checksum
constexpr std::size_t headerBytes = 8 + 4 + 4 + 8 + checksumBytes;
// device, inode, size, modified s and ns, changed s and ns, digest, last seen
constexpr std::size_t entryBytes = 8 + 8 + 8 + 8 + 4 + 8 + 4 + 32 + 8;
constexpr std::size_t checksumAt = headerBytes - checksumBytes;

void put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// The little-endian number of `count` bytes at `at`, read whole where the machine's own
// order is the file's: a settled run decodes every entry before its first folder.
template <int count> std::uint64_t littleEndianAt(const char* at) {
    std::uint64_t value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, at, count);
    } else {
        for (int i = 0; i < count; ++i)
            value |= std::uint64_t{static_cast<std::uint8_t>(at[i])} << (8 * i);
    }
    return value;
}

// Reads little-endian numbers from the front of a byte range.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    template <int count> std::uint64_t take() {
        const std::uint64_t value = littleEndianAt<count>(bytes_.data() + at_);
        at_ += count;
        return value;
    }
    template <int count> std::int64_t takeSigned() {
        return static_cast<std::int64_t>(take<count>());
    }
    void takeBytes(std::span<std::uint8_t> out) {
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), out.size(), out.begin());
        at_ += out.size();
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Either check covers the header's numbers and every entry: all but the check itself.
std::optional<Sha256Digest> sha256ChecksumOf(std::string_view file) {
    Sha256Stream stream;
    if (!stream.start() || !stream.add(file.data(), checksumAt) ||
        !stream.add(file.data() + headerBytes, file.size() - headerBytes))
        return std::nullopt;
    return stream.finish();
}

std::uint64_t wordAt(const char* at) {
    return littleEndianAt<8>(at);
}

// Each step is a bijection of the lane, so a change in any one word always shows; other
// damage goes unseen with odds of one in 2^64. It guards against damage, not forgery: the
// file is the user's own, and whoever can write it could as well write a matching SHA-256.
std::uint64_t mixed(std::uint64_t lane, std::uint64_t word) {
    lane = (lane ^ word) * 0x9e3779b97f4a7c15ULL;
    return lane ^ (lane >> 29);
}

std::uint64_t damageCheckOf(std::string_view file) {
    // Four lanes, so the multiplications of neighbouring words overlap.
    std::uint64_t lanes[4] = {0x243f6a8885a308d3ULL, 0x13198a2e03707344ULL, 0xa4093822299f31d0ULL,
                              0x082efa98ec4e6c89ULL};
    const auto add = [&](std::string_view bytes) {
        std::size_t at = 0;
        for (; at + 32 <= bytes.size(); at += 32)
            for (int lane = 0; lane < 4; ++lane)
                lanes[lane] = mixed(lanes[lane], wordAt(bytes.data() + at + 8 * lane));
        char tail[32] = {};
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), tail);
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] = mixed(lanes[lane], wordAt(tail + 8 * lane));
    };
    add(file.substr(0, checksumAt));
    add(file.substr(headerBytes));
    std::uint64_t check = file.size();
    for (const std::uint64_t lane : lanes)
        check = mixed(check, lane);
    return check;
}

// The check `version` keeps for `file`, as it stands in the header.
std::optional<Sha256Digest> checkOf(std::string_view file, std::uint64_t fileVersion) {
    if (fileVersion == sha256Checked) return sha256ChecksumOf(file);
    Sha256Digest room; // the rest of the room stays zero
    const std::uint64_t check = damageCheckOf(file);
    for (int i = 0; i < 8; ++i)
        room.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(check >> (8 * i));
    return room;
}

} // namespace

std::string encodeDigestCache(std::span<const CacheEntry> entries) {
    std::string out;
    out.reserve(headerBytes + entries.size() * entryBytes);
    out += magic;
    put(out, version, 4);
    put(out, entryBytes, 4);
    put(out, entries.size(), 8);
    out.append(checksumBytes, '\0');
    for (const CacheEntry& entry : entries) {
        const FileStamp& stamp = entry.stamp;
        put(out, stamp.device, 8);
        put(out, stamp.inode, 8);
        put(out, static_cast<std::uint64_t>(stamp.size), 8);
        put(out, static_cast<std::uint64_t>(stamp.modifiedSeconds), 8);
        put(out, static_cast<std::uint64_t>(stamp.modifiedNanoseconds), 4);
        put(out, static_cast<std::uint64_t>(stamp.changedSeconds), 8);
        put(out, static_cast<std::uint64_t>(stamp.changedNanoseconds), 4);
        out.append(reinterpret_cast<const char*>(entry.digest.bytes.data()),
                   entry.digest.bytes.size());
        put(out, static_cast<std::uint64_t>(entry.lastSeen), 8);
    }
    const Sha256Digest check = *checkOf(out, version);
    std::copy(check.bytes.begin(), check.bytes.end(), out.begin() + checksumAt);
    return out;
}

bool isCurrentDigestCache(std::string_view bytes) {
    return bytes.size() >= headerBytes && bytes.starts_with(magic) &&
           Reader(bytes.substr(magic.size())).take<4>() == version;
}

std::optional<std::vector<CacheEntry>> decodeDigestCache(std::string_view bytes) {
    if (bytes.size() < headerBytes || !bytes.starts_with(magic)) return std::nullopt;
    Reader header(bytes.substr(magic.size()));
    const std::uint64_t fileVersion = header.take<4>();
    if ((fileVersion != version && fileVersion != sha256Checked) || header.take<4>() != entryBytes)
        return std::nullopt;
    const std::uint64_t count = header.take<8>();
    if (count > (bytes.size() - headerBytes) / entryBytes ||
        headerBytes + count * entryBytes != bytes.size())
        return std::nullopt;
    Sha256Digest stored;
    header.takeBytes(stored.bytes);
    const auto checksum = checkOf(bytes, fileVersion);
    if (!checksum || *checksum != stored) return std::nullopt;

    std::vector<CacheEntry> entries(count);
    Reader reader(bytes.substr(headerBytes));
    for (CacheEntry& entry : entries) {
        FileStamp& stamp = entry.stamp;
        stamp.device = reader.take<8>();
        stamp.inode = reader.take<8>();
        stamp.size = reader.takeSigned<8>();
        stamp.modifiedSeconds = reader.takeSigned<8>();
        stamp.modifiedNanoseconds = reader.takeSigned<4>();
        stamp.changedSeconds = reader.takeSigned<8>();
        stamp.changedNanoseconds = reader.takeSigned<4>();
        reader.takeBytes(entry.digest.bytes);
        entry.lastSeen = reader.takeSigned<8>();
        if (stamp.size < 0 || stamp.modifiedNanoseconds >= 1'000'000'000 ||
            stamp.changedNanoseconds >= 1'000'000'000)
            return std::nullopt;
    }
    return entries;
}

} // namespace brevlane
