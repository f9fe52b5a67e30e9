#pragma once

#include "core/settings/ListingKind.h"
#include "core/settings/PublishingRules.h"

#include <string>

namespace brevlane {

// The inputs of one run; never stored.
struct RunSettings {
    std::string Address;            // start folder; set from the open folder when a run starts
    std::string FileName = "index"; // page base name, used as typed
    ListingKind CodeSelect = ListingKind::html();
    bool CreateCodeCheck = false; // repeat the run on a countdown
    std::string RunTime = "0";    // repeat interval, minutes, as typed
    std::string RunTimeSec = "0"; // repeat interval, seconds, as typed
    PublishingRules rules;        // hidden and excluded entries

    friend bool operator==(const RunSettings&, const RunSettings&) = default;
};

} // namespace brevlane
