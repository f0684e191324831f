#!/bin/bash
# Starts Ticklane from the package's program folder, working in the user's data folder. The
# program is started under the name the user typed, so that its hints name that command.
here=$(dirname "$(readlink -f "$0")")
exec -a "$(basename "$0")" "$here/../lib/ticklane/Ticklane" --user-folder "$@"
