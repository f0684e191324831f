#include "uninstall/Removal.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/FileOps.h"
#include "platform/MessageBox.h"
#include "uninstall/Manifest.h"
#include "uninstall/UninstallFiles.h"
#include "uninstall/UninstallTexts.h"

namespace uninstall {

namespace {

namespace fs = std::filesystem;

// Deletes one file; a failure gets its box. Returns 1 when the file was not deleted.
int DeleteOrReport(const std::string& name) {
    if (platform::DeleteFile(name).ok()) {
        return 0;
    }
    platform::ShowMessage(kBoxCaption, std::string(kCouldNotDeleteText) + name,
                          platform::MessageButtons::Ok);
    return 1;
}

std::string ReadManifest() {
    std::ifstream in(kManifestFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A link, or a file whose bytes differ from what the install laid down, belongs to the user now
// (an edited sample portfolio, a file put in place of the installed one) and stays.
bool ChangedSinceInstall(const ManifestEntry& entry) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(entry.path, ec);
    if (ec || !fs::exists(status)) {
        return false;  // missing: its deletion fails and is reported like any other
    }
    if (fs::is_symlink(status)) {
        return true;
    }
    return fs::is_regular_file(status) && FileSha256(entry.path) != entry.sha256;
}

bool IsFixedListFile(const std::string& name) {
    return std::any_of(kInstalledFiles.begin(), kInstalledFiles.end(),
                       [&](const char* listed) { return name == listed; });
}

}  // namespace

int RemoveInstalledFiles() {
    int failures = 0;
    for (const char* name : kInstalledFiles) {
        failures += DeleteOrReport(name);
    }

    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(kManifestFile, ec))) {
        return failures;  // an install without a manifest: only the fixed list is known
    }
    const std::vector<ManifestEntry> entries = ParseManifest(ReadManifest());
    const ManifestEntry* self = nullptr;
    for (const ManifestEntry& entry : entries) {
        if (entry.path == kUninstallerFile) {
            self = &entry;
        } else if (!IsFixedListFile(entry.path) && entry.path != kManifestFile &&
                   !ChangedSinceInstall(entry)) {
            failures += DeleteOrReport(entry.path);
        }
    }
    failures += DeleteOrReport(kManifestFile);
    if (self != nullptr && !ChangedSinceInstall(*self)) {
        failures += DeleteOrReport(self->path);
    }
    return failures;
}

}  // namespace uninstall
