/*
 * Turns a folder's writes and renames into a decision to go on or stop. The immediate calls hand a
 * failure straight to `failed`, with `page` and `visited` announcing the folder first. The untold
 * calls raise no event and return the failure, which is later given to `told`, so that events
 * still come in walk order. Both ways go through `writeFile` and `placeUntold`, so a file fails
 * alike in either.
 */
#include "core/run/TurnWriter.h"

namespace brevlane {

WalkStatus TurnWriter::page(const std::string& folder,
                            const std::expected<std::string, Failure>& text, ReplaceMode mode) {
    events_.folderVisited(folder);
    return write(folder, leaf_, text, mode);
}

WalkStatus TurnWriter::listing(const std::string& folder,
                               const std::expected<std::string, Failure>& text, ReplaceMode mode) {
    return write(folder, jsonLeaf_, text, mode);
}

WalkStatus TurnWriter::visited(const std::string& folder, PendingFile* pending) {
    events_.folderVisited(folder);
    if (pending == nullptr) return WalkStatus::GoOn;
    return placed(*pending);
}

WalkStatus TurnWriter::placed(PendingFile& pending) {
    if (auto failure = placeUntold(pending)) return failed(*failure);
    return WalkStatus::GoOn;
}

WalkStatus TurnWriter::write(const std::string& folder, const std::string& leaf,
                             const std::expected<std::string, Failure>& text, ReplaceMode mode) {
    if (auto failure = writeFile(folder, leaf, text, mode)) return failed(*failure);
    return WalkStatus::GoOn;
}

std::optional<Failure> TurnWriter::writeFile(const std::string& folder, const std::string& leaf,
                                             const std::expected<std::string, Failure>& text,
                                             ReplaceMode mode) {
    // A text that could not be built arrives as its failure and goes back unchanged, leaving the
    // file on disk untouched; only a failed replace is marked as the write step.
    if (!text) return text.error();
    if (auto written = fs_.replaceFile(folder, leaf, *text, mode); !written)
        return duringStep(FailedStep::WriteFile, written.error());
    return std::nullopt;
}

std::optional<Failure> TurnWriter::writeUntold(const std::string& folder,
                                               const std::expected<std::string, Failure>& text) {
    return writeFile(folder, leaf_, text, ReplaceMode::Replace);
}

std::optional<Failure> TurnWriter::placeUntold(PendingFile& pending) {
    if (auto put = fs_.putInPlace(pending); !put)
        return duringStep(FailedStep::WriteFile, put.error());
    return std::nullopt;
}

WalkStatus TurnWriter::told(const std::string& folder, const std::optional<Failure>& failure) {
    events_.folderVisited(folder);
    return failure ? failed(*failure) : WalkStatus::GoOn;
}

WalkStatus TurnWriter::failed(const Failure& failure) {
    // `Other` is the sole kind that goes on. A missing path, say, raises the `CheckFileName` alert
    // and returns `Stop`, as would a kind added later.
    if (failure.kind == FailureKind::Other) {
        events_.pageNotWritten(failure);
        return WalkStatus::GoOn;
    }
    events_.runStopped(failure.kind == FailureKind::PermissionDenied ? RunAlert::ReadOnly
                                                                     : RunAlert::CheckFileName,
                       failure);
    return WalkStatus::Stop;
}

} // namespace brevlane
