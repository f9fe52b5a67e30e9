/*
 * Gathers the patterns that bear on a folder and reduces them to tests of a single name, which
 * then thin out its listing. Ignore files are parsed when a folder is learnt and kept by folder
 * path in a map behind a mutex. The rules for a folder are built afresh from that map on each
 * request, and they share ownership of the patterns, so they can be used after the lock is
 * released. A folder and those above it must be learnt before its rules are asked for, or their
 * ignore files do not count.
 */
#include "core/tree/TreeRules.h"

#include "core/platform/FileSystem.h"
#include "core/tree/SegmentStates.h"

#include <algorithm>

namespace brevlane {

namespace {

// Lines that hold no pattern are dropped. The result may be empty but is not null, which
// anchoredExcludes relies on.
FolderRules::Patterns patternsOf(const std::vector<std::string>& lines) {
    auto patterns = std::make_shared<std::vector<IgnorePattern>>();
    for (const std::string& line : lines)
        if (auto pattern = IgnorePattern::parse(line)) patterns->push_back(std::move(*pattern));
    return patterns;
}

} // namespace

void FolderRules::add(const Patterns& patterns, std::string_view below) {
    if (!patterns || patterns->empty()) return;
    // The rules below hold bare pointers to globs inside these patterns, so this share has to last
    // as long as they do.
    sources_.push_back(patterns);
    for (const IgnorePattern& pattern : *patterns) {
        Rule rule{pattern.negated, pattern.foldersOnly, false, {}};
        if (!pattern.anchored) {
            rule.names.push_back(&pattern.segments.front().glob);
        } else {
            SegmentStates states(pattern);
            std::size_t start = 0;
            // Relies on `below` ending with "/" unless empty: each find then hits a slash and
            // `start` moves forward.
            while (start < below.size()) {
                const auto slash = below.find('/', start);
                states.advance(below.substr(start, slash - start));
                start = slash + 1;
            }
            SegmentStates::LastName last = states.lastName();
            if (!last.any && last.globs.empty()) continue;
            rule.anyName = last.any;
            rule.names = std::move(last.globs);
        }
        rules_.push_back(std::move(rule));
    }
}

bool FolderRules::excluded(std::string_view name, bool isFolder) const {
    if (name == ignoreFileName) return true;
    // Going backwards, the first match is the last rule written. After "*.log" and "!keep.log",
    // the name "keep.log" meets the negated rule first and stays, while "a.log" falls through to
    // "*.log" and is left out.
    for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule) {
        if (rule->foldersOnly && !isFolder) continue;
        const bool matches =
            rule->anyName || std::ranges::any_of(rule->names, [&](const NameGlob* glob) {
                return glob->matches(name);
            });
        if (matches) return !rule->negated;
    }
    return false;
}

void FolderRules::filter(FolderEntries& entries, const LeftOut& leftOutFolder) const {
    // As in git, a symbolic link is no folder for a rule ending in "/", whatever it leads to.
    std::erase_if(entries, [&](const Entry& entry) {
        const bool out = excluded(entry.name, entry.isRealFolder());
        // The name belongs to an entry about to be erased, so a callback that needs it later must
        // copy it.
        if (out && leftOutFolder && entry.isRealFolder()) leftOutFolder(entry.name);
        return out;
    });
}

// Compares the texts in order, as parsing left them: a change to comments, blank lines or
// unescaped trailing blanks makes no difference, but swapping two patterns does, since order
// decides which rule wins.
bool samePatterns(const FolderRules::Patterns& a, const FolderRules::Patterns& b) {
    const auto texts = [](const FolderRules::Patterns& p) {
        std::vector<std::string> out;
        if (p)
            for (const IgnorePattern& pattern : *p)
                out.push_back(pattern.text);
        return out;
    };
    return texts(a) == texts(b);
}

// A null `hidden_` is skipped by FolderRules::add, so showing hidden names needs no other test.
// Otherwise ".*" is added as the first rule, and an ignore file can bring a name back with a line
// such as "!.well-known".
TreeRules::TreeRules(FileSystem& fs, const PublishingRules& rules, std::string start)
    : fs_(fs), start_(std::move(start)), hidden_(rules.showHidden ? nullptr : patternsOf({".*"})),
      excludes_(patternsOf(rules.excludes)) {}

