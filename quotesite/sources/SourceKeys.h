#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>

// The keys of the sources that take one, read once at start from a folder of one file per
// source: a key is a secret, so no text the site writes may hold it.
namespace quotesite {

class SourceKeys {
  public:
    // The key of a source; empty when none was given.
    QByteArray keyOf(const QByteArray& sourceName) const;
    bool has(const QByteArray& sourceName) const { return !keyOf(sourceName).isEmpty(); }
    void set(const QByteArray& sourceName, QByteArray key);
    // The names of the sources that have a key, in name order.
    QList<QByteArray> names() const;

  private:
    std::map<QByteArray, QByteArray> keys_;
};

// Where the keys come from: a folder named on the command line, or the service manager's
// credentials folder ($CREDENTIALS_DIRECTORY).
struct KeysFolder {
    QString path;  // empty: no keys at all
    // The service manager's own folder: it alone decides who may read it (its files are
    // readable by the unit's user through an access list), so their modes are not checked.
    bool fromServiceManager = false;
};

// The folder of --keys-dir, or else $CREDENTIALS_DIRECTORY when the service manager set it.
KeysFolder KeysFolderOf(const QString& optionValue, const QString& credentialsDirectory);

// Reads the key of every source named in `sources` that has a file in the folder. A folder or
// key file that its group or others may use, that another user owns, that is not a plain folder
// or file, or that holds more than one line, nothing, or characters no key has, is refused with
// its path and the reason; a reason never holds a key. Nothing is written to the folder.
platform::Result<SourceKeys> ReadSourceKeys(const KeysFolder& folder, const QStringList& sources);

// `text` with every occurrence of `key`, as it is and percent-encoded, and every run of six of
// its characters or more (a key cut short), replaced by "***".
QByteArray WithoutKey(QByteArray text, const QByteArray& key);

}  // namespace quotesite
