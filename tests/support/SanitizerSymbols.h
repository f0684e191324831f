#pragma once

// Whether a sanitizer build can name the functions of its reports. Without llvm-symbolizer every
// frame is a bare address, so a leak suppression that names a function matches nothing and a
// leak it was written for is reported as the program's own; a test program refuses to run then,
// with the reason, rather than fail on a report that says nothing.

#include <cstdio>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TICKLANE_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TICKLANE_TEST_ADDRESS_SANITIZER 1
#endif

#ifdef TICKLANE_TEST_ADDRESS_SANITIZER
#include <cstddef>
#include <cstring>

// From the sanitizer runtime, as both compilers' runtimes give it.
extern "C" void __sanitizer_symbolize_pc(void* pc, const char* format, char* out, std::size_t size);
#endif

namespace testsupport {

#ifdef TICKLANE_TEST_ADDRESS_SANITIZER
[[gnu::noinline]] inline void SymbolizerProbe() {
    static volatile int calls = 0;
    calls = calls + 1;  // a body of its own, so that no other function shares its address
}
#endif

// True outside sanitizer builds, and in one whose reports name functions. Otherwise says why on
// standard error.
inline bool SanitizerNamesFunctions(const char* program) {
#ifdef TICKLANE_TEST_ADDRESS_SANITIZER
    char name[256] = {};
    // The sanitizer takes a pc as a return address and looks one byte back.
    __sanitizer_symbolize_pc(reinterpret_cast<char*>(&SymbolizerProbe) + 1, "%f", name,
                             sizeof name);
    if (std::strstr(name, "SymbolizerProbe") == nullptr) {
        std::fprintf(stderr,
                     "%s: this sanitizer build cannot name functions (no llvm-symbolizer? Debian "
                     "package llvm, scripts/deps fuzz): its leak suppressions would match "
                     "nothing\n",
                     program);
        return false;
    }
#else
    (void)program;
#endif
    return true;
}

}  // namespace testsupport
