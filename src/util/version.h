// The engine's version, set by the build.
#pragma once

#include <string>

// "Quillfen 3.04a": the engine name the protocols announce.
std::string engineName();
