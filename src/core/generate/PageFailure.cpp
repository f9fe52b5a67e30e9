#include "generate/PageFailure.h"

#include "generate/NoteText.h"

namespace brevlane {

std::int32_t reactToPageFailure(GeneratorContext& context, const Failure& failure) {
    if (failure.kind == FailureKind::Other) {
        context.view.pageNotWritten(failure);
        return 0;
    }
    noteText(context.view, "End");
    context.view.showAlert(failure.kind == FailureKind::PermissionDenied ? RunAlert::ReadOnly
                                                                         : RunAlert::CheckFileName,
                           failure);
    context.timer.setOn(false);
    return 1;
}

} // namespace brevlane
