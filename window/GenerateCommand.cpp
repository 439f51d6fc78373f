/*
 * Streams the misspellings of the window's word straight into its output, then reports the line
 * count.
 */
#include "GenerateCommand.h"

#include "Encodings.h"

namespace typonaut {

void RunGenerateCommand(GenerateWindow &window)
{
    // Checked before anything is cleared, so the earlier list stays.
    if (window.edit1Text().empty()) {
        window.ShowMessage("You must enter word");
        return;
    }
    window.removeAllLines();
    window.setButton1Enabled(false);
    try {
        StreamMisspellEntries(Utf16Word(window.edit1Text()), [&window](const Entry<char16_t> &entry) {
            window.addLine(entry);
            return true;
        });
        window.ShowMessage("I found " + std::to_string(window.lineCount()) + " misspells!");
    } catch (...) {
        // A failure, even in ShowMessage, must not leave the button disabled.
        window.setButton1Enabled(true);
        throw;
    }
    window.setButton1Enabled(true);
}

} // namespace typonaut
