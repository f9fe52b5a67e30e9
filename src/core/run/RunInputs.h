#pragma once

#include <string>

namespace brevlane {

// What a run asks of its front end before it starts: the only two questions it has.
class RunInputs {
public:
    virtual ~RunInputs() = default;

    // Validates and arms the repeat interval before a repeating run; true lets the run go on.
    virtual bool checkRunTime() = 0;
    // The folder the user has open as the run's start folder.
    virtual std::string openFolder() = 0;
};

} // namespace brevlane
