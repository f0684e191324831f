#include "quotesite/sources/SourceKeys.h"

#include "quotesite/SiteConstants.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quotesite {

namespace {

using KeysResult = platform::Result<SourceKeys>;

constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Why a folder or file of keys may not be used, or nothing when it may.
std::string Unsafe(const std::string& path, const struct stat& info, bool checkAccess) {
    if (!checkAccess) {
        return {};
    }
    if (info.st_uid != ::geteuid()) {
        return path + " belongs to another user (uid " + std::to_string(info.st_uid) +
               "); keys must be your own";
    }
    if ((info.st_mode & kOthersBits) != 0) {
        return path + " may be used by its group or others (mode " + ModeText(info.st_mode) +
               "); keys must be readable by you alone (chmod go= " + path + ")";
    }
    return {};
}

std::string SystemError(const std::string& path, int error) {
    return "cannot read " + path + ": " + std::strerror(error);
}

// True for what a key may hold: printable ASCII without blanks.
bool KeyCharacters(const QByteArray& key) {
    return std::all_of(key.begin(), key.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

// The key a file holds, or why it holds none.
platform::Result<QByteArray> KeyFromFile(const std::string& path, bool checkAccess) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        return platform::Result<QByteArray>::Fail(
            error == ELOOP ? path + " is a link; a key must be a plain file"
                           : SystemError(path, error));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return platform::Result<QByteArray>::Fail("cannot read " + path);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return platform::Result<QByteArray>::Fail(SystemError(path, errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return platform::Result<QByteArray>::Fail(path + " is not a plain file");
    }
    if (const std::string unsafe = Unsafe(path, info, checkAccess); !unsafe.empty()) {
        return platform::Result<QByteArray>::Fail(unsafe);
    }
    const QByteArray text = file.read(kMaxKeyFileBytes + 1);
    if (text.size() > kMaxKeyFileBytes) {
        return platform::Result<QByteArray>::Fail(path + " is larger than a key (" +
                                                  std::to_string(kMaxKeyFileBytes) + " bytes)");
    }
    const QByteArray key = text.trimmed();
    if (key.isEmpty()) {
        return platform::Result<QByteArray>::Fail(path + " is empty");
    }
    if (key.contains('\n') || key.contains('\r')) {
        return platform::Result<QByteArray>::Fail(path + " holds more than one line");
    }
    if (!KeyCharacters(key)) {
        return platform::Result<QByteArray>::Fail(path +
                                                  " holds characters that no key has (blanks, "
                                                  "control characters or letters beyond ASCII)");
    }
    return platform::Result<QByteArray>::Ok(key);
}

}  // namespace

QByteArray SourceKeys::keyOf(const QByteArray& sourceName) const {
    const auto it = keys_.find(sourceName);
    return it == keys_.end() ? QByteArray() : it->second;
}

void SourceKeys::set(const QByteArray& sourceName, QByteArray key) {
    keys_[sourceName] = std::move(key);
}

QList<QByteArray> SourceKeys::names() const {
    QList<QByteArray> names;
    for (const auto& entry : keys_) {
        names.append(entry.first);
    }
    return names;
}

KeysFolder KeysFolderOf(const QString& optionValue, const QString& credentialsDirectory) {
    if (!optionValue.isEmpty()) {
        // Named by hand, the service manager's folder is still its own.
        return {optionValue,
                !credentialsDirectory.isEmpty() && optionValue == credentialsDirectory};
    }
    return {credentialsDirectory, !credentialsDirectory.isEmpty()};
}

KeysResult ReadSourceKeys(const KeysFolder& folder, const QStringList& sources) {
    SourceKeys keys;
    if (folder.path.isEmpty()) {
        return KeysResult::Ok(keys);
    }
    const std::string path = QFile::encodeName(folder.path).toStdString();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int error = errno;
        // The service manager makes its folder only when it hands over a credential.
        if (error == ENOENT && folder.fromServiceManager) {
            return KeysResult::Ok(keys);
        }
        return KeysResult::Fail("--keys-dir: " + SystemError(path, error));
    }
    if (!S_ISDIR(info.st_mode)) {
        return KeysResult::Fail("--keys-dir: " + path + " is not a folder");
    }
    if (const std::string unsafe = Unsafe(path, info, !folder.fromServiceManager);
        !unsafe.empty()) {
        return KeysResult::Fail("--keys-dir: " + unsafe);
    }
    for (const QString& source : sources) {
        const std::string file = path + "/" + QFile::encodeName(source).toStdString();
        struct stat entry {};
        if (::lstat(file.c_str(), &entry) != 0) {
            if (errno == ENOENT) {
                continue;  // no key for this source
            }
            return KeysResult::Fail("--keys-dir: " + SystemError(file, errno));
        }
        platform::Result<QByteArray> key = KeyFromFile(file, !folder.fromServiceManager);
        if (!key.ok()) {
            return KeysResult::Fail("--keys-dir: " + key.error());
        }
        keys.set(source.toLatin1(), std::move(key.value()));
    }
    return KeysResult::Ok(keys);
}

QByteArray WithoutKey(QByteArray text, const QByteArray& key) {
    if (key.isEmpty()) {
        return text;
    }
    text.replace(key, "***");
    const QByteArray encoded = key.toPercentEncoding();
    if (encoded != key) {
        text.replace(encoded, "***");
    }
    // What an upstream cut short itself ("apikey=Qx81-secre") still holds a part of the key.
    const qsizetype shortest = std::min<qsizetype>(kShortestKeyPart, key.size());
    QByteArray kept;
    kept.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        qsizetype longest = 0;
        while (at + longest < text.size() && key.contains(text.sliced(at, longest + 1))) {
            ++longest;
        }
        if (longest >= shortest) {
            kept.append("***");
            at += longest;
        } else {
            kept.append(text[at]);
            ++at;
        }
    }
    return kept;
}

}  // namespace quotesite
