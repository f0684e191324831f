#pragma once

namespace ui {

class TFormQuote;

// Creates the help, about, licence and "Create Portfolio" dialogs of the window, hidden, and
// hands them to the window, which owns them from then on.
void CreateStartupWindows(TFormQuote& form);

}  // namespace ui
