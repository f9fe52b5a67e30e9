#include "settings/FileTypeList.h"

#include "platform/Entry.h"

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

std::string upperAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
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
