#include "uninstall/Removal.h"

#include <string>

#include "platform/FileOps.h"
#include "platform/MessageBox.h"
#include "uninstall/UninstallFiles.h"
#include "uninstall/UninstallTexts.h"

namespace uninstall {

int RemoveInstalledFiles() {
    int failures = 0;
    for (const char* name : kInstalledFiles) {
        if (!platform::DeleteFile(name)) {
            ++failures;
            platform::ShowMessage(kBoxCaption, std::string(kCouldNotDeleteText) + name,
                                  platform::MessageButtons::Ok);
        }
    }
    return failures;
}

}  // namespace uninstall
