/*
 * Rebuilds a tree from the scan's flat folder array and walks it with an explicit stack. A first
 * index and a count describe a folder's children because siblings are adjacent. The shape and the
 * walk keep references, so the scan result must outlive both.
 */
#include "core/run/WalkOrder.h"

namespace brevlane {

ScanShape::ScanShape(const TreeScan::Result& scan)
    : scan_(scan), firstChild_(scan.folders.size(), TreeScan::noParent),
      children_(scan.folders.size(), 0) {
    // Parents 0, 0, 1 for folders 1 to 3 give folder 0 first child 1 and count 2.
    for (std::uint32_t i = 1; i < scan.folders.size(); ++i) {
        const std::uint32_t parent = scan.folders[i].parent;
        if (firstChild_[parent] == TreeScan::noParent) firstChild_[parent] = i;
        ++children_[parent];
    }
}

Subfolders ScanShape::subfoldersOf(std::uint32_t folder) const {
    Subfolders found;
    for (std::uint32_t c = 0; c < children_[folder]; ++c) {
        const std::uint32_t child = firstChild_[folder] + c;
        found.emplace(scan_.folders[child].name,
                      SubfolderTotals{scan_.sizeOf(child), scan_.folders[child].newest});
    }
    return found;
}

WalkOrder::WalkOrder(const ScanShape& shape, const std::string& start, bool below)
    : shape_(shape), stack_{{0, start}}, below_(below) {}

std::optional<Turn> WalkOrder::next() {
    if (stack_.empty()) return std::nullopt;
    Turn turn = std::move(stack_.back());
    stack_.pop_back();
    // Pushed last to first, so the first subfolder is popped next and its whole subtree precedes
    // its siblings.
    if (below_)
        for (std::uint32_t c = shape_.children(turn.folder); c-- > 0;) {
            const std::uint32_t child = shape_.firstChild(turn.folder) + c;
            stack_.push_back({child, turn.path + shape_.scan().folders[child].name + "/"});
        }
    return turn;
}

} // namespace brevlane
