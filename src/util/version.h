// The engine's version, set by the build.
#pragma once

#include <string>

// "3.04a": the version number with its letter.
const char* engineVersion();
// "Quillfen 3.04a": the engine name the protocols announce.
std::string engineName();
