/*
 * Builds a `Failure` from an HTTP status and what can be read of S3's XML error body. The status
 * alone decides the kind; code and message only add to the detail.
 */
#include "core/bucket/S3Failure.h"

#include "core/bucket/XmlElements.h"

namespace brevlane {

Failure failureFromAnswer(long status, std::string_view body, const std::string& resource,
                          const Credentials& credentials) {
    std::string code;
    std::string message;
    // An answer that is not an S3 error document (a proxy's page) leaves both empty.
    (void)readXmlElements(body, [&](std::string_view path, std::string_view text) {
        if (path == "Error/Code") code = text;
        if (path == "Error/Message") message = text;
    });
    Failure failure{FailureKind::Other, resource};
    if (status == 403) failure.kind = FailureKind::PermissionDenied;
    if (status == 404) failure.kind = FailureKind::PathNotFound;
    std::string detail = failure.kind == FailureKind::Other ? std::string("S3 answered")
                                                            : describe(failure.kind) + ":";
    // A 503 with code SlowDown and message "Wait" reads "S3 answered HTTP 503 SlowDown (Wait)".
    detail += " HTTP " + std::to_string(status);
    if (!code.empty()) detail += " " + code;
    if (!message.empty()) detail += " (" + message + ")";
    // Taken out last, over the finished text, because the server's message may quote parts of the
    // request.
    failure.detail = withoutSecrets(std::move(detail), credentials);
    return failure;
}

} // namespace brevlane
