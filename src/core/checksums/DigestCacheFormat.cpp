#include "core/checksums/DigestCacheFormat.h"

#include "core/checksums/Sha256Stream.h"

#include <algorithm>
#include <cstdint>

namespace brevlane {

namespace {

constexpr std::string_view magic = "BLDIGEST";
constexpr std::uint32_t version = 1;
constexpr std::size_t checksumBytes = 32;
// magic, version, entry size, entry count, checksum
constexpr std::size_t headerBytes = 8 + 4 + 4 + 8 + checksumBytes;
// device, inode, size, modified s and ns, changed s and ns, digest, last seen
constexpr std::size_t entryBytes = 8 + 8 + 8 + 8 + 4 + 8 + 4 + 32 + 8;
constexpr std::size_t checksumAt = headerBytes - checksumBytes;

void put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// Reads little-endian numbers from the front of a byte range.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t take(int count) {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value |= std::uint64_t{static_cast<std::uint8_t>(bytes_[at_ + i])} << (8 * i);
        at_ += static_cast<std::size_t>(count);
        return value;
    }
    std::int64_t takeSigned(int count) { return static_cast<std::int64_t>(take(count)); }
    void takeBytes(std::span<std::uint8_t> out) {
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), out.size(), out.begin());
        at_ += out.size();
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// The checksum covers the header's numbers and every entry: all but the checksum itself.
std::optional<Sha256Digest> checksumOf(std::string_view file) {
    Sha256Stream stream;
    if (!stream.start() || !stream.add(file.data(), checksumAt) ||
        !stream.add(file.data() + headerBytes, file.size() - headerBytes))
        return std::nullopt;
    return stream.finish();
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
    if (const auto checksum = checksumOf(out))
        std::copy(checksum->bytes.begin(), checksum->bytes.end(), out.begin() + checksumAt);
    return out; // without a checksum (no SHA-256 at all), the file reads back as damaged
}

std::optional<std::vector<CacheEntry>> decodeDigestCache(std::string_view bytes) {
    if (bytes.size() < headerBytes || !bytes.starts_with(magic)) return std::nullopt;
    Reader header(bytes.substr(magic.size()));
    if (header.take(4) != version || header.take(4) != entryBytes) return std::nullopt;
    const std::uint64_t count = header.take(8);
    if (count > (bytes.size() - headerBytes) / entryBytes ||
        headerBytes + count * entryBytes != bytes.size())
        return std::nullopt;
    Sha256Digest stored;
    header.takeBytes(stored.bytes);
    const auto checksum = checksumOf(bytes);
    if (!checksum || *checksum != stored) return std::nullopt;

    std::vector<CacheEntry> entries(count);
    Reader reader(bytes.substr(headerBytes));
    for (CacheEntry& entry : entries) {
        FileStamp& stamp = entry.stamp;
        stamp.device = reader.take(8);
        stamp.inode = reader.take(8);
        stamp.size = reader.takeSigned(8);
        stamp.modifiedSeconds = reader.takeSigned(8);
        stamp.modifiedNanoseconds = reader.takeSigned(4);
        stamp.changedSeconds = reader.takeSigned(8);
        stamp.changedNanoseconds = reader.takeSigned(4);
        reader.takeBytes(entry.digest.bytes);
        entry.lastSeen = reader.takeSigned(8);
        if (stamp.size < 0 || stamp.modifiedNanoseconds >= 1'000'000'000 ||
            stamp.changedNanoseconds >= 1'000'000'000)
            return std::nullopt;
    }
    return entries;
}

} // namespace brevlane
