#pragma once

#include "core/tree/TreeRules.h"

#include <string>

namespace brevlane {

// The name of the server-script page's function that tells whether an entry is listed.
inline constexpr const char* scriptListedFunction = "BrevlaneListed";

// The VBScript function `BrevlaneListed(sName, bFolder)` applying `rules` when the server lists
// the folder: each rule a RegExp pattern over the name, written as a string literal, tested
// from the last rule back; the ignore file's own name is never listed. CR LF between lines, no
// line end before or after.
std::string scriptRulesFunction(const FolderRules& rules);

// One rule's name test as a RegExp pattern over the whole name.
std::string scriptRulePattern(const FolderRules::Rule& rule);

} // namespace brevlane
