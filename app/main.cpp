// Ticklane: the window, or with --print the headless listing. This launcher links no Qt: a
// command line that asks for the window alone goes straight to the window program, which loads
// Qt once; anything else (a listing, --help, --version, a quote host from the environment to
// check, no display) is the program library's, loaded then.

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/ProgramMain.h"
#include "quote/QuoteServer.h"

namespace {

// Options the window program does not handle as this program does (it reads the rest alike).
constexpr std::array<std::string_view, 4> kProgramOptions = {"print", "help", "h", "version"};

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

// An argument that names one of those options, with one dash or two, with or without "=value".
// A value that looks like one ("--quote-host --print") only sends the line the longer way.
bool NamesProgramOption(std::string_view argument) {
    if (argument.size() < 2 || argument[0] != '-') {
        return false;
    }
    argument.remove_prefix(argument[1] == '-' ? 2 : 1);
    argument = argument.substr(0, argument.find('='));
    for (const std::string_view option : kProgramOptions) {
        if (argument == option) {
            return true;
        }
    }
    return false;
}

bool WindowAlone(int argc, char** argv) {
    if (!app::HasDisplay() || IsSet(quote::kQuoteHostVariable)) {
        return false;
    }
    for (int i = 1; i < argc; ++i) {
        if (NamesProgramOption(argv[i])) {
            return false;
        }
    }
    return true;
}

// The window program's file beside this one's: never looked for in a search path. False when
// this program's own file cannot be read.
bool WindowProgram(char* path, size_t size) {
    const ssize_t length = ::readlink("/proc/self/exe", path, size - 1);
    if (length <= 0 || static_cast<size_t>(length) >= size - 1) {
        return false;
    }
    path[length] = '\0';
    char* slash = std::strrchr(path, '/');
    const size_t folder = slash == nullptr ? 0 : static_cast<size_t>(slash - path + 1);
    const size_t name = std::strlen(app::kWindowProgramName);
    if (folder + name >= size) {
        return false;
    }
    std::memcpy(path + folder, app::kWindowProgramName, name + 1);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (WindowAlone(argc, argv)) {
        char window[4096];
        if (WindowProgram(window, sizeof window)) {
            ::execv(window, argv);
            // Not started: the program library says why, as it always has.
        }
    }
    void* library = ::dlopen(app::kProgramLibraryFile, RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s: cannot load %s: %s\n", app::kProgramName,
                     app::kProgramLibraryFile, ::dlerror());
        return EXIT_FAILURE;
    }
    auto* entry = reinterpret_cast<app::ProgramEntry>(::dlsym(library, app::kProgramEntryName));
    if (entry == nullptr) {
        std::fprintf(stderr, "%s: %s has no %s: %s\n", app::kProgramName, app::kProgramLibraryFile,
                     app::kProgramEntryName, ::dlerror());
        return EXIT_FAILURE;
    }
    return entry(argc, argv);
}
