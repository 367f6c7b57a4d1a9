// A dynamic loader audit module (LD_AUDIT) that makes the terminal library
// unloadable: every search for a name of it finds nothing, as on a system
// without the library, while the program itself and everything else load as
// usual.
#include <link.h>

#include <cstring>

extern "C" {

unsigned int la_version(unsigned int version) {
    return version;
}

char* la_objsearch(const char* name, uintptr_t* /*cookie*/, unsigned int /*flag*/) {
    if (std::strstr(name, "libncursesw") != nullptr || std::strstr(name, "libtinfo") != nullptr) {
        return nullptr;
    }
    return const_cast<char*>(name);
}
}
