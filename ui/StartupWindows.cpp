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
void MakeDialog(TFormQuote& form, THelpAddSym*& dialog) {
    dialog = new THelpAddSym(&form);
}

void MakeDialog(TFormQuote& form, THelpRefresh*& dialog) {
    dialog = new THelpRefresh(&form);
}

void MakeDialog(TFormQuote& form, THelpAutoSort*& dialog) {
    dialog = new THelpAutoSort(&form);
}

// The about box names the source of the latest load, also when it is made after that load.
void MakeDialog(TFormQuote& form, TAboutForm*& dialog) {
    dialog = new TAboutForm(&form);
    if (!form.LatestSourceLabel().isEmpty()) {
        dialog->SetSource(form.LatestSourceLabel());
    }
}

void MakeDialog(TFormQuote& form, TLicenseAgr*& dialog) {
    dialog = new TLicenseAgr(&form);
}

void MakeDialog(TFormQuote& form, TCreatePort1*& dialog) {
    dialog = new TCreatePort1(form, &form);
}

void CreateStartupWindows(TFormQuote& form) {
    Made(form, form.HelpAddSym);
    Made(form, form.HelpRefresh);
    Made(form, form.HelpAutoSort);
    Made(form, form.AboutForm);
    Made(form, form.LicenseAgr);
    Made(form, form.CreatePort1);
}

}  // namespace ui
