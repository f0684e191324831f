#pragma once

#include "app/Options.h"
#include "app/PrivateQuoteSite.h"

// The start steps the window and the listing share; each needs the application object made.
namespace app {

inline constexpr char kProgramName[] = "Ticklane";
inline constexpr int kExitUserFolder = 1;
inline constexpr int kExitNoSite = 1;

// Makes the user folder the working folder, its sample portfolio taken from beside the program;
// says why on standard error when it cannot.
bool EnterUserFolderBesideProgram();

// With --with-site and no quote site set, this session's own site; false, said on standard
// error, when it cannot start.
bool StartPrivateSiteIfAsked(const Options& options, PrivateQuoteSite& site);

}  // namespace app
