#pragma once

#include <iosfwd>
#include <string>

namespace brevlane {

// What a request is signed with. The secret key and the session token never appear in a
// message, a report or a printed form: use describe() or operator<< to show credentials.
struct Credentials {
    std::string accessKeyId;
    std::string secretAccessKey;
    std::string sessionToken; // empty: long-term keys, no token
};

// "access key AKIDEXAMPLE (secret hidden, with session token)".
std::string describe(const Credentials& credentials);
std::ostream& operator<<(std::ostream& out, const Credentials& credentials);

// `text` with every occurrence of the secret key and of the session token replaced by
// "(hidden)": for texts that come from elsewhere (a server's error message) before they are
// shown.
std::string withoutSecrets(std::string text, const Credentials& credentials);

} // namespace brevlane
