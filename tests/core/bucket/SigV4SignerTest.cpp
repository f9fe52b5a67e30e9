/*
 * Checks the signer against botocore, which signs the same table of requests in a Python process.
 * signingCases() builds the table, casesJson() turns it into JSON, and botocoreReferences() feeds
 * that to the script and reads back one line of hex fields per request. Answers belong to cases by
 * position alone, so the order must hold from the table to the output. The canonical request and
 * the final headers are compared separately, which tells a wrong canonical form from a wrong
 * signature.
 */
#include "core/bucket/SigV4Signer.h"

#include "TempDir.h"
#include "core/bucket/Digest.h"
#include "core/bucket/S3Times.h"
#include "core/pages/JsonString.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

namespace brevlane {
namespace {

// A request of the table, with what it is signed with.
struct SigningCase {
    std::string name;
    S3Request request;
    std::string body;
    std::string scheme = "http";
    std::string region = "us-east-1";
    Credentials credentials{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", ""};
    std::int64_t time = 1369353600; // 2013-05-24T00:00:00Z
};

// What botocore made of a request.
struct Reference {
    std::string canonicalRequest;
    std::string authorization;
    std::string amzDate;
    std::string contentSha256;
    std::string securityToken; // "-" when botocore set none
};

std::vector<SigningCase> signingCases() {
    const std::string store = "127.0.0.1:8080";
    std::vector<SigningCase> cases;
    // Returns a pointer to the new entry for changes to the defaults. The next add() may move the
    // vector's storage, so such a pointer is good only until then.
    auto add = [&](std::string name, S3Request request, std::string body = {}) {
        SigningCase entry;
        entry.name = std::move(name);
        entry.request = std::move(request);
        entry.body = std::move(body);
        cases.push_back(std::move(entry));
        return &cases.back();
    };
    add("first listing page",
        {"GET",
         store,
         "/site",
         {{"list-type", "2"}, {"encoding-type", "url"}, {"prefix", ""}, {"delimiter", "/"}},
         {},
         {}});
    // Values and paths stand in the table as plain text, not escaped, because escaping them is
    // part of what is compared.
    add("prefix with spaces, unicode and reserved bytes",
        {"GET",
         store,
         "/site",
         {{"list-type", "2"}, {"prefix", "docs/été 2024/a+b=c&d/"}, {"delimiter", "/"}},
         {},
         {}});
    add("continuation token with / + =",
        {"GET",
         store,
         "/site",
         {{"list-type", "2"},
          {"encoding-type", "url"},
          {"continuation-token", "1ueGcxLPRx1Tr/XYExHnhbYLgveDs2J/wm36Hy4vbOwM="},
          {"max-keys", "1000"}},
         {},
         {}});
    add("key with spaces and unicode",
        {"PUT",
         store,
         "/site/photos/été 2024/naïve café 日本.html",
         {},
         {{"Content-Type", "text/html; charset=utf-8"}},
         {}},
        "<html>été</html>");
    // The %41 here is three characters of the key and not an escape for A, so the percent sign is
    // itself escaped, giving %2541 in the canonical path.
    add("key with + ~ % and a literal escape",
        {"HEAD", store, "/site/a+b~c%41d 100%.txt", {}, {}, {}});
    add("key with # ? ; and quotes", {"HEAD", store, "/site/q?a=1#frag;x\"y'z", {}, {}, {}});
    // S3 signs the path as it stands: the double slash and the dot segments are parts of the key,
    // where SigV4 for other services would normalise them away.
    add("folder marker and empty segments",
        {"PUT", store, "/site/x//y/./../", {}, {{"Content-Type", "application/x-directory"}}, {}});
    // SigV4 trims header values and folds inner runs of blanks, so Cache-Control is signed as
    // "max-age=60, public".
    add("header values with runs of blanks",
        {"PUT",
         store,
         "/site/index.html",
         {},
         {{"Content-Type", "text/html"}, {"Cache-Control", "  max-age=60,   public  "}},
         {}},
        "page");
    auto* token = add("session token", {"HEAD", store, "/site/index.html", {}, {}, {}});
    token->credentials.sessionToken = "FQoGZXIvYXdzEBYaDH+/token=with+signs//";
    auto* hosted =
        add("virtual-hosted on AWS over https", {"GET",
                                                 "examplebucket.s3.eu-west-1.amazonaws.com",
                                                 "/",
                                                 {{"list-type", "2"}, {"prefix", "a b/"}},
                                                 {},
                                                 {}});
    hosted->scheme = "https";
    hosted->region = "eu-west-1";
    hosted->time = 1767225599; // 2025-12-31T23:59:59Z: the date in the scope is the UTC day
    auto* swift = add("Swift's access key holds a colon",
                      {"GET", store, "/site", {{"list-type", "2"}}, {}, {}});
    // The scope in the Authorization header is split by slashes, so the colon stays as it is:
    // Credential=test:tester/20130524/us-east-1/s3/aws4_request.
    swift->credentials = {"test:tester", "testing", ""};
    return cases;
}

// An array of pairs and not a JSON object, so that the order is kept and a name may occur twice.
std::string pairsJson(const std::vector<HttpHeader>& pairs) {
    std::string out = "[";
    for (const auto& pair : pairs) {
        // Just the opening bracket means that this is the first pair, which gets no comma before
        // it.
        if (out.size() > 1) out += ",";
        out += "[";
        appendJsonString(out, pair.name);
        out += ",";
        appendJsonString(out, pair.value);
        out += "]";
    }
    return out + "]";
}

std::string casesJson(const std::vector<SigningCase>& cases) {
    std::string out = "[";
    for (const auto& entry : cases) {
        if (out.size() > 1) out += ",\n";
        // Ends in a comma each time, so something must follow the last call: query, headers and
        // then time, which closes the object without one.
        auto field = [&](const char* name, const std::string& value) {
            out += "\"";
            out += name;
            out += "\":";
            appendJsonString(out, value);
            out += ",";
        };
        out += "{";
        field("method", entry.request.method);
        field("scheme", entry.scheme);
        field("host", entry.request.host);
        field("path", entry.request.path);
        field("body", entry.body);
        field("region", entry.region);
        field("accessKey", entry.credentials.accessKeyId);
        field("secret", entry.credentials.secretAccessKey);
        field("token", entry.credentials.sessionToken);
        // Copied into name and value pairs of the header type so that pairsJson() serves both
        // lists.
        std::vector<HttpHeader> query;
        for (const auto& parameter : entry.request.query)
            query.push_back({parameter.name, parameter.value});
        out += "\"query\":" + pairsJson(query) + ",\"headers\":" + pairsJson(entry.request.headers);
        out += ",\"time\":" + std::to_string(entry.time) + "}";
    }
    return out + "]";
}

// Turns two hex digits into one byte, "4745" into "GE". A lone "-" stands for a value that wasn't
// set and passes through unchanged. An odd last digit is left out, and text that isn't hex makes
// stoi throw.
std::string unhex(const std::string& text) {
    if (text == "-") return "-";
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

// botocore's answer for every case, in the table's order.
std::vector<Reference> botocoreReferences(const std::vector<SigningCase>& cases) {
    testing::TempDir sandbox;
    sandbox.writeFile("cases.json", casesJson(cases));
    const std::string command = std::string("/usr/bin/python3 ") + BREVLANE_BOTOCORE_SIGNER +
                                " < " + sandbox / "cases.json";
    FILE* pipe = ::popen(command.c_str(), "r");
    // An empty list is enough of an answer here, as the caller compares its size with the number
    // of cases.
    if (pipe == nullptr) return {};
    std::string output;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    // pclose waits for the script and gives its exit status, so a script that fails after printing
    // some lines is noticed too.
    EXPECT_EQ(::pclose(pipe), 0) << "botocore's signer failed (python3-botocore missing?)";
    std::vector<Reference> references;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string canonical, authorization, date, sha, token;
        // Splitting at blanks works because the fields are in hex: a canonical request holds line
        // breaks of its own and would otherwise fall apart.
        fields >> canonical >> authorization >> date >> sha >> token;
        references.push_back(
            {unhex(canonical), unhex(authorization), unhex(date), unhex(sha), unhex(token)});
    }
    return references;
}

// Gives the first header with exactly this name, in the same case. A missing one gives "-", the
// mark the references use, so a security token absent on both sides compares as equal.
std::string headerValue(const std::vector<HttpHeader>& headers, const std::string& name) {
    for (const auto& header : headers)
        if (header.name == name) return header.value;
    return "-";
}

TEST(SigV4Signer, signsAsBotocoreDoes) {
    auto cases = signingCases();
    // The payload hash is part of what gets signed, so it has to be in the request before
    // canonicalRequest() and signRequest() run. casesJson() sends the body and not this hash, and
    // the comparison of x-amz-content-sha256 checks the two sides against each other.
    for (auto& entry : cases)
        entry.request.payloadSha256 = sha256Hex(entry.body);
    const auto references = botocoreReferences(cases);
    // Must stop the test when it fails, since the loop uses the index of a case for its reference.
    ASSERT_EQ(references.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& entry = cases[i];
        const auto& reference = references[i];
        SCOPED_TRACE(entry.name);
        // Compared ahead of the signature because a signature is a hash: it shows that something
        // differs, while the canonical text shows where.
        EXPECT_EQ(
            canonicalRequest(entry.request, amzDate(entry.time), entry.credentials.sessionToken),
            reference.canonicalRequest);
        const auto headers =
            signRequest(entry.request, entry.credentials, entry.region, entry.time);
        EXPECT_EQ(headerValue(headers, "Authorization"), reference.authorization);
        EXPECT_EQ(headerValue(headers, "x-amz-date"), reference.amzDate);
        EXPECT_EQ(headerValue(headers, "x-amz-content-sha256"), reference.contentSha256);
        EXPECT_EQ(headerValue(headers, "x-amz-security-token"), reference.securityToken);
        // The secret is only an input to the signing key and must not appear in a header that goes
        // out.
        for (const auto& header : headers)
            EXPECT_EQ(header.value.find(entry.credentials.secretAccessKey), std::string::npos);
    }
}

} // namespace
} // namespace brevlane
