/*
 * Prints credentials without their secret parts and blanks those parts out of other texts.
 */
#include "core/bucket/Credentials.h"

#include <ostream>

namespace brevlane {

namespace {

void hide(std::string& text, const std::string& secret) {
    // An empty text is found at any position, so the loop below would never end.
    if (secret.empty()) return;
    static constexpr std::string_view hidden = "(hidden)";
    // The search goes on after the inserted text, so a secret that occurs within "(hidden)" is not
    // replaced again and again.
    for (auto at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + hidden.size()))
        text.replace(at, secret.size(), hidden);
}

} // namespace

std::string describe(const Credentials& credentials) {
    std::string text = "access key " + credentials.accessKeyId + " (secret hidden";
    if (!credentials.sessionToken.empty()) text += ", with session token";
    return text + ")";
}

std::ostream& operator<<(std::ostream& out, const Credentials& credentials) {
    return out << describe(credentials);
}

std::string withoutSecrets(std::string text, const Credentials& credentials) {
    hide(text, credentials.secretAccessKey);
    hide(text, credentials.sessionToken);
    return text;
}

} // namespace brevlane
