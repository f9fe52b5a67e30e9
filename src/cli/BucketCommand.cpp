#include "cli/BucketCommand.h"

#include "cli/CliRunView.h"
#include "cli/OutputStatus.h"
#include "cli/RunCommands.h"
#include "core/bucket/BucketFileSystem.h"
#include "core/bucket/BucketListing.h"
#include "core/run/Run.h"
#include "core/tree/TreeRules.h"

#include <atomic>
#include <set>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace brevlane {

namespace {

// Far more connections than CPUs: a PUT waits on the network, not on a core.
constexpr unsigned defaultBucketJobs = 16;

// Some 20 MB of keys: a bucket of that many is held whole, and a larger one costs a request for
// each folder past them rather than memory.
constexpr std::size_t defaultKeysHeld = 250'000;

// A page lists itself with the run's time, and a listing its page's; the store dates what it
// is given itself. The walk builds a listing again once its page's PUT is answered; passes over
// the index, which holds what the store answered, settle whatever that left.
constexpr int settlingPasses = 2;

Environment processEnvironment() {
    Environment environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string_view::npos)
            environment.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return environment;
}

struct Target {
    std::string bucket;
    std::string prefix; // "" or ending with "/"
};

Target targetOf(const std::string& text) {
    const std::string rest = text.substr(5); // after "s3://"
    const auto slash = rest.find('/');
    Target target{rest.substr(0, slash), slash == std::string::npos ? "" : rest.substr(slash + 1)};
    if (!target.prefix.empty() && !target.prefix.ends_with('/')) target.prefix += '/';
    return target;
}

ExitCode refuse(CommandContext& command, const std::string& sentence) {
    command.err.writeLine("brevlane-cli: " + sentence);
    return statusAfterOutput(command.out, command.err, ExitCode::Usage, false);
}

std::string where(const BucketAccess& access, const std::string& prefix) {
    return "s3://" + access.bucket + "/" + prefix + " at " + access.endpointText();
}

// After a run that wrote every page: passes over what the store answered, until one writes
// nothing. They report to the run's view, so a page they cannot write is the run's.
RunOutcome settle(CommandContext& command, BucketFileSystem& bucket, CliRunView& view,
                  const std::atomic<bool>* stop) {
    const CliOptions& options = command.options;
    std::size_t putsBefore = 0;
    for (int pass = 0; pass < settlingPasses && bucket.puts() != putsBefore; ++pass) {
        putsBefore = bucket.puts();
        RunReport report;
        const RunOutcome outcome = createFiles(
            command, bucket, view, report,
            {.jobs = options.jobs.value_or(defaultBucketJobs), .publish = options.publish}, stop);
        // Every page is there from the run before, if not in its last state: a pass stopped
        // at a page leaves the run done with that page not written.
        if (outcome == RunOutcome::Stopped) return RunOutcome::Done;
        if (outcome != RunOutcome::Done || !view.unwrittenPages().empty()) return outcome;
    }
    return RunOutcome::Done;
}

// Why a key was left out, on stderr and under "Keys left out:".
std::string whyLeftOut(const std::string& key, const std::string& prefix) {
    return unlinkableKey(key.substr(prefix.size())) ? "a relative link cannot reach it"
                                                    : "its folder's page key would be longer "
                                                      "than the 1,024 bytes S3 allows";
}

} // namespace

ExitCode runOnBucket(CommandContext& command, StopSignals& stopSignals) {
    CliOptions& options = command.options;
    const Target target = targetOf(options.folder);
    if (target.bucket.empty()) return refuse(command, "no bucket named in " + options.folder);
    const Environment environment = processEnvironment();
    auto files = readAwsFiles(environment);
    if (!files) return refuse(command, files.error().reason());
    auto access = resolveBucketAccess(target.bucket, environment, options.bucketAccess, *files);
    if (!access)
        return refuse(command, "cannot use " + options.folder + ": " + access.error().reason());

    const unsigned jobs = options.jobs.value_or(defaultBucketJobs);
    options.jobs = jobs;
    SystemUtcClock utcClock;
    // A stop asked for ends the tries of a failing request too.
    ClientPool clients(*access, utcClock, S3ClientOptions{.stop = stopSignals.stopAsked()});
    std::set<std::string> ownLeaves{options.run.FileName + "." + options.run.CodeSelect.text()};
    if (options.publish.json) ownLeaves.insert(options.run.FileName + ".json");
    BucketIndex index(target.prefix, ownLeaves,
                      {.keysHeld = options.keysHeld.value_or(defaultKeysHeld),
                       .kept = {std::string(ignoreFileName)}});
    const auto listed =
        listBucket(clients, target.prefix, jobs, [&](std::vector<ListedObject>& objects) {
            for (const ListedObject& object : objects)
                index.add(object);
        });
    // A stop asked for while listing ends the program by its signal, as it ends a run.
    if (const std::atomic<bool>* stop = stopSignals.stopAsked(); stop != nullptr && *stop)
        stopSignals.endRun();
    if (!listed)
        return refuse(command, "cannot list " + where(*access, target.prefix) + ": " +
                                   listed.error().reason() + "; nothing was written");
    std::vector<std::string> leftOut;
    for (const std::string& key : index.leftOut()) {
        const std::string why = whyLeftOut(key, target.prefix);
        command.err.writeLine("brevlane-cli: left out (" + why + "): " + key);
        leftOut.push_back("s3://" + access->bucket + "/" + key + ": " + why);
    }

    BucketFileSystem bucket(clients, std::move(index), {options.cacheControl});
    if (auto read = bucket.readAhead(std::string(ignoreFileName)); !read)
        return refuse(command, "cannot read " + read.error().path + " (" + read.error().reason() +
                                   "): listing its folder without it could publish what it " +
                                   "hides; nothing was written");

    return runOnce(command,
                   RunHooks{.stopSignals = &stopSignals,
                            .pages = &bucket,
                            .top = bucket.root(),
                            .leftOut = std::move(leftOut),
                            .afterRun = [&](const std::atomic<bool>* stop, CliRunView& view) {
                                return settle(command, bucket, view, stop);
                            }});
}

} // namespace brevlane
