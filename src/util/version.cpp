#include "util/version.h"

#ifndef QUILLFEN_VERSION
#error "the build defines QUILLFEN_VERSION"
#endif

const char* engineVersion() { return QUILLFEN_VERSION; }

std::string engineName() { return std::string("Quillfen ") + QUILLFEN_VERSION; }
