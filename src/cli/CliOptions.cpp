#include "cli/CliOptions.h"

#include "core/settings/FileTypeList.h"
#include "core/tree/IgnorePattern.h"

#include <algorithm>
#include <charconv>

namespace brevlane {

namespace {

constexpr long maxSettleMilliseconds = 3'600'000; // an hour

std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// One -t value: each comma-separated piece, trimmed of blanks on both sides, is added by the
// Add rule. A value that adds no type at all is refused: it would silently mean "all files".
std::expected<void, UsageError> addTypes(CliOptions& options, std::string_view list) {
    auto& fileList = options.pageOptions.fileList ? *options.pageOptions.fileList
                                                  : options.pageOptions.fileList.emplace();
    bool added = false;
    std::size_t start = 0;
    while (start <= list.size()) {
        const auto comma = std::min(list.find(',', start), list.size());
        const std::string_view piece = trimBlanks(list.substr(start, comma - start));
        start = comma + 1;
        if (piece.find_first_not_of('.') == std::string_view::npos) continue; // empty or dots
        std::string fileAdd(piece);
        if (!addFileType(fileList, fileAdd)) continue;
        added = true;
        // The Add rule drops every dot. A leading one ("-t .txt") is what users type and
        // harmless; one inside ("tar.gz") makes a type that no name's last part can match.
        if (piece.find('.', piece.find_first_not_of('.')) != std::string_view::npos) {
            const std::string_view last = piece.substr(piece.rfind('.') + 1);
            options.warnings.push_back("file type '" + std::string(piece) +
                                       "' holds a dot, but a type is the text " +
                                       "after the last dot of a name: it is kept as '" +
                                       fileList.back() + "'; for names ending in ." +
                                       std::string(last) + " give '" + std::string(last) + "'");
        }
    }
    if (!added)
        return usageError("no file type in '" + std::string(list) +
                          "' (to list all files, give --all-types)");
    return {};
}

} // namespace

void applyPageOptions(const PageOptions& options, PageSettings& page) {
    if (options.showSize) page.cFileSize = *options.showSize;
    if (options.showDate) page.cDateFileCreated = *options.showDate;
    if (options.fileList) page.FileList = *options.fileList;
    if (options.showReadme) page.showReadme = *options.showReadme;
}

std::string cliUsage() {
    return R"(Usage: brevlane-cli [options] FOLDER
       brevlane-cli [options] s3://BUCKET[/PREFIX]
Writes a directory-listing page into FOLDER and into every folder below it; or into the
prefix of an S3 bucket and every "folder" (key prefix up to a "/") below it.

  -k, --kind html|asp   page kind (default html)
  -n, --name BASE       page base name (default index)
      --no-size         leave the size column out
      --no-date         leave the date column out
  -t, --types LIST      comma-separated file types to list (the text after a name's last
                        dot, any case); default: all files, or the project set's types
      --all-types       list all files, whatever types a project set names
      --hidden          list and walk names that start with "." too (hidden by default)
      --exclude PATTERN leave out what PATTERN matches (gitignore syntax, from FOLDER;
                        repeatable; applies over the .brevlaneignore files of the tree)
  -l, --log FILE        also save the run report to FILE, byte for byte as the log file
                        holds it (CR LF, no final line end)
  -p, --project FILE    take the page settings from the project set FILE (FILE.blp with
                        FILE_START and FILE_END beside it); the options above apply over it
                        (a modern set ships as share/brevlane/templates/modern.blp)
      --save-project FILE
                        write the page settings as the project set FILE and exit; no FOLDER
      --date created|modified
                        the time shown and sorted on: the birth time (the modification
                        time where none is recorded; the default) or the modification time
      --parent-link     start each page below the top with a row leading to the folder
                        above (pages of the modern set always lead up)
      --json            also write NAME.json beside each page: the folder's entries as
                        JSON, for scripts
      --readme          show each folder's README (README.md, README.markdown, README.txt
                        or README, any case) between the heading and the table: Markdown
                        rendered without raw HTML, text as it is; one over 1 MiB is a link
                        (a project set can turn it on; the modern set does)
      --checksums sha256
                        also write SHA256SUMS into each folder that lists a regular file,
                        in the format 'sha256sum -c' reads, and put each file's digest in
                        the page (a tooltip) and the JSON listing; digests are kept in
                        $XDG_CACHE_HOME/brevlane (~/.cache/brevlane) and reused while a
                        file's inode, size and times are unchanged
      --remove-stale    remove the pages and listings this program wrote into folders
                        that are hidden or excluded now (each is named either way)
      --fail-fast       stop at the first folder or entry that cannot be read (by default
                        it is listed without a size, gets no page, is named on stderr, and
                        the run goes on to exit with status 3)
  -j, --jobs N          read folders and build pages on N threads (default: one per CPU
                        allowed, as the affinity mask and a cgroup CPU quota allow); the
                        report and the pages are the same for any N
  -w, --watch           after the run, stay and keep every page current as the tree
                        changes, until SIGINT or SIGTERM; each rewritten page is
                        printed with the time (Linux inotify, one watch per folder)
      --settle MS       with --watch: write a burst of changes once the tree has been
                        quiet for MS milliseconds (default 200)
      --endpoint-url URL
                        with s3://: the S3 endpoint (default: AWS_ENDPOINT_URL_S3,
                        AWS_ENDPOINT_URL, the profile's endpoint_url, else AWS)
      --profile NAME    with s3://: the profile of ~/.aws/credentials and ~/.aws/config
                        (default: AWS_PROFILE, else "default")
      --addressing path|virtual
                        with s3://: bucket in the path or in the host name (default: path
                        for a custom endpoint, virtual-hosted for AWS)
      --cache-control VALUE
                        with s3://: the Cache-Control header of the pages written
      --keys-held N     with s3://: hold at most N keys of the listing in memory (default
                        250000); a folder whose keys did not fit is listed again when its
                        page is built, one request per folder
  -q, --quiet           print nothing on success
  -h, --help            show this help
      --version         show the program's version

