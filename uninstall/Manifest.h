#pragma once

#include <string>
#include <vector>

// The install manifest: the files an install laid down, each with its SHA-256 (the format of
// sha256sum). It is read as outside input, so a damaged or altered list can never steer a
// deletion to a place the install does not own.
namespace uninstall {

struct ManifestEntry {
    std::string path;    // a plain name in the install folder, or an absolute path
    std::string sha256;  // lower-case hex
};

// True for a place the install may own: a plain file name (resolved in the install folder), or
// an absolute path without "." or ".." parts that ends in the desktop entry's or the icon's
// place under a data folder.
bool IsInstallPlace(const std::string& path);

// The entries of a manifest that are well formed and name an install place, in order, each once.
// Comments, blank lines and every other line are dropped.
std::vector<ManifestEntry> ParseManifest(const std::string& text);

// The SHA-256 of a file's bytes in lower-case hex; empty when it cannot be read.
std::string FileSha256(const std::string& path);

}  // namespace uninstall
