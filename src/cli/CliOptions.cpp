#include "cli/CliOptions.h"

#include "core/tree/IgnorePattern.h"
#include "core/settings/FileTypeList.h"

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
std::expected<void, std::string> addTypes(CliOptions& options, std::string_view list) {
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
        return std::unexpected("no file type in '" + std::string(list) +
                               "' (to list all files, give --all-types)");
    return {};
}

} // namespace

void applyPageOptions(const PageOptions& options, PageSettings& page) {
    if (options.showSize) page.cFileSize = *options.showSize;
    if (options.showDate) page.cDateFileCreated = *options.showDate;
    if (options.fileList) page.FileList = *options.fileList;
}

std::string cliUsage() {
    return R"(Usage: brevlane-cli [options] FOLDER
Writes a directory-listing page into FOLDER and into every folder below it.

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
  -j, --jobs N          read folders and build pages on N threads (default: one per CPU
                        allowed, as the affinity mask and a cgroup CPU quota allow); the
                        report and the pages are the same for any N
  -w, --watch           after the run, stay and keep every page current as the tree
                        changes, until SIGINT or SIGTERM; each rewritten page is
                        printed with the time (Linux inotify, one watch per folder)
      --settle MS       with --watch: write a burst of changes once the tree has been
                        quiet for MS milliseconds (default 200)
  -q, --quiet           print nothing on success
  -h, --help            show this help
      --version         show the program's version

Exit status: 0 when every folder got its page and the report, the log or the project set
were written whole; 1 when a page failed and the run stopped (the path and the reason go to
stderr, and no log is saved), or the project set could not be saved; 2 for bad usage, a
missing FOLDER or a project set that cannot be read; 3 when the run went through but some
pages, the report or the log could not be written (each page is named on stderr and after
the report, under "Pages not written:"). A .brevlaneignore file that cannot be read
stops the run before any page is written, with status 2.
With --watch: 0 when stopped by SIGINT or SIGTERM; 1 when the first run failed, the
folder was removed or renamed, or the system's limit of inotify watches was reached.
)";
}