Exit status: 0 when every folder got its page and the report, the log or the project set
were written whole; 1 when a page failed and the run stopped (the path and the reason go to
stderr, and no log is saved), or the project set could not be saved; 2 for bad usage, a
missing FOLDER or a project set that cannot be read; 3 when the run went through but some
pages, the report or the log could not be written, or a folder or entry could not be read
(each page is named on stderr and after the report, under "Pages not written:"). A
.brevlaneignore file that cannot be read stops the run before any page is written, with
status 2.
With --watch: 0 when stopped by SIGINT or SIGTERM; 1 when the first run failed, the
folder was removed or renamed, or the system's limit of inotify watches was reached.
With s3://: credentials and region as aws-cli reads them (AWS_ACCESS_KEY_ID,
AWS_SECRET_ACCESS_KEY, AWS_SESSION_TOKEN, AWS_REGION, AWS_PROFILE, AWS_CA_BUNDLE, the AWS
files); --jobs is the number of connections (default 16); a page whose MD5 is its key's
ETag is not written again, and nothing is deleted. Credentials refused, a missing bucket
or an endpoint that does not answer: status 2 before anything is written. -k asp and
--watch cannot go with a bucket.
)";
}

namespace {

// One option as given: the name it goes by, and the value written into the same argument
// ("--name=x", "-nx") when there is one.
struct GivenOption {
    std::string_view arg; // the whole argument, as an unknown option is named
    std::string_view name;
    std::optional<std::string_view> inlineValue;
};

GivenOption splitOption(std::string_view arg) {
    GivenOption option{arg, arg, std::nullopt};
    if (arg.starts_with("--")) {
        if (const auto equals = arg.find('='); equals != std::string_view::npos) {
            option.name = arg.substr(0, equals);
            option.inlineValue = arg.substr(equals + 1);
        }
    } else if (arg.size() > 2) {
        option.name = arg.substr(0, 2);
        option.inlineValue = arg.substr(2);
    }
    return option;
}

// The number `text` spells in full, if it spells one of type N.
template <typename N> std::optional<N> wholeNumber(std::string_view text) {
    N number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

using Taken = std::expected<void, UsageError>;

// Reads the arguments in order into a `CliOptions`; the checks that need all of them come at
// the end. The first usage error stops the reading.
class OptionParser {
public:
    explicit OptionParser(std::span<const std::string_view> args) : args_(args) {}

    std::expected<CliOptions, UsageError> parse();

private:
    Taken take(const GivenOption& option);
    // The option's value: inline, or else the next argument, which it then uses up.
    std::expected<std::string_view, UsageError> value(const GivenOption& option);
    Taken flag(const GivenOption& option, bool& target);
    Taken takeKind(const GivenOption& option);
    Taken takeName(const GivenOption& option);
    Taken takeColumnOff(const GivenOption& option, std::optional<bool>& shown);
    Taken takeTypes(const GivenOption& option);
    Taken takeAllTypes(const GivenOption& option);
    Taken takeExclude(const GivenOption& option);
    Taken takeFile(const GivenOption& option, std::optional<std::string>& file,
                   const char* emptyMessage);
    Taken takeSettle(const GivenOption& option);
    Taken takeJobs(const GivenOption& option);
    Taken takeKeysHeld(const GivenOption& option);
    Taken takeFailFast(const GivenOption& option);
    Taken takeDate(const GivenOption& option);
    Taken takeChecksums(const GivenOption& option);
    Taken takeAddressing(const GivenOption& option);
    Taken takeText(const GivenOption& option, std::string& target);
    std::expected<void, UsageError> checkBucket() const;
    std::expected<CliOptions, UsageError> finish();

    std::span<const std::string_view> args_;
    std::size_t next_ = 0; // the first argument not read yet
    CliOptions options_;
    std::optional<std::string> folder_;
    bool settleGiven_ = false;
    bool optionsEnded_ = false; // after "--", every argument is a FOLDER
    bool allTypes_ = false;
    bool bucketOptionGiven_ = false; // one that only an s3:// target takes
};

std::expected<CliOptions, UsageError> OptionParser::parse() {
    while (next_ < args_.size()) {
        const std::string_view arg = args_[next_++];
        if (optionsEnded_ || arg == "-" || !arg.starts_with('-')) {
            if (folder_) return usageError("more than one FOLDER given");
            folder_ = std::string(arg);
        } else if (arg == "--") {
            optionsEnded_ = true;
        } else if (auto taken = take(splitOption(arg)); !taken) {
            return std::unexpected(std::move(taken.error()));
        }
    }
    return finish();
}

Taken OptionParser::take(const GivenOption& option) {
    const auto is = [&](std::string_view shortName, std::string_view longName) {
        return (!shortName.empty() && option.name == shortName) || option.name == longName;
    };
    if (is("-k", "--kind")) return takeKind(option);
    if (is("-n", "--name")) return takeName(option);
    if (is("", "--no-size")) return takeColumnOff(option, options_.pageOptions.showSize);
    if (is("", "--no-date")) return takeColumnOff(option, options_.pageOptions.showDate);
    if (is("-t", "--types")) return takeTypes(option);
    if (is("", "--all-types")) return takeAllTypes(option);
    if (is("", "--hidden")) return flag(option, options_.run.rules.showHidden);
    if (is("", "--exclude")) return takeExclude(option);
    if (is("-p", "--project"))
        return takeFile(option, options_.projectFile, "the project file name is empty");
    if (is("", "--save-project"))
        return takeFile(option, options_.saveProjectFile, "the project file name is empty");
    if (is("-l", "--log")) return takeFile(option, options_.logFile, "the log file name is empty");
    if (is("-w", "--watch")) return flag(option, options_.watch);
    if (is("", "--settle")) return takeSettle(option);
    if (is("-j", "--jobs")) return takeJobs(option);
    if (is("", "--date")) return takeDate(option);
    if (is("", "--parent-link")) return flag(option, options_.publish.parentLink);
    if (is("", "--json")) return flag(option, options_.publish.json);
    if (is("", "--fail-fast")) return takeFailFast(option);
    if (is("", "--remove-stale")) return flag(option, options_.publish.removeStale);
    if (is("", "--checksums")) return takeChecksums(option);
    if (is("", "--readme")) {
        bool shown = false;
        auto taken = flag(option, shown);
        if (taken) options_.pageOptions.showReadme = true;
        return taken;
    }
    if (is("", "--endpoint-url")) return takeText(option, options_.bucketAccess.endpointUrl);
    if (is("", "--profile")) return takeText(option, options_.bucketAccess.profile);
    if (is("", "--addressing")) return takeAddressing(option);
    if (is("", "--cache-control")) return takeText(option, options_.cacheControl);
    if (is("", "--keys-held")) return takeKeysHeld(option);
    if (is("-q", "--quiet")) return flag(option, options_.quiet);
    if (is("-h", "--help")) return flag(option, options_.help);
    if (is("", "--version")) return flag(option, options_.version);
    return usageError("unknown option " + std::string(option.arg));
}

std::expected<std::string_view, UsageError> OptionParser::value(const GivenOption& option) {
    if (option.inlineValue) return *option.inlineValue;
    if (next_ >= args_.size())
        return usageError("option " + std::string(option.name) + " needs a value");
    return args_[next_++];
}

Taken OptionParser::flag(const GivenOption& option, bool& target) {
    if (option.inlineValue)
        return usageError("option " + std::string(option.name) + " takes no value");
    target = true;
    return {};
}

Taken OptionParser::takeKind(const GivenOption& option) {
    auto kind = value(option);
    if (!kind) return std::unexpected(kind.error());
    if (*kind == "html")
        options_.run.CodeSelect = ListingKind::html();
    else if (*kind == "asp")
        options_.run.CodeSelect = ListingKind::asp();
    else
        return usageError("unknown kind '" + std::string(*kind) + "' (use html or asp)");
    return {};
}

Taken OptionParser::takeName(const GivenOption& option) {
    auto base = value(option);
    if (!base) return std::unexpected(base.error());
    options_.run.FileName = std::string(*base);
    return {};
}

Taken OptionParser::takeColumnOff(const GivenOption& option, std::optional<bool>& shown) {
    bool off = false;
    if (auto taken = flag(option, off); !taken) return taken;
    shown = false;
    return {};
}

Taken OptionParser::takeTypes(const GivenOption& option) {
    auto list = value(option);
    if (!list) return std::unexpected(list.error());
    if (allTypes_) return usageError("--all-types and --types exclude each other");
    return addTypes(options_, *list);
}

Taken OptionParser::takeAllTypes(const GivenOption& option) {
    if (options_.pageOptions.fileList && !options_.pageOptions.fileList->empty())
        return usageError("--all-types and --types exclude each other");
    if (auto taken = flag(option, allTypes_); !taken) return taken;
    options_.pageOptions.fileList.emplace();
    return {};
}

Taken OptionParser::takeExclude(const GivenOption& option) {
    auto pattern = value(option);
    if (!pattern) return std::unexpected(pattern.error());
    if (!IgnorePattern::parse(*pattern))
        return usageError("--exclude '" + std::string(*pattern) + "' holds no pattern");
    options_.run.rules.excludes.emplace_back(*pattern);
    return {};
}

Taken OptionParser::takeFile(const GivenOption& option, std::optional<std::string>& file,
                             const char* emptyMessage) {
    auto name = value(option);
    if (!name) return std::unexpected(name.error());
    if (name->empty()) return usageError(emptyMessage);
    file = std::string(*name);
    return {};
}

Taken OptionParser::takeSettle(const GivenOption& option) {
    auto text = value(option);
    if (!text) return std::unexpected(text.error());
    const auto milliseconds = wholeNumber<long>(*text);
    if (!milliseconds || *milliseconds < 0 || *milliseconds > maxSettleMilliseconds)
        return usageError("--settle takes a number of milliseconds from 0 to " +
                          std::to_string(maxSettleMilliseconds) + ", not '" + std::string(*text) +
                          "'");
    options_.settle = std::chrono::milliseconds(*milliseconds);
    settleGiven_ = true;
    return {};
}

Taken OptionParser::takeJobs(const GivenOption& option) {
    auto text = value(option);
    if (!text) return std::unexpected(text.error());
    const auto jobs = wholeNumber<unsigned>(*text);
    if (!jobs || *jobs < 1 || *jobs > maxJobs)
        return usageError("--jobs takes a whole number from 1 to " + std::to_string(maxJobs) +
                          ", not '" + std::string(*text) + "'");
    options_.jobs = *jobs;
    return {};
}

Taken OptionParser::takeKeysHeld(const GivenOption& option) {
    auto text = value(option);
    if (!text) return std::unexpected(text.error());
    const auto keys = wholeNumber<std::size_t>(*text);
    if (!keys || *keys < 1)
        return usageError("--keys-held takes a whole number from 1 on, not '" + std::string(*text) +
                          "'");
    options_.keysHeld = *keys;
    bucketOptionGiven_ = true;
    return {};
}

Taken OptionParser::takeFailFast(const GivenOption& option) {
    bool failFast = false;
    if (auto taken = flag(option, failFast); !taken) return taken;
    options_.publish.pastUnreadable = false;
    return {};
}

Taken OptionParser::takeDate(const GivenOption& option) {
    auto choice = value(option);
    if (!choice) return std::unexpected(choice.error());
    if (*choice == "created")
        options_.publish.date = DateShown::Created;
    else if (*choice == "modified")
        options_.publish.date = DateShown::Modified;
    else
        return usageError("unknown date '" + std::string(*choice) + "' (use created or modified)");
    return {};
}

Taken OptionParser::takeChecksums(const GivenOption& option) {
    auto kind = value(option);
    if (!kind) return std::unexpected(kind.error());
    if (*kind != "sha256")
        return usageError("unknown checksum '" + std::string(*kind) + "' (use sha256)");
    options_.publish.checksums = true;
    return {};
}

Taken OptionParser::takeAddressing(const GivenOption& option) {
    auto choice = value(option);
    if (!choice) return std::unexpected(choice.error());
    if (*choice == "path")
        options_.bucketAccess.addressing = Addressing::Path;
    else if (*choice == "virtual")
        options_.bucketAccess.addressing = Addressing::Virtual;
    else
        return usageError("unknown addressing '" + std::string(*choice) +
                          "' (use path or virtual)");
    bucketOptionGiven_ = true;
    return {};
}

Taken OptionParser::takeText(const GivenOption& option, std::string& target) {
    auto text = value(option);
    if (!text) return std::unexpected(text.error());
    if (text->empty()) return usageError("option " + std::string(option.name) + " needs a value");
    target = std::string(*text);
    bucketOptionGiven_ = true;
    return {};
}

// What a bucket cannot take, and what only a bucket takes.
std::expected<void, UsageError> OptionParser::checkBucket() const {
    if (!isBucketTarget(*folder_)) {
        if (bucketOptionGiven_)
            return usageError("--endpoint-url, --profile, --addressing, --cache-control and "
                              "--keys-held go with an s3:// target");
        return {};
    }
    if (!options_.run.CodeSelect.isStatic())
        return usageError("a bucket cannot take server-script pages (-k asp): it serves files "
                          "as they are and runs no script");
    if (options_.watch)
        return usageError("a bucket cannot be watched (--watch): it sends no change events; "
                          "run brevlane-cli again after each upload instead");
    if (options_.publish.checksums || options_.pageOptions.showReadme)
        return usageError("--checksums and --readme work on a folder of this machine only, "
                          "not on a bucket yet");
    return {};
}

// What only all the arguments together can tell: which of them go together, and the FOLDER.
std::expected<CliOptions, UsageError> OptionParser::finish() {
    applyPageOptions(options_.pageOptions, options_.page);
    if (options_.help || options_.version) return options_;
    if (options_.saveProjectFile) {
        if (folder_) return usageError("--save-project writes the project set only; no FOLDER");
        if (options_.logFile) return usageError("--save-project writes no log");
        if (options_.watch) return usageError("--save-project cannot be used with --watch");
        return options_;
    }
    if (settleGiven_ && !options_.watch) return usageError("--settle goes with --watch");
    if (!folder_) return usageError("no FOLDER given");
    if (folder_->empty()) return usageError("the FOLDER name is empty");
    if (auto bucket = checkBucket(); !bucket) return std::unexpected(bucket.error());
    options_.folder = *folder_;
    return options_;
}

} // namespace

bool isBucketTarget(std::string_view target) {
    return target.starts_with("s3://");
}

std::expected<CliOptions, UsageError> parseCliOptions(std::span<const std::string_view> args) {
    return OptionParser(args).parse();
}

} // namespace brevlane
