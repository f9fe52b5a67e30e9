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
    if (auto put = fs_.putInPlace(pending); !put)
        return failed(duringStep(FailedStep::WriteFile, put.error()));
    return WalkStatus::GoOn;
}

WalkStatus TurnWriter::write(const std::string& folder, const std::string& leaf,
                             const std::expected<std::string, Failure>& text, ReplaceMode mode) {
    if (!text) return failed(text.error());
    if (auto written = fs_.replaceFile(folder, leaf, *text, mode); !written)
        return failed(duringStep(FailedStep::WriteFile, written.error()));
    return WalkStatus::GoOn;
}

WalkStatus TurnWriter::failed(const Failure& failure) {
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
