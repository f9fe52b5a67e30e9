#pragma once

#include "generate/FolderSizes.h"
#include "generate/RunView.h"
#include "platform/FileSystem.h"
#include "runs/Timer.h"
#include "settings/PageSettings.h"

namespace brevlane {

// What a page generator reads and touches besides its arguments, for one run.
struct GeneratorContext {
    FileSystem& fs;
    const PageSettings& page;
    FolderSizes& sizes;
    RunView& view;
    Timer& timer;
};

} // namespace brevlane
