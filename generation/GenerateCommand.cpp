#include "GenerateCommand.h"

#include "MisspellList.h"

namespace typonaut {

void RunGenerateCommand(GenerateWindow &window)
{
    if (window.Edit1Text().empty()) {
        window.ShowMessage("You must enter word");
        return;
    }
    window.RemoveAllLines();
    window.SetButton1Enabled(false);
    try {
        const std::u32string word = window.Edit1Text();
        StreamMisspellList(word, [&window](std::u32string_view entry) {
            window.AddLine(entry);
            return true;
        });
        window.ShowMessage("I found " + std::to_string(window.LineCount()) + " misspells!");
    } catch (...) {
        window.SetButton1Enabled(true);
        throw;
    }
    window.SetButton1Enabled(true);
}

} // namespace typonaut
