#pragma once

#include "core/generate/RunView.h"

#include <string_view>

namespace brevlane {

// Shows the state of a run in the notes: "Start", or anything else for the idle note.
inline void noteText(RunView& view, std::string_view sVal) {
    view.showNote(sVal == "Start" ? RunNote::Start : RunNote::End);
}

} // namespace brevlane
