#include "gui/shell/QtPrompter.h"

#include "TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace brevlane {
namespace {

// Runs `answer` on the modal box or dialog once it is open.
void whenModalOpens(std::function<void(QWidget&)> answer) {
    QTimer::singleShot(0, [answer = std::move(answer)] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr) << "no modal window is open";
        answer(*modal);
    });
}

QAbstractButton* button(QMessageBox& box, QMessageBox::StandardButton which) {
    return box.button(which);
}

TEST(QtPrompter, MessageBoxesAreModalCaptionedBrevlaneWithoutIcon) {
    const struct {
        bool question;
        QMessageBox::StandardButton pressed;
        bool answer;
    } cases[] = {
        {true, QMessageBox::Ok, true},
        {true, QMessageBox::Cancel, false},
        {false, QMessageBox::Ok, true},
    };
    for (const auto& c : cases) {
        QtPrompter prompter;
        bool checked = false;
        whenModalOpens([&](QWidget& modal) {
            auto* box = qobject_cast<QMessageBox*>(&modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "Brevlane");
            EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
            EXPECT_TRUE(box->isModal());
            EXPECT_EQ(box->text(), "Quit Program?");
            EXPECT_EQ(box->standardButtons(), c.question
                                                  ? QMessageBox::Ok | QMessageBox::Cancel
                                                  : QMessageBox::StandardButtons(QMessageBox::Ok));
            checked = true;
            button(*box, c.pressed)->click();
        });
        if (c.question)
            EXPECT_EQ(prompter.askOkCancel("Quit Program?"), c.answer);
        else
            prompter.showMessage("Quit Program?");
        EXPECT_TRUE(checked);
    }
}

TEST(QtPrompter, ClosingTheQuestionBoxIsCancel) {
    QtPrompter prompter;
    whenModalOpens([](QWidget& modal) { modal.close(); });
    EXPECT_FALSE(prompter.askOkCancel("Clear all text fields?"));
}

TEST(QtPrompter, EscapeClosesTheAboutBoxAndMessagesAndCancelsAQuestion) {
    for (const bool question : {false, true}) {
        SCOPED_TRACE(question ? "question" : "message");
        QtPrompter prompter;
        bool pressed = false;
        whenModalOpens([&](QWidget& modal) {
            QTest::keyClick(&modal, Qt::Key_Escape);
            pressed = true;
            EXPECT_FALSE(modal.isVisible()) << "Escape left the box open";
            if (modal.isVisible()) modal.close(); // so that a failure cannot hang the test
        });
        if (question)
            EXPECT_FALSE(prompter.askOkCancel("Quit Program?"));
        else
            prompter.showMessage("Brevlane 1.4.0");
        EXPECT_TRUE(pressed);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST(QtPrompter, FileDialogsShowTheFilterAndNameAndAcceptAnyName) {
    testing::TempDir dir;
    dir.writeFile("old.blp", "x");
    const struct {
        bool save;
        std::string prefilled;
        std::string chosen; // empty: cancel
    } cases[] = {
        {false, "", "missing.blp"},   // a typed name of a file that does not exist
        {true, "old.blp", "old.blp"}, // over an existing file: no question
        {true, "", "noextension"},    // used as typed, no ".blp" added
        {false, "old.blp", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        QtPrompter prompter;
        whenModalOpens([&](QWidget& modal) {
            auto* dialog = qobject_cast<QFileDialog*>(&modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->nameFilters(), QStringList{"(*.blp) (*.blp)"});
            EXPECT_EQ(dialog->selectedNameFilter(), "(*.blp) (*.blp)");
            EXPECT_EQ(dialog->acceptMode(),
                      c.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            EXPECT_EQ(dialog->defaultSuffix(), "");
            EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
            if (!c.prefilled.empty()) {
                EXPECT_EQ(dialog->selectedFiles().value(0).toStdString(), dir / c.prefilled);
            }
            if (c.chosen.empty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(QString::fromStdString(dir / c.chosen));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        const FileDialogRequest request{"(*.blp)|*.blp", 1,
                                        c.prefilled.empty() ? "" : dir / c.prefilled};
        const auto chosen =
            c.save ? prompter.showSaveDialog(request) : prompter.showOpenDialog(request);
        if (c.chosen.empty())
            EXPECT_EQ(chosen, std::nullopt);
        else
            EXPECT_EQ(chosen, std::optional(dir / c.chosen));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

} // namespace
} // namespace brevlane
