/*
 * Packs a folder's entries into bytes that leave the names out, and unpacks them against a fresh
 * list of names. For each entry `of` writes one byte of kind and link bits, then three
 * variable-length numbers: the size, the step from the previous entry's creation date, and
 * modified minus created. `restore` reads the same fields in the same order, so the two must
 * change together. Names and fields are matched by position alone, which is why the names are
 * hashed in listing order.
 */
#include "core/run/CompactListing.h"

#include <string_view>

namespace brevlane {

namespace {

// FNV-1a from a secret start (the run's seed), each name closed by its length, so a list of
// names cannot be made to hash like another by moving bytes between names.
class NamesHash {
public:
    explicit NamesHash(std::uint64_t seed) : hash_(seed ^ 0xcbf29ce484222325ull) {}
    void add(std::string_view name) {
        for (const char c : name)
            step(static_cast<unsigned char>(c));
        // The length goes in lowest byte first and without leading zeros, so an empty name adds
        // nothing but the closing 0xff.
        for (std::size_t length = name.size(); length != 0; length >>= 8)
            step(static_cast<unsigned char>(length & 0xff));
        step(0xff);
    }
    std::uint64_t value() const { return hash_; }

private:
    void step(unsigned char byte) {
        hash_ ^= byte;
        hash_ *= 0x100000001b3ull;
    }
    std::uint64_t hash_;
};

void putNumber(std::vector<std::uint8_t>& out, std::uint64_t value) {
    // Seven bits go in each byte, lowest first, with the high bit set while more follow: 300
    // becomes 0xac 0x02.
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

std::optional<std::uint64_t> takeNumber(const std::vector<std::uint8_t>& in, std::size_t& at) {
    std::uint64_t value = 0;
    // Shifts 0 to 63 admit ten bytes, as many as a full 64-bit value takes. A number cut off by
    // the end of the data, or still running on after ten bytes, gives nothing.
    for (unsigned shift = 0; at < in.size() && shift < 64; shift += 7) {
        const std::uint8_t byte = in[at++];
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) return value;
    }
    return std::nullopt;
}

// Dates of neighbouring entries are often close: they are kept as differences, zigzag-coded
// so that a step back is small too.
std::uint64_t zigzag(std::int64_t value) {
    // The sign ends up in the lowest bit: 0, -1, 1 and -2 become 0, 1, 2 and 3, so -1 takes one
    // byte in `putNumber` rather than ten.
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}
std::int64_t unzigzag(std::uint64_t value) {
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

// In wrapping arithmetic: dates come from the disk and may be anything.
std::int64_t difference(std::int64_t to, std::int64_t from) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(to) -
                                     static_cast<std::uint64_t>(from));
}

// Stands just above the two bits that `restore` masks out for the kind, so the values of EntryKind
// must stay within 0 to 3.
constexpr std::uint8_t linkBit = 0x04;

std::uint8_t kindBits(const Entry& entry) {
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(entry.kind) |
                                     (entry.isLink ? linkBit : 0));
}

} // namespace

std::optional<CompactListing> CompactListing::of(const FolderEntries& entries, std::uint64_t seed) {
    CompactListing listing;
    listing.seed_ = seed;
    listing.count_ = entries.size();
    listing.data_.reserve(entries.size() * 6);
    NamesHash hash(seed);
    // Starting from 0 keeps the first date whole: creation dates 1000, 1005 and 1003 are kept as
    // 1000, 5 and -2.
    std::int64_t previous = 0;
    for (const Entry& entry : entries) {
        if (entry.unreadable) return std::nullopt;
        hash.add(entry.name);
        listing.data_.push_back(kindBits(entry));
        putNumber(listing.data_, entry.size);
        putNumber(listing.data_, zigzag(difference(entry.created, previous)));
        // Most files are never changed after they are made: the difference is mostly 0.
        putNumber(listing.data_, zigzag(difference(entry.modified, entry.created)));
        previous = entry.created;
    }
    listing.namesHash_ = hash.value();
    // `bytes` tells the size and not the capacity, so what the reserve of six bytes an entry left
    // over is given up here.
    listing.data_.shrink_to_fit();
    return listing;
}

std::optional<FolderEntries> CompactListing::restore(std::vector<ListedName>&& names) const {
    if (names.size() != count_) return std::nullopt;
    NamesHash hash(seed_);
    // The whole list is checked before a name is moved out of it or a field is decoded.
    for (const ListedName& listed : names)
        hash.add(listed.name);
    if (hash.value() != namesHash_) return std::nullopt;

    FolderEntries entries;
    entries.reserve(names.size());
    std::size_t at = 0;
    std::int64_t previous = 0;
    for (ListedName& listed : names) {
        if (at >= data_.size()) return std::nullopt;
        const std::uint8_t bits = data_[at++];
        const auto size = takeNumber(data_, at);
        const auto step = takeNumber(data_, at);
        const auto changed = takeNumber(data_, at);
        if (!size || !step || !changed) return std::nullopt;
        Entry& entry = entries.emplace_back();
        entry.name = std::move(listed.name);
        entry.kind = static_cast<EntryKind>(bits & 0x03);
        entry.isLink = (bits & linkBit) != 0;
        entry.size = *size;
        entry.created = static_cast<std::int64_t>(static_cast<std::uint64_t>(previous) +
                                                  static_cast<std::uint64_t>(unzigzag(*step)));
        entry.modified = static_cast<std::int64_t>(static_cast<std::uint64_t>(entry.created) +
                                                   static_cast<std::uint64_t>(unzigzag(*changed)));
        previous = entry.created;
        // A file replaced by a folder of the same name passes the hash and is caught here. A
        // listing that does not know the type is taken at its names alone.
        if (listed.type != ListedType::Unknown && listed.type != listedTypeOf(entry))
            return std::nullopt;
    }
    return entries;
}

} // namespace brevlane
