#pragma once

#include "core/checksums/Sha256Digest.h"

#include <span>
#include <string>

namespace brevlane {

// One file of a SHA256SUMS text: its name in its folder and its digest.
struct SumsEntry {
    std::string name;
    Sha256Digest digest;
};

// The line GNU coreutils' `sha256sum` prints for a file of that name, line end included:
// "HEX  NAME\n". A name holding a backslash, a line feed or a carriage return is written as
// coreutils 9.1 writes it and `sha256sum -c` reads it back: the line starts with "\" and those
// characters become "\\", "\n" and "\r". A name that is "-" is written "./-", since
// `sha256sum -c` takes a bare "-" for its standard input.
std::string sha256SumsLine(const SumsEntry& entry);

// The lines of `entries`, in their order.
std::string sha256SumsText(std::span<const SumsEntry> entries);

} // namespace brevlane
