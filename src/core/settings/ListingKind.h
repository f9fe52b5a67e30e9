#pragma once

#include <string>

namespace brevlane {

// The kind of page a run writes. Its text is also the extension of every page file and of
// every folder link.
class ListingKind {
public:
    static ListingKind html() { return ListingKind("html"); }
    static ListingKind asp() { return ListingKind("asp"); }

    const std::string& text() const { return text_; }
    // The run's dispatch: exactly "html" selects the static page, anything else the server script.
    bool isStatic() const { return text_ == "html"; }

    friend bool operator==(const ListingKind&, const ListingKind&) = default;

private:
    explicit ListingKind(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

} // namespace brevlane
