#include "ui/StartupWindows.h"

#include "ui/AboutAddDelete.h"
#include "ui/AboutAutoRf.h"
#include "ui/AboutAutoSort.h"
#include "ui/AboutDisplay.h"
#include "ui/CreatePortForm1.h"
#include "ui/LisceAgree.h"
#include "ui/Tickform.h"

namespace ui {

// Each dialog is a window of its own, owned by the main window, so it goes with it.
void CreateStartupWindows(TFormQuote& form) {
    form.HelpAddSym = new THelpAddSym(&form);
    form.HelpRefresh = new THelpRefresh(&form);
    form.HelpAutoSort = new THelpAutoSort(&form);
    form.AboutForm = new TAboutForm(&form);
    form.LicenseAgr = new TLicenseAgr(&form);
    form.CreatePort1 = new TCreatePort1(form, &form);
}

}  // namespace ui
