#pragma once

#include "core/platform/Failure.h"
#include "core/platform/FileSystem.h"
#include "core/run/RunEvents.h"
#include "core/run/WalkStatus.h"

#include <expected>
#include <optional>
#include <string>

namespace brevlane {

// What a folder's turn does with its files: tells of the folder, writes them, and decides
// whether a failure stops the run. Bad names, missing paths and denied permissions stop it;
// any other failure leaves the file unwritten and the run goes on.
class TurnWriter {
public:
    TurnWriter(FileSystem& fs, RunEvents& events, std::string leaf, std::string jsonLeaf)
        : fs_(fs), events_(events), leaf_(std::move(leaf)), jsonLeaf_(std::move(jsonLeaf)) {}

    // Tells of the folder, then writes its page.
    WalkStatus page(const std::string& folder, const std::expected<std::string, Failure>& text,
                    ReplaceMode mode);
    WalkStatus listing(const std::string& folder, const std::expected<std::string, Failure>& text,
                       ReplaceMode mode);
    // Another file of the run (SHA256SUMS) into the folder.
    WalkStatus file(const std::string& folder, const std::string& leaf,
                    const std::expected<std::string, Failure>& text, ReplaceMode mode) {
        return write(folder, leaf, text, mode);
    }
    // Tells of the folder whose page was written ahead (or is unchanged), then puts it in place.
    WalkStatus visited(const std::string& folder, PendingFile* pending);
    // Puts another file written ahead (a listing) in place.
    WalkStatus placed(PendingFile& pending);
    WalkStatus failed(const Failure& failure);

    // The same writes done before the folder is told of, for a turn told after the one before
    // it: what failed, if anything, for `told`.
    std::optional<Failure> writeUntold(const std::string& folder,
                                       const std::expected<std::string, Failure>& text);
    std::optional<Failure> placeUntold(PendingFile& pending);
    // Tells of the folder, then of what its untold writes met.
    WalkStatus told(const std::string& folder, const std::optional<Failure>& failure);

private:
    WalkStatus write(const std::string& folder, const std::string& leaf,
                     const std::expected<std::string, Failure>& text, ReplaceMode mode);
    std::optional<Failure> writeFile(const std::string& folder, const std::string& leaf,
                                     const std::expected<std::string, Failure>& text,
                                     ReplaceMode mode);

    FileSystem& fs_;
    RunEvents& events_;
    const std::string leaf_;
    const std::string jsonLeaf_;
};

} // namespace brevlane
