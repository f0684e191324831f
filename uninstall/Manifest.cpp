/*
 * Turns manifest text into a list of paths with their checksums, and hashes files so they can be
 * held against it. ParseManifest cuts each line at fixed columns, then keeps it only if the
 * checksum is lower-case hex, IsInstallPlace accepts the path and no kept entry has that path.
 * FileSha256 produces the same lower-case hex, so the two checksums compare as plain strings.
 */
#include "uninstall/Manifest.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "uninstall/UninstallFiles.h"

namespace uninstall {

namespace {

constexpr std::size_t kSha256HexLength = 64;
constexpr const char* kSeparator = "  ";  // between checksum and path, as sha256sum writes it

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsLowerHex(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); });
}

// Every part between slashes is a real name: no empty part, ".", "..".
bool HasOnlyRealParts(const std::string& path, std::size_t from) {
    std::size_t start = from;
    // The <= lets a path ending in a slash run once more: for "/a/", start reaches 3, the size,
    // and the empty last part is rejected.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

bool IsInstallPlace(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        return false;
    }
    if (path.find('/') == std::string::npos) {
        return path != "." && path != "..";
    }
    if (path[0] != '/' || !HasOnlyRealParts(path, 1)) {
        return false;
    }
    for (const char* place : kDataFolderPlaces) {
        // The added slash anchors the match at a folder boundary, so
        // "/x/myapplications/ticklane.desktop" fails.
        if (EndsWith(path, std::string("/") + place)) {
            return true;
        }
    }
    return false;
}

std::vector<ManifestEntry> ParseManifest(const std::string& text) {
    std::vector<ManifestEntry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The shortest usable line has 67 characters: 64 of checksum, 2 spaces and a path of 1.
        if (line.size() <= kSha256HexLength + 2 ||
            line.compare(kSha256HexLength, 2, kSeparator) != 0) {
            continue;
        }
        ManifestEntry entry{line.substr(kSha256HexLength + 2), line.substr(0, kSha256HexLength)};
        // Only kept entries count, so a rejected line does not block a later good one for the same
        // path.
        const bool seen = std::any_of(entries.begin(), entries.end(),
                                      [&](const ManifestEntry& e) { return e.path == entry.path; });
        if (IsLowerHex(entry.sha256) && IsInstallPlace(entry.path) && !seen) {
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

std::string FileSha256(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A failed read gives the empty string, which can match no parsed checksum.
    if (!hash.addData(&file)) {
        return {};
    }
    return hash.result().toHex().toStdString();
}

}  // namespace uninstall
