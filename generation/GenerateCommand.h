#pragma once

#include "MisspellList.h"

#include <cstddef>
#include <string>

namespace typonaut {

// What the Generate command needs of the main window, whose text is
// UTF-16. Any of these may throw; the command lets the error through.
class GenerateWindow
{
public:
    virtual std::u16string Edit1Text() = 0;
    virtual void RemoveAllLines() = 0;
    virtual void AddLine(const Entry<char16_t> &line) = 0;
    virtual std::size_t LineCount() = 0;
    virtual void SetButton1Enabled(bool enabled) = 0;
    // Modal: returns when the user has closed the message.
    virtual void ShowMessage(const std::string &text) = 0;

protected:
    ~GenerateWindow() = default;
};

// Fills the window's output with the misspell list of the word in Edit1
// and reports how many lines it holds.
void RunGenerateCommand(GenerateWindow &window);

} // namespace typonaut
