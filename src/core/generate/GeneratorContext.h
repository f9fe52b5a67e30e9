#pragma once

#include "generate/RunListings.h"
#include "generate/RunView.h"
#include "platform/FileSystem.h"
#include "runs/Timer.h"
#include "settings/PageSettings.h"

namespace brevlane {

// What a page generator reads and touches besides its arguments, for one run.
struct GeneratorContext {
    FileSystem& fs;
    const PageSettings& page;
    RunListings& listings;
    RunView& view;
    Timer& timer;
};

} // namespace brevlane
