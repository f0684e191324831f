#pragma once

class TFormQuote;

// Creates the dialogs of the window, hidden, and hands them to the window.
void CreateStartupWindows(TFormQuote& form);
