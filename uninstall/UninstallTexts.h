#pragma once

#include "platform/ExitStatus.h"

// Captions and texts of the uninstaller's window and message boxes.
namespace uninstall {

inline constexpr const char* kWindowCaption = "Unistall Ticklane";
inline constexpr const char* kQuestionText =
    "Do you want to remove Ticklane from your computer now?";
inline constexpr const char* kNoteText =
    "Note: This unistall program must be in the same folder as the Ticklane program for it to "
    "function properly.";
inline constexpr const char* kRemoveButtonText = "Remove Ticklane";
inline constexpr const char* kCancelButtonText = "Cancel";

inline constexpr const char* kBoxCaption = "Alter";
inline constexpr const char* kConfirmText =
    "Are you sure you want to remove Ticklane from  your computer?";
inline constexpr const char* kCouldNotDeleteText = "Could not delete - ";
inline constexpr const char* kFinishedText = "Finished";
inline constexpr const char* kPackageManagerText =
    "Ticklane was installed by the package manager. Remove it with your software manager, or: "
    "sudo apt remove ticklane";

// Every way the uninstaller ends on its own (Cancel, a refused confirmation, after removal)
// gives the failure status, which its callers have always seen; closing the window from its
// title bar ends with success.
inline constexpr platform::ExitStatus kEndedStatus = platform::ExitStatus::Failure;

}  // namespace uninstall
