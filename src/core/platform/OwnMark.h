#pragma once

namespace brevlane {

// Pages and listings this program writes carry an extended attribute, so that one left in a
// folder that is no longer published can be told from a page a user made by hand: only a
// marked file is ever removed. Where the file system keeps no extended attributes, nothing is
// marked and nothing is removed.
void markOwn(int fd);
// Whether the file open at `fd` carries the mark.
bool hasOwnMark(int fd);

enum class MarkState {
    Own,      // the file carries the mark
    Unmarked, // its file system keeps marks, and it has none
    NotKept,  // its file system keeps no marks
};
// Whether the file carries the mark, and whether its file system keeps marks at all.
MarkState markStateOf(int fd);

} // namespace brevlane