// With a null `entry` the checks on the file's type are skipped and the file is read directly.
std::expected<FolderRules::Patterns, Failure> TreeRules::read(const std::string& folder,
                                                              const Entry* entry) {
    const std::string path = folder + std::string(ignoreFileName);
    if (entry != nullptr) {
        if (entry->unreadable)
            return std::unexpected(
                Failure{entry->unreadable->kind, path, entry->unreadable->error});
        // A link could lead the rules out of the tree, and a folder or device holds none.
        if (entry->isLink || entry->kind != EntryKind::File)
            return std::unexpected(Failure{FailureKind::Other, path, 0,
                                           entry->isLink ? "a symbolic link, not a regular file"
                                                         : "not a regular file"});
    }
    auto text = fs_.readFile(path);
    if (!text) {
        Failure failure = text.error();
        // The path is set here so that the failure names the ignore file in the form noteFailure
        // compares.
        failure.path = path;
        return std::unexpected(std::move(failure));
    }
    return std::make_shared<const std::vector<IgnorePattern>>(parseIgnoreText(*text));
}

// The lock is not held during the read, so a slow file does not block other threads. Two threads
// may then both read the same file; emplace keeps the patterns stored first. A failed read stores
// nothing, so a later call tries again.
std::expected<void, Failure> TreeRules::learn(const std::string& folder,
                                              const FolderEntries& entries) {
    const auto found = std::ranges::find(entries, ignoreFileName, &Entry::name);
    if (found == entries.end()) return {};
    {
        const std::lock_guard lock(mutex_);
        if (files_.contains(folder)) return {};
    }
    auto patterns = read(folder, &*found);
    if (!patterns) return std::unexpected(patterns.error());
    const std::lock_guard lock(mutex_);
    files_.emplace(folder, std::move(*patterns));
    return {};
}

std::expected<void, Failure> TreeRules::learn(const std::string& folder, bool listed) {
    if (!listed) return {};
    auto entry = fs_.readEntry(folder, std::string(ignoreFileName));
    if (!entry) return std::unexpected(entry.error());
    if (!*entry) return {}; // gone meanwhile
    // A listing of this one entry is enough, as the other overload looks for nothing but the
    // ignore file.
    return learn(folder, FolderEntries{**entry});
}

// Adds in the same order as rulesFor, but takes the ignore files from the caller and leaves
// `files_` alone, so it needs no lock.
FolderRules TreeRules::rulesWith(const std::vector<Layer>& files,
                                 std::string_view belowStart) const {
    FolderRules rules;
    rules.add(hidden_, belowStart);
    for (const Layer& layer : files)
        rules.add(layer.patterns, layer.below);
    rules.add(excludes_, belowStart);
    return rules;
}

bool TreeRules::anchoredExcludes() const {
    return std::ranges::any_of(*excludes_,
                               [](const IgnorePattern& pattern) { return pattern.anchored; });
}

// Reads anew on each call and stores nothing in `files_`. A null result means there is no ignore
// file; one without patterns gives an empty list instead.
std::expected<FolderRules::Patterns, Failure> TreeRules::readFor(const std::string& folder,
                                                                 const FolderEntries& entries) {
    const auto found = std::ranges::find(entries, ignoreFileName, &Entry::name);
    if (found == entries.end()) return nullptr;
    return read(folder, &*found);
}

FolderRules TreeRules::rulesFor(const std::string& folder) const {
    FolderRules rules;
    const std::string_view below =
        folder.starts_with(start_) ? std::string_view(folder).substr(start_.size()) : "";
    rules.add(hidden_, below);
    {
        const std::lock_guard lock(mutex_);
        if (!files_.empty()) {
            // The folder itself and each folder above it, from the top down.
            for (std::size_t end = start_.size(); end <= folder.size();) {
                const auto file = files_.find(std::string_view(folder).substr(0, end));
                if (file != files_.end())
                    rules.add(file->second, std::string_view(folder).substr(end));
                const auto slash = folder.find('/', end);
                if (slash == std::string::npos) break;
                end = slash + 1;
            }
        }
    }
    // Added last, so the run's excludes win over a "!" line in an ignore file.
    rules.add(excludes_, below);
    return rules;
}

void TreeRules::noteFailure(const Failure& failure) {
    const std::lock_guard lock(mutex_);
    // Paths compare as plain strings; for an equal path the failure noted first stays.
    if (!failure_ || failure.path < failure_->path) failure_ = failure;
}

std::optional<Failure> TreeRules::failure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

std::string ignoreFileMessage(const Failure& failure) {
    return "cannot read the ignore file " + failure.path + ": " + failure.reason() +
           "; nothing was written, since listing its folder without it could publish what it "
           "keeps private";
}

// Learning comes first so that the folder's own file counts in the filter. After a failure the
// listing is still filtered, but without that file's patterns, so the caller must check failure()
// before publishing what remains.
void TreeRules::publishable(const std::string& folder, FolderEntries& entries,
                            const FolderRules::LeftOut& leftOutFolder) {
    if (auto learnt = learn(folder, entries); !learnt) noteFailure(learnt.error());
    rulesFor(folder).filter(entries, leftOutFolder);
}

} // namespace brevlane
