#include "core/project/ProjectSet.h"

#include "core/platform/AsciiText.h"
#include "core/settings/FileTypeList.h"

#include <array>
#include <string_view>
#include <vector>

namespace brevlane {

namespace {

constexpr const char* errorSaving = "Error saving file.";
constexpr const char* errorOpening = "Error opening file.";
constexpr const char* noStartFile = "Start file does not exits.";
constexpr const char* noEndFile = "End file does not exits.";
constexpr const char* noSaveFiles = "SAVE files do not exist.";

// The attribute lines 4-12 in file order, with their five-character keys.
struct AttributeLine {
    const char* key;
    // A pointer to member, so the same row serves to read the field and to write it.
    std::string PageSettings::*field;
};
constexpr std::array<AttributeLine, 9> attributeLines{{
    {"TR = ", &PageSettings::FolderRow},
    {"TD = ", &PageSettings::td1},
    {"TD = ", &PageSettings::td2},
    {"TD = ", &PageSettings::td3},
    {"TR = ", &PageSettings::splitText},
    {"TR = ", &PageSettings::FileRow},
    {"TD = ", &PageSettings::td4},
    {"TD = ", &PageSettings::td5},
    {"TD = ", &PageSettings::td6},
}};
constexpr std::size_t keyLength = 5;
constexpr std::string_view readmeKey = "ReadmeCheck = ";

// Lines end with CR LF, a lone LF or a lone CR; a line end at the very end opens no new line.
std::vector<std::string_view> splitLines(std::string_view text) {
    // The views point into `text`, which must outlive them.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // Steps over CR LF as one line end: in "a\r\nb" the end is at 1 and the next line starts
        // at 3. Stepping by 1 would add an empty line and shift every number after it.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

bool isChecked(std::string_view line) {
    // The last character of the line, blanks trimmed, must be "1".
    return !line.empty() && line.back() == '1';
}

// Reads the main file's lines by number, as its line loop does: every pass discards a line,
// then stores each line whose number comes next. Returns false when a line it asks for is
// missing or too short.
bool readMainLines(const std::vector<std::string_view>& lines, PageSettings& page,
                   std::string& fileAdd) {
    std::size_t next = 0; // index of the line the next read returns
    const auto lineNumber = [&] { return next + 1; };
    while (next < lines.size()) {
        ++next; // discarded
        if (lineNumber() == 2) {
            if (next >= lines.size()) return false;
            page.cFileSize = isChecked(lines[next++]);
        }
        if (lineNumber() == 3) {
            if (next >= lines.size()) return false;
            page.cDateFileCreated = isChecked(lines[next++]);
        }
        for (std::size_t i = 0; i < attributeLines.size(); ++i) {
            if (lineNumber() != 4 + i) continue;
            if (next >= lines.size() || lines[next].size() < keyLength) return false;
            page.*attributeLines[i].field = std::string(lines[next++].substr(keyLength));
        }
        if (lineNumber() == 14) {
            if (next >= lines.size()) return false;
            addFileTypeList(page.FileList, fileAdd, lines[next++]);
            // Line 15 came later: a set without it (every older one) shows no README.
            if (next < lines.size() && lines[next].starts_with(readmeKey))
                page.showReadme = isChecked(lines[next++]);
        }
    }
    return true;
}

std::expected<void, Failure> readCompanion(FileSystem& fs, Prompter& prompter,
                                           const std::string& path, std::string& template_,
                                           const char* missingMessage) {
    if (!fs.fileExists(path)) {
        prompter.showMessage(missingMessage);
        return {};
    }
    auto content = fs.readFile(path);
    if (!content) {
        prompter.showMessage(errorOpening);
        return std::unexpected(content.error());
    }
    template_ = std::move(*content);
    return {};
}

FileWrite fileWrite(const std::string& path, std::string_view text) {
    SplitPath split = splitPath(path);
    return FileWrite{std::move(split.folder), std::move(split.leaf), text};
}

constexpr std::size_t extensionLength = 4; // ".blp"

bool hasProjectExtension(std::string_view leaf) {
    // The size test keeps the subtraction from wrapping round on a short name.
    return leaf.size() >= extensionLength &&
           upperAscii(leaf.substr(leaf.size() - extensionLength)) == ".BLP";
}

} // namespace

ProjectPaths projectPaths(const std::string& mainPath) {
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is the leaf.
    const std::string_view leaf = std::string_view(mainPath).substr(mainPath.rfind('/') + 1);
    // Both "/p/site.blp" and "/p/site" lead to "/p/site_START" and "/p/site_END".
    const std::string stem = hasProjectExtension(leaf)
                                 ? mainPath.substr(0, mainPath.size() - extensionLength)
                                 : mainPath;
    return {mainPath, stem + "_START", stem + "_END"};
}

// Also finds companions named after the main file with its last four characters cut, whatever they
// were: for "/p/website" it tries "/p/website_START" and then "/p/web_START".
ProjectPaths existingProjectPaths(FileSystem& fs, const std::string& mainPath) {
    ProjectPaths paths = projectPaths(mainPath);
    const std::string_view leaf = std::string_view(mainPath).substr(mainPath.rfind('/') + 1);
    // A leaf of four characters or fewer would be cut away whole, leaving a companion named just
    // "_START".
    if (hasProjectExtension(leaf) || leaf.size() <= extensionLength) return paths;
    const std::string oldStem = mainPath.substr(0, mainPath.size() - extensionLength);
    for (auto [companion, suffix] :
         {std::pair{&paths.start, "_START"}, std::pair{&paths.end, "_END"}}) {
        const std::string old = oldStem + suffix;
        // Decided for each companion on its own; the uncut name wins when both exist.
        if (!fs.fileExists(*companion) && fs.fileExists(old)) *companion = old;
    }
    return paths;
}

std::string projectMainText(const PageSettings& page) {
    std::string text = "Brevlane Save File\r\n";
    text += "FileSizeCheck = ";
    text += page.cFileSize ? "1" : "0";
    text += "\r\nDateCreatedCheck = ";
    text += page.cDateFileCreated ? "1" : "0";
    text += "\r\n";
    for (const AttributeLine& line : attributeLines) {
        text += line.key;
        text += page.*line.field;
        text += "\r\n";
    }
    text += "ListFilesTypes\r\n";
    if (page.FileList.empty()) {
        text += fileAddPlaceholder;
    } else {
        for (std::size_t i = 0; i < page.FileList.size(); ++i) {
            if (i > 0) text += ", ";
            text += page.FileList[i];
        }
    }
    // Only a set that shows the README has the line, so every other set is written as before.
    if (page.showReadme) {
        text += "\r\n";
        text += readmeKey;
        text += "1";
    }
    return text;
}

bool WriteProjectSet(FileSystem& fs, Prompter& prompter, const PageSettings& page,
                     const std::string& mainPath, WriteMode mode) {
    const bool save = mode == WriteMode::Save;
    // Save must write back to the companions the set already uses, while Save As names them afresh
    // from the chosen path.
    const ProjectPaths paths = save ? existingProjectPaths(fs, mainPath) : projectPaths(mainPath);
    const auto fail = [&](const char* first) {
        if (first != nullptr) prompter.showMessage(first);
        prompter.showMessage(errorSaving);
        return false;
    };
    // Save only replaces a complete set, so all three files must exist before anything is written.
    // Save As skips these checks and may create them.
    if (save && !fs.fileExists(paths.main)) return fail(nullptr);
    if (save && !fs.fileExists(paths.start)) return fail(noStartFile);
    if (save && !fs.fileExists(paths.end)) return fail(noEndFile);
    const std::string mainText = projectMainText(page);
    if (!fs.replaceFiles({fileWrite(paths.main, mainText), fileWrite(paths.start, page.htmlStart),
                          fileWrite(paths.end, page.htmlEnd)},
                         ReplaceMode::Sync))
        return fail(nullptr);
    return true;
}

std::expected<void, Failure> ReadProjectSet(FileSystem& fs, Prompter& prompter, PageSettings& page,
                                            std::string& fileAdd, const std::string& mainPath) {
    const ProjectPaths paths = existingProjectPaths(fs, mainPath);
    if (!fs.fileExists(paths.main)) {
        prompter.showMessage(noSaveFiles);
        return {};
    }
    // Read whole before anything is reset, so a main file that cannot be read costs nothing.
    const auto mainText = fs.readFile(paths.main);
    if (!mainText) {
        prompter.showMessage(errorOpening);
        return std::unexpected(mainText.error());
    }
    // Read into a record of its own and taken only whole: a set cut short or a companion that
    // cannot be read leaves the settings and the Add box as they were.
    PageSettings read = page;
    std::string readFileAdd = fileAdd;
    clearPageSettings(read);
    if (!readMainLines(splitLines(*mainText), read, readFileAdd)) {
        prompter.showMessage(errorOpening);
        return std::unexpected(Failure{.path = paths.main, .detail = "not a whole project set"});
    }
    if (auto start = readCompanion(fs, prompter, paths.start, read.htmlStart, noStartFile); !start)
        return start;
    if (auto end = readCompanion(fs, prompter, paths.end, read.htmlEnd, noEndFile); !end)
        return end;
    page = std::move(read);
    fileAdd = std::move(readFileAdd);
    return {};
}

} // namespace brevlane
