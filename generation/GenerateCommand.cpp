/*
 * Streams the misspellings of the window's word into its output entry by entry, then reports the
 * line count.
 */
#include "GenerateCommand.h"

#include "Encodings.h"

namespace typonaut {

void RunGenerateCommand(GenerateWindow &window)
{
    if (window.Edit1Text().empty()) {
        window.ShowMessage("You must enter word");
        return;
    }
    // An empty word has already returned, leaving the earlier output in place.
    window.RemoveAllLines();
    window.SetButton1Enabled(false);
    try {
        StreamMisspellEntries(Utf16Word(window.Edit1Text()), [&window](const Entry<char16_t> &entry) {
            window.AddLine(entry);
            return true;
        });
        window.ShowMessage("I found " + std::to_string(window.LineCount()) + " misspells!");
    } catch (...) {
        // The error goes on to the caller, but must not leave the button disabled.
        window.SetButton1Enabled(true);
        throw;
    }
    window.SetButton1Enabled(true);
}

} // namespace typonaut
