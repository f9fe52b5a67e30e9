/*
 * Runs the page writer over a small in-memory tree in which /s/locked and /s/a/odd.bin are marked
 * denied, once with pastUnreadable on and once with it off. The fixture builds a fresh tree for
 * each test, run() executes with two jobs, and Heard turns the callbacks into text lines in
 * arrival order. The tests then check those lines and the pages left in the fake file system. With
 * the option on, the run ends Done and leaves blank size cells; with it off, it ends Stopped and
 * the top page is absent.
 */
#include "FakeFileSystem.h"
#include "FixedClock.h"
#include "core/run/Run.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace brevlane {
namespace {

using testing::FakeFileSystem;

// Flattens the events to strings, so that one vector comparison checks both which callbacks came
// and in what order.
struct Heard final : RunEvents {
    void folderVisited(const std::string& folder) override { lines.push_back("page " + folder); }
    void pageNotWritten(const Failure& failure) override {
        lines.push_back("not written " + failure.path);
    }
    void folderNotPaged(const std::string& folder, const Failure& failure) override {
        lines.push_back("not paged " + folder + " (" + failure.path + ")");
    }
    void entryUnreadable(const Failure& failure) override {
        lines.push_back("unreadable " + failure.path);
    }
    void runStopped(RunAlert, const Failure& failure) override {
        lines.push_back("stopped " + failure.path);
    }
    std::vector<std::string> lines;
};

// What cannot be read: a folder that cannot be listed, and a file whose metadata cannot be
// read, beside what can.
class PastUnreadableTest : public ::testing::Test {
protected:
    PastUnreadableTest() {
        fs.addFolder("/s");
        fs.addFolder("/s/a");
        fs.addFile("/s/a/in.txt", 7);
        fs.addFolder("/s/locked");
        fs.addFile("/s/locked/hidden.txt", 1000);
        fs.node("/s/locked").denied = true;
        fs.addFile("/s/a/odd.bin", 500);
        fs.node("/s/a/odd.bin").denied = true;
    }

    RunOutcome run(bool pastUnreadable) {
        // Emptying the row and cell attributes leaves bare cells, so the tests can search for
        // exact fragments with no styling in them.
        PageSettings page;
        page.cFileSize = true;
        page.htmlStart = "S";
        page.htmlEnd = "E";
        page.FolderRow = page.FileRow = page.td1 = page.td2 = page.td3 = "";
        page.td4 = page.td5 = page.td6 = "";
        RunSettings settings;
        settings.Address = "/s/";
        const testing::FixedClock clock({2026, 12, 1, 10, 0, 0});
        return brevlane::Run(fs, clock, page, settings, 2,
                             PublishOptions{.pastUnreadable = pastUnreadable})
            .execute(heard);
    }

    FakeFileSystem fs;
    Heard heard;
};

TEST_F(PastUnreadableTest, WhatCannotBeReadIsListedWithoutASizeAndTheRunGoesOn) {
    ASSERT_EQ(run(true), RunOutcome::Done);
    EXPECT_EQ(heard.lines,
              (std::vector<std::string>{"page /s/", "page /s/a/",
                                        "not paged /s/locked/ (/s/locked/)",
                                        "unreadable /s/a/odd.bin"}));
    const std::string a = fs.content("/s/a/index.html");
    // The file without metadata has empty cells and counts in no total.
    EXPECT_NE(a.find(R"(<A HREF="odd.bin">odd.bin</A></TD><TD  ></TD>)"), std::string::npos) << a;
    const std::string top = fs.content("/s/index.html");
    EXPECT_NE(top.find(R"(<A HREF="locked/index.html">locked</A></TD><TD  ></TD>)"),
              std::string::npos)
        << top;
    // The folder's total includes the page written into it: the 7 bytes of in.txt plus the page's
    // own length, with the 500 bytes of odd.bin left out.
    const std::string aTotal = std::to_string(7 + a.size());
    EXPECT_NE(top.find(R"(<A HREF="a/index.html">a</A></TD><TD  >)" + aTotal + "</TD>"),
              std::string::npos)
        << top;
    EXPECT_FALSE(fs.has("/s/locked/index.html"));
}

TEST_F(PastUnreadableTest, WithoutItThePageThatNeedsItStopsTheRun) {
    EXPECT_EQ(run(false), RunOutcome::Stopped);
    ASSERT_FALSE(heard.lines.empty());
    // With position 0, rfind can match only at the start, so this is a prefix test. The assertion
    // before it keeps back() off an empty vector.
    EXPECT_EQ(heard.lines.back().rfind("stopped ", 0), 0u) << heard.lines.back();
    EXPECT_FALSE(fs.has("/s/index.html"));
}

} // namespace
} // namespace brevlane
