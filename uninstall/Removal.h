#pragma once

namespace uninstall {

// Deletes the installed files one after the other from the current folder: the fixed list, then
// the other files of the install manifest that are unchanged since the install (program files,
// the desktop entry, the icon), the manifest, and the uninstaller last. Each file that cannot be
// deleted gets its own "Could not delete - <name>" box (caption "Alter"), and the next file is
// tried once the box is closed. Returns the number of files not deleted.
int RemoveInstalledFiles();

}  // namespace uninstall
