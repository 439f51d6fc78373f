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
    virtual std::u16string edit1Text() = 0;
    virtual void removeAllLines() = 0;
    virtual void addLine(const Entry<char16_t> &line) = 0;
    virtual std::size_t lineCount() = 0;
    virtual void setButton1Enabled(bool enabled) = 0;
    // Modal: returns when the user has closed the message. It keeps the
    // design's name, as the window's parts do.
    virtual void ShowMessage(const std::string &text) = 0;

protected:
    ~GenerateWindow() = default;
};

// Fills the window's output with the misspell list of the word in Edit1
// and reports how many lines it holds.
void RunGenerateCommand(GenerateWindow &window);

} // namespace typonaut
