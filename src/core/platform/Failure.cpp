#include "core/platform/Failure.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace brevlane {

std::string describe(FailureKind kind) {
    switch (kind) {
    case FailureKind::BadFileName:
        return "bad file name";
    case FailureKind::PathNotFound:
        return "path not found";
    case FailureKind::PermissionDenied:
        return "permission denied";
    case FailureKind::Other:
        break;
    }
    return "failed";
}

std::string Failure::reason() const {
    if (!detail.empty()) return detail;
    if (kind != FailureKind::Other || error == 0) return describe(kind);
    std::string text = std::strerror(error);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

FailureKind failureKindOf(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return FailureKind::PathNotFound;
    case ENAMETOOLONG:
        return FailureKind::BadFileName;
    case EACCES:
    case EPERM:
    case EROFS:
        return FailureKind::PermissionDenied;
    default:
        return FailureKind::Other;
    }
}

Failure duringStep(FailedStep step, Failure failure) {
    if (failure.step == FailedStep::Unknown) failure.step = step;
    return failure;
}

Failure failureFromErrno(int error, std::string path) {
    return Failure{failureKindOf(error), std::move(path), error};
}

} // namespace brevlane
