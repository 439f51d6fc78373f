/*
 * Runs the Generate command against a window kept in memory and checks the list, the messages and
 * the button it leaves behind. The fake window notes whether the button was enabled at each line
 * and each message, so a test can check the order of events once the run is over. Expected lists
 * are built from the same word by BuildMisspellList, so a wrong entry made there would not show
 * here; the counts are written out by hand.
 */
#include "GenerateCommand.h"
#include "Encodings.h"
#include "MisspellList.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A type of its own, so that EXPECT_THROW can tell this refusal from another runtime_error.
struct Refused : std::runtime_error {
    Refused() : std::runtime_error("line refused") {}
};

// Records what the command does to the window.
class FakeWindow : public typonaut::GenerateWindow
{
public:
    std::u16string edit;
    std::vector<std::u16string> lines;
    bool buttonEnabled = true;
    std::vector<std::string> messages;
    std::vector<bool> buttonAtEachLine;
    std::vector<bool> buttonAtEachMessage;
    std::optional<std::size_t> capacity; // lines; more are refused

    std::u16string edit1Text() override { return edit; }
    void removeAllLines() override { lines.clear(); }
    void addLine(const typonaut::Entry<char16_t> &line) override
    {
        // Tested before anything is recorded, so a refused line leaves neither a line nor a button
        // state.
        if (capacity && lines.size() == *capacity)
            throw Refused();
        buttonAtEachLine.push_back(buttonEnabled);
        lines.push_back(line.str());
    }
    std::size_t lineCount() override { return lines.size(); }
    void setButton1Enabled(bool enabled) override { buttonEnabled = enabled; }
    void ShowMessage(const std::string &text) override
    {
        buttonAtEachMessage.push_back(buttonEnabled);
        messages.push_back(text);
    }
};

typonaut::MisspellList<char16_t> ListOf(std::u16string_view word)
{
    return typonaut::BuildMisspellList(typonaut::Utf16Word(word));
}

} // namespace

TEST(GenerateCommand, EmptyWordLeavesTheViewAlone)
{
    FakeWindow window;
    // Filled beforehand, so that a run which cleared the list before looking at the word would
    // show.
    window.lines = {u"kept", u"as is"};
    typonaut::RunGenerateCommand(window);
    EXPECT_EQ(window.messages, std::vector<std::string>{"You must enter word"});
    EXPECT_EQ(window.lines, (std::vector<std::u16string>{u"kept", u"as is"}));
    EXPECT_TRUE(window.buttonEnabled);
}

TEST(GenerateCommand, CountMessageForEachWord)
{
    struct Case {
        std::u16string word;
        std::string message;
    };
    const std::vector<Case> cases = {
        {u"a", "I found 79 misspells!"},    {u"cat", "I found 188 misspells!"},
        {u"a b", "I found 321 misspells!"}, {u" ", "I found 105 misspells!"},
        {u" cat", "I found 432 misspells!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        FakeWindow window;
        window.edit = c.word;
        typonaut::RunGenerateCommand(window);
        EXPECT_EQ(window.messages, std::vector<std::string>{c.message});
        // Compares order and repeats too, not just the number of lines.
        EXPECT_EQ(window.lines, ListOf(c.word));
    }
}

TEST(GenerateCommand, ButtonIsLockedUntilTheCountIsClosed)
{
    FakeWindow window;
    window.edit = u"cat";
    typonaut::RunGenerateCommand(window);
    // The length matters as well: exactly 188 calls of addLine, each with the button off.
    EXPECT_EQ(window.buttonAtEachLine, std::vector<bool>(188, false));
    EXPECT_EQ(window.buttonAtEachMessage, std::vector<bool>{false});
    EXPECT_TRUE(window.buttonEnabled);
}

TEST(GenerateCommand, SecondPressReplacesTheList)
{
    FakeWindow window;
    window.edit = u"cat";
    window.lines = {u"typed by the user"};
    typonaut::RunGenerateCommand(window);
    typonaut::RunGenerateCommand(window);
    // Without clearing, the list would hold 1 + 188 + 188 = 377 lines.
    EXPECT_EQ(window.lines, ListOf(u"cat"));
    EXPECT_EQ(window.messages.back(), "I found 188 misspells!");
}

TEST(GenerateCommand, RefusedLineStopsTheRunAndUnlocksTheButton)
{
    FakeWindow window;
    window.edit = u"cat";
    window.capacity = 100;
    EXPECT_THROW(typonaut::RunGenerateCommand(window), Refused);
    const auto full = ListOf(u"cat");
    // What was added before the refusal stays: the first 100 of 188 lines, in order.
    EXPECT_EQ(window.lines, std::vector<std::u16string>(full.begin(), full.begin() + 100));
    EXPECT_TRUE(window.messages.empty());
    // The button must come back on the way out by exception too, or the user could not press it
    // again.
    EXPECT_TRUE(window.buttonEnabled);
}
