#pragma once

#include "core/platform/Failure.h"
#include "core/tree/TreeScan.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace brevlane {

// What the scan found of a subfolder: its size and the newest time of what it lists.
struct SubfolderTotals {
    std::expected<std::uint64_t, Failure> size;
    std::int64_t newest = TreeScan::noTime;
};
// A folder's subfolders, by name.
using Subfolders = std::unordered_map<std::string, SubfolderTotals>;

// The scanned tree's shape: a folder's subfolders follow one another in the scan, in listing
// order.
class ScanShape {
public:
    explicit ScanShape(const TreeScan::Result& scan);

    const TreeScan::Result& scan() const { return scan_; }
    std::uint32_t firstChild(std::uint32_t folder) const { return firstChild_[folder]; }
    std::uint32_t children(std::uint32_t folder) const { return children_[folder]; }
    Subfolders subfoldersOf(std::uint32_t folder) const;

private:
    const TreeScan::Result& scan_;
    std::vector<std::uint32_t> firstChild_;
    std::vector<std::uint32_t> children_;
};

// A folder's turn in the walk.
struct Turn {
    std::uint32_t folder; // its place in the scan
    std::string path;
};

// The walk's turns: a folder, then each of its subfolders' subtrees in listing order (or the
// start folder alone).
class WalkOrder {
public:
    WalkOrder(const ScanShape& shape, const std::string& start, bool below);
    std::optional<Turn> next();

private:
    const ScanShape& shape_;
    std::vector<Turn> stack_;
    const bool below_;
};

} // namespace brevlane
