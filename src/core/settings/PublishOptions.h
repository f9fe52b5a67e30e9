#pragma once

namespace brevlane {

// Which of an entry's times a page shows and sorts on.
enum class DateShown {
    Created,  // birth time, the modification time where none is recorded
    Modified, // st_mtime
};

// What a run writes besides the pages the settings describe; inputs of one run, never stored
// in a project set. The defaults write exactly the pages of a run without them.
struct PublishOptions {
    DateShown date = DateShown::Created;
    bool parentLink = false; // a first row leading to the folder above, on pages below the top
    bool json = false;       // a NAME.json listing beside each page
    // A folder or entry that cannot be read is listed without a size and counts in no total;
    // such a folder gets no page, and the run goes on past it. Off, it stops the run at the
    // first page that needs it (the desktop program's alert).
    bool pastUnreadable = false;
    // Pages and listings this program wrote, found in folders that are no longer published
    // (hidden or excluded since), are removed; they are told of either way.
    bool removeStale = false;
    // A SHA256SUMS file beside each page of a folder that lists a regular file, and each such
    // file's digest in the listing and the page.
    bool checksums = false;

    friend bool operator==(const PublishOptions&, const PublishOptions&) = default;
};

} // namespace brevlane
