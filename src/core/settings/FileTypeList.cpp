#include "core/settings/FileTypeList.h"

#include "core/platform/AsciiText.h"
#include "core/platform/Entry.h"

#include <algorithm>

namespace brevlane {

bool addFileType(std::vector<std::string>& fileList, std::string& fileAdd) {
    if (fileAdd.empty() || fileAdd == fileAddPlaceholder) return false;
    std::string entry = fileAdd;
    std::erase(entry, '.');
    fileList.push_back(std::move(entry));
    fileAdd.clear();
    return true;
}

void addFileTypeList(std::vector<std::string>& fileList, std::string& fileAdd,
                     std::string_view list) {
    std::size_t start = 0;
    while (true) {
        const auto comma = list.find(',', start);
        std::string_view piece = list.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        piece.remove_prefix(std::min(piece.find_first_not_of(' '), piece.size()));
        fileAdd = std::string(piece);
        addFileType(fileList, fileAdd);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
}

FileTypeFilter::FileTypeFilter(const std::vector<std::string>& fileList) {
    for (const auto& entry : fileList)
        extensions_.push_back(upperAscii(entry));
    std::ranges::sort(extensions_);
    const auto repeats = std::ranges::unique(extensions_);
    extensions_.erase(repeats.begin(), repeats.end());
}

bool FileTypeFilter::passes(const std::string& fileName) const {
    return extensions_.empty() ||
           std::ranges::binary_search(extensions_, upperAscii(GetExtensionName(fileName)));
}

} // namespace brevlane
