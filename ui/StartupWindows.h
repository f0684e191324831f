#pragma once

namespace ui {

class TFormQuote;
class THelpAddSym;
class THelpRefresh;
class THelpAutoSort;
class TAboutForm;
class TLicenseAgr;
class TCreatePort1;

// The help, about, licence and "Create Portfolio" dialogs of the window are made when they are
// first opened, hidden, and handed to the window, which owns them from then on; the window's
// start builds none of them.
void MakeDialog(TFormQuote& form, THelpAddSym*& dialog);
void MakeDialog(TFormQuote& form, THelpRefresh*& dialog);
void MakeDialog(TFormQuote& form, THelpAutoSort*& dialog);
void MakeDialog(TFormQuote& form, TAboutForm*& dialog);
void MakeDialog(TFormQuote& form, TLicenseAgr*& dialog);
void MakeDialog(TFormQuote& form, TCreatePort1*& dialog);

// The dialog, made now if it was not yet.
template <typename Dialog>
Dialog& Made(TFormQuote& form, Dialog*& dialog) {
    if (dialog == nullptr) {
        MakeDialog(form, dialog);
    }
    return *dialog;
}

// Makes every one of those dialogs not made yet.
void CreateStartupWindows(TFormQuote& form);

}  // namespace ui
