// A project set's ReadmeCheck line, opened in the windows, decides whether their runs show
// each folder's README: the windows have no control of their own for it.
#include "RunWindowsFixture.h"
#include "gui/runs/BrowseWindow.h"
#include "gui/widgets/DirectoryList.h"

#include <QAction>
#include <QComboBox>
#include <QMenuBar>
#include <filesystem>
#include <fstream>

namespace brevlane {
namespace {

using testing::readFile;
using testing::RunWindowsFixture;

const std::string templates = BREVLANE_TEMPLATES_DIR;

class ReadmeSetTest : public RunWindowsFixture {
protected:
    // The modern set, copied beside its templates as `name`, with its last line (ReadmeCheck
    // = 1) or without it.
    std::string setCopy(const std::string& name, bool readmeCheck) {
        std::string set = readFile(templates + "modern.blp");
        const std::size_t last = set.rfind("\r\n");
        EXPECT_NE(last, std::string::npos);
        EXPECT_EQ(set.substr(last + 2), "ReadmeCheck = 1");
        if (!readmeCheck) set.resize(last + 2);
        dir.writeFile(name + ".blp", set);
        dir.writeFile(name + "_START", readFile(templates + "modern_START"));
        dir.writeFile(name + "_END", readFile(templates + "modern_END"));
        return dir / (name + ".blp");
    }
    void openSet(const std::string& path) {
        prompter.choices.push_back(path);
        auto* open = windows.editor().menuBar()->findChild<QAction*>("mfOpen");
        ASSERT_NE(open, nullptr);
        open->trigger();
    }
};

TEST_F(ReadmeSetTest, theRunsOfTheWindowsShowTheReadmeWhenTheSetSaysSo) {
    struct Case {
        const char* what;
        bool readmeCheck;
        int codeSelect; // 0 html, 1 asp
        const char* page;
    };
    const Case cases[] = {
        {"ReadmeCheck = 1, static pages", true, 0, "index.html"},
        {"ReadmeCheck = 1, script pages", true, 1, "index.asp"},
        {"no ReadmeCheck, static pages", false, 0, "index.html"},
        {"no ReadmeCheck, script pages", false, 1, "index.asp"},
    };
    windows.start();
    for (const Case& c : cases) {
        const std::string site = std::string("site-") + (c.readmeCheck ? "on" : "off") +
                                 (c.codeSelect == 1 ? "-asp" : "-html");
        dir.makeFolder(site + "/sub");
        dir.writeFile(site + "/README.md", "# The top folder\n");
        dir.writeFile(site + "/sub/README.txt", "Below <it>\n");
        openSet(setCopy(site + "-set", c.readmeCheck));
        EXPECT_EQ(windows.page().showReadme, c.readmeCheck) << c.what;
        windows.editorNext();
        windows.browseWindow().directoryList().open(top(), dir / site);
        control<QComboBox>(windows.browseWindow(), "CodeSelect")->setCurrentIndex(c.codeSelect);
        click(windows.browseWindow(), "Create");
        const std::string topPage = readFile(dir / (site + "/" + c.page));
        const std::string subPage = readFile(dir / (site + "/sub/" + c.page));
        EXPECT_EQ(topPage.find("<h1>The top folder</h1>") != std::string::npos, c.readmeCheck)
            << c.what;
        EXPECT_EQ(subPage.find("Below &lt;it&gt;") != std::string::npos, c.readmeCheck) << c.what;
        // The set's mark for the README never stays in a page.
        EXPECT_EQ(topPage.find("<!--brevlane:readme-->"), std::string::npos) << c.what;
        windows.reportClose(); // back to the Editor for the next set
    }
}

} // namespace
} // namespace brevlane
