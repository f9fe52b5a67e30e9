// libFuzzer target for the project reader: any bytes as the main file must read without a
// crash, hang or leak, and whatever reads successfully must survive a write and a second read.
#include "core/project/ProjectSet.h"

#include <cstdint>
#include <map>
#include <string>

namespace {

using namespace brevlane;

// Three files in memory; the set lives at /p/x.blp.
class MemoryFileSystem final : public FileSystem {
public:
    std::map<std::string, std::string> files;

    std::expected<FolderEntries, Failure> readFolder(const std::string& folder) override {
        return std::unexpected(Failure{FailureKind::Other, folder, 0});
    }
    std::expected<std::vector<ListedName>, Failure> listNames(const std::string& f) override {
        return std::unexpected(Failure{FailureKind::Other, f, 0});
    }
    std::expected<std::vector<std::string>, Failure> listSubfolders(const std::string& f) override {
        return std::unexpected(Failure{FailureKind::Other, f, 0});
    }
    bool fileExists(const std::string& path) override { return files.contains(path); }
    std::expected<std::string, Failure> readFile(const std::string& path) override {
        const auto found = files.find(path);
        if (found == files.end())
            return std::unexpected(Failure{FailureKind::PathNotFound, path, 2});
        return found->second;
    }
    std::expected<void, Failure> replaceFiles(const std::vector<FileWrite>& writes,
                                              ReplaceMode) override {
        for (const FileWrite& write : writes)
            files[write.folder + write.leaf] = std::string(write.bytes);
        return {};
    }
};

class SilentPrompter final : public Prompter {
public:
    bool askOkCancel(const std::string&) override { return false; }
    void showMessage(const std::string&) override {}
    std::optional<std::string> showOpenDialog(const FileDialogRequest&) override { return {}; }
    std::optional<std::string> showSaveDialog(const FileDialogRequest&) override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte says which companions exist; the rest is the main file.
    const std::uint8_t companions = data[0];
    MemoryFileSystem fs;
    fs.files["/p/x.blp"] = std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    if (companions & 1) fs.files["/p/x_START"] = "<HTML>\r\n";
    if (companions & 2) fs.files["/p/x_END"] = "</HTML>";

    SilentPrompter prompter;
    PageSettings page;
    std::string fileAdd;
    if (!ReadProjectSet(fs, prompter, page, fileAdd, "/p/x.blp")) return 0;

    // What the list line cannot carry: the placeholder as an entry (the reader skips it, and
    // alone it is how an empty list is written), empty entries (a text of dots alone) and
    // entries that begin with a blank (the reader removes leading blanks).
    for (const std::string& entry : page.FileList)
        if (entry.empty() || entry.starts_with(' ') || entry == "blank to list all files") return 0;
    if (!WriteProjectSet(fs, prompter, page, "/p/y.blp", WriteMode::SaveAs)) __builtin_trap();
    PageSettings again;
    if (!ReadProjectSet(fs, prompter, again, fileAdd, "/p/y.blp") || !(again == page))
        __builtin_trap();
    return 0;
}
