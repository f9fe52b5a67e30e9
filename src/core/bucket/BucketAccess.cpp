/*
 * Turns the overrides, the environment and the two file texts into one BucketAccess. The profile
 * is chosen first, because every later lookup may fall back on its settings. The region must be
 * known before the endpoint, whose default contains it, and the endpoint before the addressing,
 * whose default depends on whether one was configured. An absent setting passes to the next
 * source, while half a key pair, a chosen profile that is in neither file or an endpoint that does
 * not parse ends the work with a failure.
 */
#include "core/bucket/BucketAccess.h"

#include "core/bucket/AwsConfigFile.h"
#include "core/bucket/EndpointUrl.h"

#include <ostream>

namespace brevlane {

namespace {

// The profile's settings in both files, and where they came from.
struct Profile {
    std::string name;
    bool explicitlyChosen = false; // by the overrides or AWS_PROFILE: it must exist
    bool fromOverride = false;     // --profile: the AWS_* keys are set aside
    AwsConfigFile credentials;
    AwsConfigFile config;
    std::string configSection; // "profile NAME" or "default"

    // Looks in the config file alone. An empty value counts as missing, so callers go on to their
    // next source.
    std::optional<std::string> setting(const std::string& key) const {
        auto found = config.value(configSection, key);
        if (found && !found->empty()) return found;
        return std::nullopt;
    }
};

// As with Profile::setting, set but empty is the same as unset.
std::optional<std::string> variable(const Environment& environment, const std::string& name) {
    auto found = environment.find(name);
    if (found == environment.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

Failure accessFailure(const std::string& bucket, std::string detail) {
    Failure failure{FailureKind::Other, "s3://" + bucket};
    failure.detail = std::move(detail);
    return failure;
}

Profile chooseProfile(const Environment& environment, const AccessOverrides& overrides,
                      const AwsFileTexts& files) {
    Profile profile;
    profile.credentials = AwsConfigFile::parse(files.credentials);
    profile.config = AwsConfigFile::parse(files.config);
    profile.fromOverride = !overrides.profile.empty();
    if (profile.fromOverride)
        profile.name = overrides.profile;
    else if (auto named = variable(environment, "AWS_PROFILE"))
        profile.name = *named;
    else if (auto older = variable(environment, "AWS_DEFAULT_PROFILE"))
        profile.name = *older;
    // Must come before "default" is filled in below: after that the name is never empty, and a
    // user with no AWS files would be refused for lacking a default profile. AWS_PROFILE=default
    // does count as a choice.
    profile.explicitlyChosen = !profile.name.empty();
    if (profile.name.empty()) profile.name = "default";
    profile.configSection = "profile " + profile.name;
    // botocore takes "[default]" for the default profile, "[profile default]" over it.
    if (profile.name == "default" && !profile.config.hasSection(profile.configSection))
        profile.configSection = "default";
    return profile;
}

// A key pair from one place; none when the place holds neither part.
std::expected<std::optional<Credentials>, std::string>
keyPair(std::optional<std::string> id, std::optional<std::string> secret,
        std::optional<std::string> token, const std::string& idName, const std::string& secretName,
        const std::string& where) {
    // A token alone does not make a pair, so the search moves on to the next place.
    if (!id && !secret) return std::nullopt;
    // Half a pair is an error and not a reason to look further, so an id from one place is never
    // joined to a secret from another.
    if (!id || !secret)
        return std::unexpected(where + " sets " + (id ? idName : secretName) + " but not " +
                               (id ? secretName : idName));
    return Credentials{*id, *secret, token.value_or("")};
}

// Tries the environment, the credentials file, then the config file, and stops at the first full
// pair or the first half pair. Errors are plain sentences; resolveBucketAccess adds the bucket to
// them.
std::expected<Credentials, std::string>
findCredentials(const Environment& environment, const Profile& profile, const AwsFileTexts& files) {
    // Environment keys would win over any profile's, so a profile named by override skips them,
    // session token included.
    if (!profile.fromOverride) {
        auto token = variable(environment, "AWS_SESSION_TOKEN");
        if (!token) token = variable(environment, "AWS_SECURITY_TOKEN");
        auto found = keyPair(variable(environment, "AWS_ACCESS_KEY_ID"),
                             variable(environment, "AWS_SECRET_ACCESS_KEY"), token,
                             "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "the environment");
        if (!found) return std::unexpected(found.error());
        // Two layers: the expected fails on half a pair, the optional is empty when the place has
        // no keys. The second star takes the pair out of the optional.
        if (*found) return **found;
    }
    struct Place {
        // Refers to a file inside `profile`, which outlives the loop; the section and path are
        // copies.
        const AwsConfigFile& file;
        std::string section;
        std::string path;
    };
    // The same profile goes by two section names: "dev" in the credentials file, "profile dev" in
    // the config file.
    for (const Place& place : {Place{profile.credentials, profile.name, files.credentialsPath},
                               Place{profile.config, profile.configSection, files.configPath}}) {
        auto get = [&](const char* key) -> std::optional<std::string> {
            auto value = place.file.value(place.section, key);
            return value && !value->empty() ? value : std::nullopt;
        };
        auto token = get("aws_session_token");
        if (!token) token = get("aws_security_token");
        auto found = keyPair(get("aws_access_key_id"), get("aws_secret_access_key"), token,
                             "aws_access_key_id", "aws_secret_access_key",
                             "profile \"" + profile.name + "\" in " + place.path);
        if (!found) return std::unexpected(found.error());
        if (*found) return **found;
    }
    // Reached only when no place held a key pair, so a profile with both static keys and a
    // role_arn uses the static keys.
    for (const char* other : {"role_arn", "credential_process", "sso_session", "sso_start_url",
                              "web_identity_token_file"}) {
        if (profile.setting(other))
            return std::unexpected("profile \"" + profile.name + "\" gets its keys through " +
                                   other +
                                   ", which is not supported: give it "
                                   "aws_access_key_id and aws_secret_access_key");
    }
    return std::unexpected("no credentials: set AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY, "
                           "or give profile \"" +
                           profile.name + "\" aws_access_key_id and aws_secret_access_key in " +
                           files.credentialsPath);
}

// Only these three spellings are true; "1" and "yes" count as false.
bool isTrue(const std::optional<std::string>& text) {
    return text && (*text == "true" || *text == "True" || *text == "TRUE");
}

// The endpoint in aws-cli's order; empty for AWS's own.
std::string configuredEndpoint(const Environment& environment, const AccessOverrides& overrides,
                               const Profile& profile) {
    // Returned before the ignore setting is looked at, so that setting affects only endpoints from
    // the environment and the profile.
    if (!overrides.endpointUrl.empty()) return overrides.endpointUrl;
    auto ignore = variable(environment, "AWS_IGNORE_CONFIGURED_ENDPOINT_URLS");
    // When the variable is set it decides alone: "false" there beats "true" in the profile.
    if (ignore ? isTrue(ignore) : isTrue(profile.setting("ignore_configured_endpoint_urls")))
        return {};
    if (auto url = variable(environment, "AWS_ENDPOINT_URL_S3")) return *url;
    if (auto url = variable(environment, "AWS_ENDPOINT_URL")) return *url;
    // With "services = local" in the profile, the URL is the endpoint_url nested under s3 in the
    // section "[services local]". If that is missing or empty, the profile's own endpoint_url is
    // next.
    if (auto services = profile.setting("services")) {
        auto url = profile.config.value("services " + *services, "s3.endpoint_url");
        if (url && !url->empty()) return *url;
    }
    return profile.setting("endpoint_url").value_or("");
}

} // namespace

std::string BucketAccess::endpointText() const {
    if (addressing == Addressing::Virtual) return scheme + "://" + bucket + "." + host + basePath;
    return scheme + "://" + host + basePath;
}

std::ostream& operator<<(std::ostream& out, const BucketAccess& access) {
    return out << "s3://" << access.bucket << " at " << access.endpointText() << " ("
               << (access.addressing == Addressing::Path ? "path-style" : "virtual-hosted")
               << ", region " << access.region << ", profile " << access.profile << ", CA bundle "
               << (access.caBundle.empty() ? "the system's" : access.caBundle) << ", "
               << access.credentials << ")";
}

std::expected<BucketAccess, Failure> resolveBucketAccess(const std::string& bucket,
                                                         const Environment& environment,
                                                         const AccessOverrides& overrides,
                                                         const AwsFileTexts& files) {
    const Profile profile = chooseProfile(environment, overrides, files);
    // Being in one of the files is enough. The fallback "default" may be in neither, since keys
    // from the environment need no profile.
    if (profile.explicitlyChosen && !profile.credentials.hasSection(profile.name) &&
        !profile.config.hasSection(profile.configSection))
        return std::unexpected(
            accessFailure(bucket, "profile \"" + profile.name + "\" is in neither " +
                                      files.credentialsPath + " nor " + files.configPath));
    auto credentials = findCredentials(environment, profile, files);
    if (!credentials) return std::unexpected(accessFailure(bucket, credentials.error()));

    BucketAccess access;
    access.bucket = bucket;
    access.profile = profile.name;
    access.credentials = std::move(*credentials);
    // When none of the three sources names a region, the "us-east-1" that BucketAccess starts with
    // stays.
    if (auto region = variable(environment, "AWS_REGION"))
        access.region = *region;
    else if (auto older = variable(environment, "AWS_DEFAULT_REGION"))
        access.region = *older;
    else if (auto configured = profile.setting("region"))
        access.region = *configured;
    if (auto bundle = variable(environment, "AWS_CA_BUNDLE"))
        access.caBundle = *bundle;
    else
        access.caBundle = profile.setting("ca_bundle").value_or("");

    const std::string endpoint = configuredEndpoint(environment, overrides, profile);
    auto url = parseEndpointUrl(endpoint.empty() ? "https://s3." + access.region + ".amazonaws.com"
                                                 : endpoint);
    if (!url) return std::unexpected(accessFailure(bucket, url.error().detail));
    access.scheme = url->scheme;
    access.host = url->host;
    access.basePath = url->basePath;

    // Any value but "path" and "virtual", such as "auto", is treated like none and leaves the
    // choice to the last branch. That branch tests `endpoint`, not `url`, because `url` is filled
    // in for the default endpoint too.
    auto style = profile.setting("s3.addressing_style");
    if (overrides.addressing)
        access.addressing = *overrides.addressing;
    else if (style == "path")
        access.addressing = Addressing::Path;
    else if (style == "virtual")
        access.addressing = Addressing::Virtual;
    else
        access.addressing = !endpoint.empty() || !fitsInHostName(bucket, access.scheme)
                                ? Addressing::Path
                                : Addressing::Virtual;
    return access;
}

} // namespace brevlane
