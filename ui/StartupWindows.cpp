#include "ui/StartupWindows.h"

void CreateStartupWindows(TFormQuote&) {}
