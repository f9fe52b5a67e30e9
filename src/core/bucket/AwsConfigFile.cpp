#include "core/bucket/AwsConfigFile.h"

#include <cctype>

namespace brevlane {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

AwsConfigFile AwsConfigFile::parse(std::string_view text) {
    AwsConfigFile file;
    std::map<std::string, std::string>* section = nullptr;
    // As in Python's configparser: a line indented deeper than the option before it in its
    // section continues that option; nested settings are such lines under an empty value.
    std::string option;
    std::size_t optionIndent = 0;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t indent = line.find_first_not_of(" \t");
        std::string_view content = trimmed(line);
        if (content.empty() || content.front() == '#' || content.front() == ';') continue;
        const bool continues = !option.empty() && indent > optionIndent;
        if (!continues && content.front() == '[' && content.back() == ']') {
            section = &file.sections_[std::string(trimmed(content.substr(1, content.size() - 2)))];
            option.clear();
            continue;
        }
        auto equals = content.find('=');
        if (section == nullptr || equals == std::string_view::npos) continue;
        std::string key = lower(trimmed(content.substr(0, equals)));
        std::string value(trimmed(content.substr(equals + 1)));
        if (continues) {
            // A continuation of a value that is not nested holds nothing read here.
            if ((*section)[option].empty()) (*section)[option + "." + key] = value;
            continue;
        }
        option = key;
        optionIndent = indent;
        (*section)[key] = value;
    }
    return file;
}

bool AwsConfigFile::hasSection(const std::string& section) const {
    return sections_.contains(section);
}

std::optional<std::string> AwsConfigFile::value(const std::string& section,
                                                const std::string& key) const {
    auto found = sections_.find(section);
    if (found == sections_.end()) return std::nullopt;
    auto entry = found->second.find(key);
    if (entry == found->second.end()) return std::nullopt;
    return entry->second;
}

} // namespace brevlane
