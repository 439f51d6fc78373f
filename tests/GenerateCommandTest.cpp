#include "GenerateCommand.h"
#include "MisspellList.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Refused : std::runtime_error {
    Refused() : std::runtime_error("line refused") {}
};

// Records what the command does to the window.
class FakeWindow : public typonaut::GenerateWindow
{
public:
    std::u32string edit;
    std::vector<std::u32string> lines;
    bool buttonEnabled = true;
    std::vector<std::string> messages;
    std::vector<bool> buttonAtEachLine;
    std::vector<bool> buttonAtEachMessage;
    std::optional<std::size_t> capacity; // lines; more are refused

    std::u32string Edit1Text() override { return edit; }
    void RemoveAllLines() override { lines.clear(); }
    void AddLine(std::u32string_view line) override
    {
        if (capacity && lines.size() == *capacity)
            throw Refused();
        buttonAtEachLine.push_back(buttonEnabled);
        lines.emplace_back(line);
    }
    std::size_t LineCount() override { return lines.size(); }
    void SetButton1Enabled(bool enabled) override { buttonEnabled = enabled; }
    void ShowMessage(const std::string &text) override
    {
        buttonAtEachMessage.push_back(buttonEnabled);
        messages.push_back(text);
    }
};

} // namespace

TEST(GenerateCommand, EmptyWordLeavesTheViewAlone)
{
    FakeWindow window;
    window.lines = {U"kept", U"as is"};
    typonaut::RunGenerateCommand(window);
    EXPECT_EQ(window.messages, std::vector<std::string>{"You must enter word"});
    EXPECT_EQ(window.lines, (std::vector<std::u32string>{U"kept", U"as is"}));
    EXPECT_TRUE(window.buttonEnabled);
}

TEST(GenerateCommand, CountMessageForEachWord)
{
    struct Case {
        std::u32string word;
        std::string message;
    };
    const std::vector<Case> cases = {
        {U"a", "I found 79 misspells!"},    {U"cat", "I found 188 misspells!"},
        {U"a b", "I found 321 misspells!"}, {U" ", "I found 105 misspells!"},
        {U" cat", "I found 432 misspells!"},
    };
    for (const auto &c : cases) {
        FakeWindow window;
        window.edit = c.word;
        typonaut::RunGenerateCommand(window);
        EXPECT_EQ(window.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(window.lines, typonaut::BuildMisspellList(c.word));
    }
}

TEST(GenerateCommand, ButtonIsLockedUntilTheCountIsClosed)
{
    FakeWindow window;
    window.edit = U"cat";
    typonaut::RunGenerateCommand(window);
    EXPECT_EQ(window.buttonAtEachLine, std::vector<bool>(188, false));
    EXPECT_EQ(window.buttonAtEachMessage, std::vector<bool>{false});
    EXPECT_TRUE(window.buttonEnabled);
}

TEST(GenerateCommand, SecondPressReplacesTheList)
{
    FakeWindow window;
    window.edit = U"cat";
    window.lines = {U"typed by the user"};
    typonaut::RunGenerateCommand(window);
    typonaut::RunGenerateCommand(window);
    EXPECT_EQ(window.lines, typonaut::BuildMisspellList(U"cat"));
    EXPECT_EQ(window.messages.back(), "I found 188 misspells!");
}

TEST(GenerateCommand, RefusedLineStopsTheRunAndUnlocksTheButton)
{
    FakeWindow window;
    window.edit = U"cat";
    window.capacity = 100;
    EXPECT_THROW(typonaut::RunGenerateCommand(window), Refused);
    const auto full = typonaut::BuildMisspellList(U"cat");
    EXPECT_EQ(window.lines, std::vector<std::u32string>(full.begin(), full.begin() + 100));
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(window.buttonEnabled);
}
