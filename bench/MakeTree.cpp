// Makes a synthetic folder tree for the benchmark, the same every time for the same parameters.
//   make-tree PRESET DIR           presets: small, large, double, wide, deep, 1m, 5m, real
//   make-tree [--folders N] [--fanout N] [--files N] [--max-size BYTES] [--odd-share PERCENT] DIR
// Folders are made breadth first, each with up to `fanout` subfolders, until there are
// `folders` in all; the files are spread evenly over them. Files are sparse: they have their
// size but take no room on disk. A share of the names holds blanks and non-ASCII letters.
// Folders are named after their place among their siblings ("d0", "d1", ...).
// The `real` preset follows the shape real trees have instead: each new folder goes under a
// folder picked with odds growing with the subfolders it has (preferential attachment), no
// deeper than 8 levels; the files of a folder are log-normal in number (median 7) and in size
// (median 16 KiB).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Shape {
    long folders = 100;
    long fanout = 10;
    long files = 1000;
    long maxSize = 1 << 20;
    long oddShare = 10; // percent of names with blanks and non-ASCII letters
    bool realShaped = false;
};

bool preset(std::string_view name, Shape& shape) {
    if (name == "small")
        shape = {100, 10, 1000, 1 << 20, 10};
    else if (name == "large")
        shape = {1000, 10, 100000, 1 << 20, 10};
    else if (name == "double") // large, twice over
        shape = {2000, 10, 200000, 1 << 20, 10};
    else if (name == "wide")
        shape = {1, 1, 100000, 1 << 20, 10};
    // Plain short names keep a chain of 1,000 folders within the system's path length.
    else if (name == "deep")
        shape = {1000, 1, 1000, 1 << 20, 0};
    // Archive scale: a thousand entries a folder, so 5m is 1m five times over at the same shape.
    else if (name == "1m")
        shape = {1000, 10, 1000000, 1 << 20, 10};
    else if (name == "5m")
        shape = {5000, 10, 5000000, 1 << 20, 10};
    else if (name == "real") // about 250,000 entries in 18,000 folders
        shape = {18000, 0, 0, 1L << 30, 10, true};
    else
        return false;
    return true;
}

// A small deterministic generator (xorshift), so the tree does not depend on the library.
struct Random {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

const char* const extensions[] = {"txt", "jpg", "pdf", "html", "tar.gz", "png", "zip", ""};

std::string fileName(long index, Random& random, long oddShare) {
    const char* extension = extensions[random.next() % std::size(extensions)];
    std::string name = static_cast<long>(random.next() % 100) < oddShare
                           ? "photo " + std::to_string(index) + " caf\xc3\xa9 \xc3\xbc"
                           : "file" + std::to_string(index);
    if (*extension != '\0') name += std::string(".") + extension;
    return name;
}

// A normally distributed number (Box-Muller), from the same generator.
double normal(Random& random) {
    const auto uniform = [&] { return (static_cast<double>(random.next() >> 11) + 0.5) / 9007199254740992.0; };
    return std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
}

long logNormal(Random& random, double median, double sigma, long cap) {
    const double value = median * std::exp(sigma * normal(random));
    return value >= static_cast<double>(cap) ? cap : static_cast<long>(value);
}

int fail(const std::string& what) {
    std::perror(what.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    Shape shape;
    std::string root;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto number = [&](long& target) {
            if (i + 1 >= argc) std::exit(2);
            target = std::strtol(argv[++i], nullptr, 10);
        };
        if (arg == "--folders")
            number(shape.folders);
        else if (arg == "--fanout")
            number(shape.fanout);
        else if (arg == "--files")
            number(shape.files);
        else if (arg == "--max-size")
            number(shape.maxSize);
        else if (arg == "--odd-share")
            number(shape.oddShare);
        else if (root.empty() && i + 1 < argc && preset(arg, shape))
            continue;
        else if (root.empty())
            root = std::string(arg);
        else {
            std::fprintf(stderr, "usage: make-tree [PRESET] [--folders N] [--fanout N] [--files N] "
                                 "[--max-size B] [--odd-share P] DIR\n");
            return 2;
        }
    }
    if (root.empty() || shape.folders < 1 || (shape.fanout < 1 && !shape.realShaped)) {
        std::fprintf(stderr, "usage: make-tree [PRESET] [options] DIR\n");
        return 2;
    }
    if (::mkdir(root.c_str(), 0755) != 0) return fail(root);

    Random random;
    std::vector<std::string> folders{root};
    if (shape.realShaped) {
        std::vector<int> depth{0};
        std::vector<long> children{0};
        std::vector<std::size_t> tickets{0}; // a folder once, and once more per subfolder
        while (static_cast<long>(folders.size()) < shape.folders) {
            const std::size_t parent = tickets[random.next() % tickets.size()];
            if (depth[parent] >= 8) continue;
            const bool odd = static_cast<long>(random.next() % 100) < shape.oddShare;
            std::string path = folders[parent] + "/" + (odd ? "dir \xc3\xa9 " : "d") +
                               std::to_string(children[parent]++);
            if (::mkdir(path.c_str(), 0755) != 0) return fail(path);
            tickets.push_back(parent);
            tickets.push_back(folders.size());
            folders.push_back(std::move(path));
            depth.push_back(depth[parent] + 1);
            children.push_back(0);
        }
        long made = 0;
        for (const std::string& folder : folders) {
            const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folderFd < 0) return fail(folder);
            const long count = logNormal(random, 7.0, 1.1, 5000);
            for (long i = 0; i < count; ++i, ++made) {
                const std::string name = fileName(made, random, shape.oddShare);
                const int fd = ::openat(folderFd, name.c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd < 0) return fail(folder + "/" + name);
                if (::ftruncate(fd, logNormal(random, 16384.0, 2.0, shape.maxSize)) != 0)
                    return fail(folder + "/" + name);
                ::close(fd);
            }
            ::close(folderFd);
        }
        std::printf("%zu folders, %ld files in %s\n", folders.size(), made, root.c_str());
        return 0;
    }
    // Breadth first: folder i's children are made after every folder before it.
    for (std::size_t parent = 0; static_cast<long>(folders.size()) < shape.folders; ++parent) {
        for (long child = 0;
             child < shape.fanout && static_cast<long>(folders.size()) < shape.folders; ++child) {
            const bool odd = static_cast<long>(random.next() % 100) < shape.oddShare;
            std::string path =
                folders[parent] + "/" + (odd ? "dir \xc3\xa9 " : "d") + std::to_string(child);
            if (::mkdir(path.c_str(), 0755) != 0) return fail(path);
            folders.push_back(std::move(path));
        }
    }
    long made = 0;
    for (std::size_t f = 0; f < folders.size(); ++f) {
        const long share = shape.files / shape.folders +
                           (static_cast<long>(f) < shape.files % shape.folders ? 1 : 0);
        // Files are made relative to their folder, so a big tree is not slowed by path lookups.
        const int folderFd = ::open(folders[f].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0) return fail(folders[f]);
        for (long i = 0; i < share; ++i, ++made) {
            const std::string name = fileName(made, random, shape.oddShare);
            const int fd =
                ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) return fail(folders[f] + "/" + name);
            const auto size =
                static_cast<off_t>(random.next() % static_cast<std::uint64_t>(shape.maxSize + 1));
            if (::ftruncate(fd, size) != 0) return fail(folders[f] + "/" + name);
            ::close(fd);
        }
        ::close(folderFd);
    }
    std::printf("%zu folders, %ld files in %s\n", folders.size(), made, root.c_str());
    return 0;
}
