#include "core/bucket/BucketAccess.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace brevlane {
namespace {

const Environment envKeys{{"AWS_ACCESS_KEY_ID", "ENVKEY"}, {"AWS_SECRET_ACCESS_KEY", "envsecret"}};

Environment with(Environment base, const Environment& more) {
    for (const auto& [name, value] : more)
        base[name] = value;
    return base;
}

AccessOverrides overEndpoint(std::string url) {
    AccessOverrides overrides;
    overrides.endpointUrl = std::move(url);
    return overrides;
}

AccessOverrides overProfile(std::string name) {
    AccessOverrides overrides;
    overrides.profile = std::move(name);
    return overrides;
}

AccessOverrides overAddressing(Addressing addressing) {
    AccessOverrides overrides;
    overrides.addressing = addressing;
    return overrides;
}

struct AccessCase {
    std::string name;
    Environment environment;
    std::string credentials; // ~/.aws/credentials
    std::string config;      // ~/.aws/config
    AccessOverrides overrides = {};
    std::string bucket = "site";
    // "ENDPOINT STYLE REGION key=ID secret=SECRET token=TOKEN ca=BUNDLE profile=NAME", or
    // "fails: TEXT" for a failure whose detail holds TEXT.
    std::string expected;
};

std::string summary(const BucketAccess& access) {
    return access.endpointText() +
           (access.addressing == Addressing::Path ? " path " : " virtual ") + access.region +
           " key=" + access.credentials.accessKeyId +
           " secret=" + access.credentials.secretAccessKey +
           " token=" + access.credentials.sessionToken + " ca=" + access.caBundle +
           " profile=" + access.profile;
}

const std::string devCredentials =
    "[default]\naws_access_key_id = DEFKEY\naws_secret_access_key = defsecret\n"
    "\n[dev]\naws_access_key_id=DEVKEY\naws_secret_access_key=devsecret\n"
    "aws_session_token = devtoken\n";

std::vector<AccessCase> accessCases() {
    const std::string aws = "https://site.s3.us-east-1.amazonaws.com virtual ";
    return {
        {"keys from the environment, AWS's endpoint",
         envKeys,
         "",
         "",
         {},
         "site",
         aws + "us-east-1 key=ENVKEY secret=envsecret token= ca= profile=default"},
        {"AWS_REGION over AWS_DEFAULT_REGION",
         with(envKeys, {{"AWS_REGION", "eu-west-1"}, {"AWS_DEFAULT_REGION", "us-west-2"}}),
         "",
         "",
         {},
         "site",
         "https://site.s3.eu-west-1.amazonaws.com virtual eu-west-1 key=ENVKEY secret=envsecret "
         "token= ca= profile=default"},
        {"AWS_DEFAULT_REGION over the profile's",
         with(envKeys, {{"AWS_DEFAULT_REGION", "us-west-2"}}),
         "",
         "[default]\nregion = ap-south-1\n",
         {},
         "site",
         "https://site.s3.us-west-2.amazonaws.com virtual us-west-2 key=ENVKEY secret=envsecret "
         "token= ca= profile=default"},
        {"session token from the environment",
         with(envKeys, {{"AWS_SESSION_TOKEN", "envtoken"}}),
         "",
         "",
         {},
         "site",
         aws + "us-east-1 key=ENVKEY secret=envsecret token=envtoken ca= profile=default"},
        {"a custom endpoint is path-style",
         with(envKeys, {{"AWS_ENDPOINT_URL", "http://127.0.0.1:9000/"}}),
         "",
         "",
         {},
         "site",
         "http://127.0.0.1:9000 path us-east-1 key=ENVKEY secret=envsecret token= ca= "
         "profile=default"},
        {"AWS_ENDPOINT_URL_S3 over AWS_ENDPOINT_URL",
         with(envKeys, {{"AWS_ENDPOINT_URL", "http://global:1"},
                        {"AWS_ENDPOINT_URL_S3", "http://s3only:2"}}),
         "",
         "",
         {},
         "site",
         "http://s3only:2 path us-east-1 key=ENVKEY secret=envsecret token= ca= profile=default"},
        {"the override over every configured endpoint",
         with(envKeys, {{"AWS_ENDPOINT_URL_S3", "http://s3only:2"},
                        {"AWS_IGNORE_CONFIGURED_ENDPOINT_URLS", "true"}}),
         "", "", overEndpoint("https://store.example:8443/s3"), "site",
         "https://store.example:8443/s3 path us-east-1 key=ENVKEY secret=envsecret token= ca= "
         "profile=default"},
        {"configured endpoints ignored on request",
         with(envKeys, {{"AWS_ENDPOINT_URL_S3", "http://s3only:2"},
                        {"AWS_IGNORE_CONFIGURED_ENDPOINT_URLS", "true"}}),
         "",
         "[default]\nendpoint_url = http://fromconfig:3\n",
         {},
         "site",
         aws + "us-east-1 key=ENVKEY secret=envsecret token= ca= profile=default"},
        {"the default profile of both files",
         {},
         devCredentials,
         "[default]\nregion = eu-central-1\nendpoint_url = http://minio.local:9000\n",
         {},
         "site",
         "http://minio.local:9000 path eu-central-1 key=DEFKEY secret=defsecret token= ca= "
         "profile=default"},
        {"[profile default] over [default]",
         {},
         devCredentials,
         "[default]\nregion = eu-central-1\n[profile default]\nregion = eu-north-1\n",
         {},
         "site",
         "https://site.s3.eu-north-1.amazonaws.com virtual eu-north-1 key=DEFKEY secret=defsecret "
         "token= ca= profile=default"},
        {"AWS_PROFILE picks both files' sections",
         {{"AWS_PROFILE", "dev"}},
         devCredentials,
         "[default]\nregion = eu-central-1\n[profile dev]\nregion = sa-east-1\n[dev]\nregion = "
         "wrong-section\n",
         {},
         "site",
         "https://site.s3.sa-east-1.amazonaws.com virtual sa-east-1 key=DEVKEY secret=devsecret "
         "token=devtoken ca= profile=dev"},
        {"keys in the environment over AWS_PROFILE's",
         with(envKeys, {{"AWS_PROFILE", "dev"}}),
         devCredentials,
         "",
         {},
         "site",
         aws + "us-east-1 key=ENVKEY secret=envsecret token= ca= profile=dev"},
        {"a profile named by the caller over keys in the environment", envKeys, devCredentials, "",
         overProfile("dev"), "site",
         aws + "us-east-1 key=DEVKEY secret=devsecret token=devtoken ca= profile=dev"},
        {"keys in the config file",
         {{"AWS_PROFILE", "cfg"}},
         "",
         "[profile cfg]\naws_access_key_id = CFGKEY\naws_secret_access_key = cfgsecret\n",
         {},
         "site",
         aws + "us-east-1 key=CFGKEY secret=cfgsecret token= ca= profile=cfg"},
        {"the services section over the profile's endpoint, AWS_ENDPOINT_URL over both",
         {{"AWS_PROFILE", "dev"}},
         devCredentials,
         "[profile dev]\nendpoint_url = http://profile:1\nservices = local\n\n[services local]\ns3 "
         "=\n  endpoint_url = http://svc:2\n"
         "dynamodb =\n  endpoint_url = http://other:3\n",
         {},
         "site",
         "http://svc:2 path us-east-1 key=DEVKEY secret=devsecret token=devtoken ca= profile=dev"},
        {"AWS_ENDPOINT_URL over the services section",
         with({{"AWS_PROFILE", "dev"}}, {{"AWS_ENDPOINT_URL", "http://env:4"}}),
         devCredentials,
         "[profile dev]\nservices = local\n[services local]\ns3 =\n  endpoint_url = http://svc:2\n",
         {},
         "site",
         "http://env:4 path us-east-1 key=DEVKEY secret=devsecret token=devtoken ca= profile=dev"},
        {"the profile's s3 addressing_style",
         with(envKeys, {{"AWS_ENDPOINT_URL", "http://store:9000"}}),
         "",
         "[default]\ns3 =\n    addressing_style = virtual\n",
         {},
         "site",
         "http://site.store:9000 virtual us-east-1 key=ENVKEY secret=envsecret token= ca= "
         "profile=default"},
        {"path-style forced on AWS", envKeys, "", "", overAddressing(Addressing::Path), "site",
         "https://s3.us-east-1.amazonaws.com path us-east-1 key=ENVKEY secret=envsecret token= ca= "
         "profile=default"},
        {"virtual-hosted forced on a custom endpoint",
         with(envKeys, {{"AWS_ENDPOINT_URL", "http://store:9000"}}), "", "",
         overAddressing(Addressing::Virtual), "site",
         "http://site.store:9000 virtual us-east-1 key=ENVKEY secret=envsecret token= ca= "
         "profile=default"},
        {"a bucket with dots cannot be a TLS host name on AWS",
         envKeys,
         "",
         "",
         {},
         "www.example.com",
         "https://s3.us-east-1.amazonaws.com path us-east-1 key=ENVKEY secret=envsecret token= ca= "
         "profile=default"},
        {"AWS_CA_BUNDLE over the profile's ca_bundle",
         with(envKeys, {{"AWS_CA_BUNDLE", "/etc/ca.pem"}}),
         "",
         "[default]\nca_bundle = /elsewhere.pem\n",
         {},
         "site",
         aws + "us-east-1 key=ENVKEY secret=envsecret token= ca=/etc/ca.pem profile=default"},
        {"the profile's ca_bundle",
         envKeys,
         "",
         "[default]\nca_bundle = /elsewhere.pem\n",
         {},
         "site",
         aws + "us-east-1 key=ENVKEY secret=envsecret token= ca=/elsewhere.pem profile=default"},
        {"comments, blanks and CR LF lines",
         {},
         "# keys\r\n[default]\r\n  aws_access_key_id =  K1 \r\n; "
         "note\r\naws_secret_access_key=s1\r\n",
         "",
         {},
         "site",
         aws + "us-east-1 key=K1 secret=s1 token= ca= profile=default"},
        {"a missing profile", envKeys, devCredentials, "", overProfile("nope"), "site",
         "fails: profile \"nope\" is in neither"},
        {"half a key pair in the environment",
         {{"AWS_ACCESS_KEY_ID", "ENVKEY"}},
         devCredentials,
         "",
         {},
         "site",
         "fails: sets AWS_ACCESS_KEY_ID but not AWS_SECRET_ACCESS_KEY"},
        {"half a key pair in a profile",
         {},
         "[default]\naws_secret_access_key = lonesecret\n",
         "",
         {},
         "site",
         "fails: sets aws_secret_access_key but not aws_access_key_id"},
        {"no keys anywhere", {}, "", "", {}, "site", "fails: no credentials"},
        {"a role profile",
         {{"AWS_PROFILE", "role"}},
         "",
         "[profile role]\nrole_arn = arn:aws:iam::1:role/x\nsource_profile = default\n",
         {},
         "site",
         "fails: through role_arn, which is not supported"},
        {"an endpoint that is not http", envKeys, "", "", overEndpoint("ftp://store"), "site",
         "fails: is neither http:// nor https://"},
        {"an endpoint with keys in it", envKeys, "", "", overEndpoint("http://key:secret@store"),
         "site", "fails: holds user information"},
    };
}

TEST(BucketAccess, resolvesAsAwsCliDoes) {
    for (const auto& entry : accessCases()) {
        SCOPED_TRACE(entry.name);
        AwsFileTexts files{entry.credentials, entry.config, "/home/u/.aws/credentials",
                           "/home/u/.aws/config"};
        auto access = resolveBucketAccess(entry.bucket, entry.environment, entry.overrides, files);
        if (entry.expected.starts_with("fails: ")) {
            ASSERT_FALSE(access) << *access;
            EXPECT_NE(access.error().detail.find(entry.expected.substr(7)), std::string::npos)
                << access.error().detail;
            for (const char* secret :
                 {"envsecret", "defsecret", "devsecret", "devtoken", "lonesecret"})
                EXPECT_EQ(access.error().detail.find(secret), std::string::npos) << secret;
        } else {
            ASSERT_TRUE(access) << access.error().detail;
            EXPECT_EQ(summary(*access), entry.expected);
        }
    }
}

TEST(BucketAccess, printedFormHidesTheSecretAndTheToken) {
    BucketAccess access;
    access.bucket = "site";
    access.host = "s3.example";
    access.credentials = {"AKID", "sekrit-key", "sekrit-token"};
    std::ostringstream printed;
    printed << access << " " << access.credentials;
    EXPECT_NE(printed.str().find("AKID"), std::string::npos);
    EXPECT_EQ(printed.str().find("sekrit"), std::string::npos) << printed.str();
    EXPECT_EQ(withoutSecrets("echo sekrit-key and sekrit-token", access.credentials),
              "echo (hidden) and (hidden)");
}

TEST(AwsFiles, readsWhereTheEnvironmentPoints) {
    testing::TempDir home;
    home.makeFolder(".aws");
    home.writeFile(".aws/credentials",
                   "[default]\naws_access_key_id = HOMEKEY\naws_secret_access_key = s\n");
    home.writeFile("alt-config", "[default]\nregion = eu-west-3\n");
    const std::string top = home.path().substr(0, home.path().size() - 1);

    auto plain = readAwsFiles({{"HOME", top}});
    ASSERT_TRUE(plain) << plain.error().reason();
    EXPECT_EQ(plain->credentialsPath, top + "/.aws/credentials");
    EXPECT_NE(plain->credentials.find("HOMEKEY"), std::string::npos);
    EXPECT_EQ(plain->config, ""); // no ~/.aws/config: as if empty

    auto moved = readAwsFiles({{"HOME", top},
                               {"AWS_CONFIG_FILE", "~/alt-config"},
                               {"AWS_SHARED_CREDENTIALS_FILE", home / "absent"}});
    ASSERT_TRUE(moved) << moved.error().reason();
    EXPECT_EQ(moved->configPath, top + "/alt-config");
    EXPECT_NE(moved->config.find("eu-west-3"), std::string::npos);
    EXPECT_EQ(moved->credentials, "");

    home.makeFolder("a-folder");
    auto unreadable = readAwsFiles({{"HOME", top}, {"AWS_CONFIG_FILE", home / "a-folder"}});
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().path, home / "a-folder");
}

} // namespace
} // namespace brevlane
