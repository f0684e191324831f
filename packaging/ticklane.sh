#!/bin/sh
# Starts Ticklane from the package's program folder, working in the user's data folder.
here=$(dirname "$(readlink -f "$0")")
exec "$here/../lib/ticklane/Ticklane" --user-folder "$@"
