#include "core/platform/Failure.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace brevlane {
namespace {

TEST(Failure, SystemErrorsMapToKinds) {
    const struct {
        int error;
        FailureKind kind;
    } cases[] = {
        {ENOENT, FailureKind::PathNotFound},
        {ENOTDIR, FailureKind::PathNotFound},
        {ENAMETOOLONG, FailureKind::BadFileName},
        {EACCES, FailureKind::PermissionDenied},
        {EPERM, FailureKind::PermissionDenied},
        {EROFS, FailureKind::PermissionDenied},
        {ENOSPC, FailureKind::Other},
        {EIO, FailureKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureKindOf(c.error), c.kind) << c.error;
}

TEST(Failure, ReasonNamesTheKindOrTheSystemError) {
    EXPECT_EQ((Failure{FailureKind::PermissionDenied, "/x", EACCES}.reason()), "permission denied");
    EXPECT_EQ((Failure{FailureKind::Other, "/x", ENOSPC}.reason()), "no space left on device");
}

} // namespace
} // namespace brevlane
