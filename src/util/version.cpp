/*
 * Joins the fixed engine name to the build's version macro.
 */
#include "util/version.h"

#ifndef QUILLFEN_VERSION
#error "the build defines QUILLFEN_VERSION"
#endif

std::string engineName() { return std::string("Quillfen ") + QUILLFEN_VERSION; }