std::expected<CliOptions, std::string> parseCliOptions(std::span<const std::string_view> args) {
    CliOptions options;
    std::optional<std::string> folder;
    bool settleGiven = false;
    bool optionsEnded = false;
    bool allTypes = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
            if (folder) return std::unexpected("more than one FOLDER given");
            folder = std::string(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=x" and "-nx" carry their value inline.
        std::optional<std::string_view> inlineValue;
        std::string_view name = arg;
        if (arg.starts_with("--")) {
            if (const auto equals = arg.find('='); equals != std::string_view::npos) {
                name = arg.substr(0, equals);
                inlineValue = arg.substr(equals + 1);
            }
        } else if (arg.size() > 2) {
            name = arg.substr(0, 2);
            inlineValue = arg.substr(2);
        }
        const auto value = [&]() -> std::expected<std::string_view, std::string> {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size())
                return std::unexpected("option " + std::string(name) + " needs a value");
            return args[++i];
        };
        const auto flag = [&](bool& target) -> std::expected<void, std::string> {
            if (inlineValue)
                return std::unexpected("option " + std::string(name) + " takes no value");
            target = true;
            return {};
        };

        std::expected<void, std::string> handled;
        if (name == "-k" || name == "--kind") {
            auto kind = value();
            if (!kind) return std::unexpected(kind.error());
            if (*kind == "html")
                options.run.CodeSelect = ListingKind::html();
            else if (*kind == "asp")
                options.run.CodeSelect = ListingKind::asp();
            else
                return std::unexpected("unknown kind '" + std::string(*kind) +
                                       "' (use html or asp)");
        } else if (name == "-n" || name == "--name") {
            auto base = value();
            if (!base) return std::unexpected(base.error());
            options.run.FileName = std::string(*base);
        } else if (name == "--no-size") {
            bool off = false;
            handled = flag(off);
            options.pageOptions.showSize = !off;
        } else if (name == "--no-date") {
            bool off = false;
            handled = flag(off);
            options.pageOptions.showDate = !off;
        } else if (name == "-t" || name == "--types") {
            auto list = value();
            if (!list) return std::unexpected(list.error());
            if (allTypes) return std::unexpected("--all-types and --types exclude each other");
            handled = addTypes(options, *list);
        } else if (name == "--all-types") {
            if (options.pageOptions.fileList && !options.pageOptions.fileList->empty())
                return std::unexpected("--all-types and --types exclude each other");
            handled = flag(allTypes);
            options.pageOptions.fileList.emplace();
        } else if (name == "--hidden") {
            handled = flag(options.run.rules.showHidden);
        } else if (name == "--exclude") {
            auto pattern = value();
            if (!pattern) return std::unexpected(pattern.error());
            if (!IgnorePattern::parse(*pattern))
                return std::unexpected("--exclude '" + std::string(*pattern) +
                                       "' holds no pattern");
            options.run.rules.excludes.emplace_back(*pattern);
        } else if (name == "-p" || name == "--project" || name == "--save-project") {
            auto file = value();
            if (!file) return std::unexpected(file.error());
            if (file->empty()) return std::unexpected("the project file name is empty");
            (name == "--save-project" ? options.saveProjectFile : options.projectFile) =
                std::string(*file);
        } else if (name == "-l" || name == "--log") {
            auto file = value();
            if (!file) return std::unexpected(file.error());
            if (file->empty()) return std::unexpected("the log file name is empty");
            options.logFile = std::string(*file);
        } else if (name == "-w" || name == "--watch") {
            handled = flag(options.watch);
        } else if (name == "--settle") {
            auto text = value();
            if (!text) return std::unexpected(text.error());
            long milliseconds = -1;
            const auto [end, error] =
                std::from_chars(text->data(), text->data() + text->size(), milliseconds);
            if (error != std::errc() || end != text->data() + text->size() || milliseconds < 0 ||
                milliseconds > maxSettleMilliseconds)
                return std::unexpected("--settle takes a number of milliseconds from 0 to " +
                                       std::to_string(maxSettleMilliseconds) + ", not '" +
                                       std::string(*text) + "'");
            options.settle = std::chrono::milliseconds(milliseconds);
            settleGiven = true;
        } else if (name == "-j" || name == "--jobs") {
            auto text = value();
            if (!text) return std::unexpected(text.error());
            unsigned jobs = 0;
            const auto [end, error] =
                std::from_chars(text->data(), text->data() + text->size(), jobs);
            if (error != std::errc() || end != text->data() + text->size() || jobs < 1 ||
                jobs > maxJobs)
                return std::unexpected("--jobs takes a whole number from 1 to " +
                                       std::to_string(maxJobs) + ", not '" + std::string(*text) +
                                       "'");
            options.jobs = jobs;
        } else if (name == "--date") {
            auto choice = value();
            if (!choice) return std::unexpected(choice.error());
            if (*choice == "created")
                options.publish.date = DateShown::Created;
            else if (*choice == "modified")
                options.publish.date = DateShown::Modified;
            else
                return std::unexpected("unknown date '" + std::string(*choice) +
                                       "' (use created or modified)");
        } else if (name == "--parent-link") {
            handled = flag(options.publish.parentLink);
        } else if (name == "--json") {
            handled = flag(options.publish.json);
        } else if (name == "-q" || name == "--quiet") {
            handled = flag(options.quiet);
        } else if (name == "-h" || name == "--help") {
            handled = flag(options.help);
        } else if (name == "--version") {
            handled = flag(options.version);
        } else {
            return std::unexpected("unknown option " + std::string(arg));
        }
        if (!handled) return std::unexpected(handled.error());
    }
    applyPageOptions(options.pageOptions, options.page);
    if (options.help || options.version) return options;
    if (options.saveProjectFile) {
        if (folder) return std::unexpected("--save-project writes the project set only; no FOLDER");
        if (options.logFile) return std::unexpected("--save-project writes no log");
        if (options.watch) return std::unexpected("--save-project cannot be used with --watch");
        return options;
    }
    if (settleGiven && !options.watch) return std::unexpected("--settle goes with --watch");
    if (!folder) return std::unexpected("no FOLDER given");
    if (folder->empty()) return std::unexpected("the FOLDER name is empty");
    options.folder = *folder;
    return options;
}

} // namespace brevlane
