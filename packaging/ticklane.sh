#!/bin/bash
# Starts Ticklane from the package's program folder, working in the user's data folder. With no
# quote host set it starts its own quote site as a gateway to live prices (quotesite's whole chain
# of live sources); a --site-source given on the command line wins. The program is started under the name the user
# typed, so that its hints name that command.
here=$(dirname "$(readlink -f "$0")")
exec -a "$(basename "$0")" "$here/../lib/ticklane/Ticklane" --user-folder --with-site \
    --site-source live "$@"
