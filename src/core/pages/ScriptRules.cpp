#include "core/pages/ScriptRules.h"

#include "core/pages/ScriptPage.h"

namespace brevlane {

std::string scriptRulePattern(const FolderRules::Rule& rule) {
    if (rule.anyName) return R"(^[\s\S]*$)";
    if (rule.names.size() == 1) return rule.names.front()->regex();
    // Each name pattern is "^...$": the alternatives between one pair of anchors.
    std::string pattern = "^(?:";
    for (const NameGlob* name : rule.names) {
        const std::string alone = name->regex();
        if (name != rule.names.front()) pattern += '|';
        pattern += alone.substr(1, alone.size() - 2);
    }
    return pattern + ")$";
}

std::string scriptRulesFunction(const FolderRules& rules) {
    // Each rule as data: its pattern, whether a match lists the entry, whether it is for
    // folders only. Patterns hold letters, digits and escapes only; the quotes are doubled all
    // the same.
    std::string table;
    for (const FolderRules::Rule& rule : rules.rules()) {
        if (!table.empty()) table += ", ";
        table += "Array(\"" + vbStringContent(scriptRulePattern(rule)) + "\", " +
                 (rule.negated ? "True" : "False") + ", " + (rule.foldersOnly ? "True" : "False") +
                 ")";
    }
    const std::string name = scriptListedFunction;
    const std::string lines[] = {
        "Function " + name + "(sName, bFolder)",
        "Dim aRules, oPattern, i",
        name + " = True",
        "If sName = \"" + vbStringContent(std::string(ignoreFileName)) + "\" Then",
        name + " = False",
        "Exit Function",
        "End If",
        "aRules = Array(" + table + ")",
        "Set oPattern = New RegExp",
        "For i = UBound(aRules) To 0 Step -1",
        "If bFolder Or Not aRules(i)(2) Then",
        "oPattern.Pattern = aRules(i)(0)",
        "If oPattern.Test(sName) Then",
        name + " = aRules(i)(1)",
        "Exit Function",
        "End If",
        "End If",
        "Next",
        "End Function",
    };
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    return text;
}

} // namespace brevlane
