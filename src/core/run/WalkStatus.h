#pragma once

#include "core/run/RunEvents.h"

namespace brevlane {

// Where a walk stands after a folder's turn.
enum class WalkStatus {
    GoOn,      // on to the next folder
    Stop,      // a page failed in a way the user must act on: nothing after it is written
    Cancelled, // a stop was asked for
};

inline RunOutcome outcomeOf(WalkStatus status) {
    switch (status) {
    case WalkStatus::GoOn:
        return RunOutcome::Done;
    case WalkStatus::Stop:
        return RunOutcome::Stopped;
    case WalkStatus::Cancelled:
        break;
    }
    return RunOutcome::Cancelled;
}

} // namespace brevlane
