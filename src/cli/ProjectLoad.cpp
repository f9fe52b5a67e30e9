#include "cli/ProjectLoad.h"

#include "cli/CliPrompter.h"
#include "core/project/ProjectSet.h"

namespace brevlane {

namespace {

constexpr std::string_view headerLine = "Brevlane Save File";

std::string failureText(const Failure& failure) {
    return failure.path.empty() ? failure.reason() : failure.path + ": " + failure.reason();
}

} // namespace

std::expected<void, UsageError> loadProjectSet(FileSystem& fs, OutputStream& messages,
                                               PageSettings& page, const std::string& mainPath) {
    if (!fs.fileExists(mainPath)) return usageError("no such project file: " + mainPath);
    const auto text = fs.readFile(mainPath);
    if (!text) return usageError("cannot read the project file " + failureText(text.error()));
    if (std::string_view(*text).substr(0, text->find_first_of("\r\n")) != headerLine)
        return usageError("not a project set: " + mainPath + " does not start with \"" +
                          std::string(headerLine) + "\"");

    const ProjectPaths paths = existingProjectPaths(fs, mainPath);
    for (const auto& [companion, what] :
         {std::pair{&paths.start, "start"}, std::pair{&paths.end, "end"}}) {
        if (!fs.fileExists(*companion))
            return usageError("the project set " + mainPath + " has no " + what +
                              " template: " + *companion + " is missing");
    }

    CliPrompter prompter(messages);
    std::string fileAdd;
    if (auto read = ReadProjectSet(fs, prompter, page, fileAdd, mainPath); !read)
        return usageError("cannot read the project set " + mainPath + ": " +
                          failureText(read.error()));
    // The reader goes on after what it only tells (a companion gone since the check above).
    if (prompter.messagesShown() > 0)
        return usageError("the project set " + mainPath + " was not read in full");
    return {};
}

} // namespace brevlane
