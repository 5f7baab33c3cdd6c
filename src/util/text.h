// Text from outside (a move, a FEN, an option name or value, a file name) as the
// engine may show it again: a client that decodes the engine's output as UTF-8 must
// never meet an invalid sequence or a control character, and a client with a line
// limit must never meet a line of megabytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text with "?" for every control character and for every byte that does not
// begin a valid UTF-8 sequence; printable ASCII and valid UTF-8 pass unchanged.
std::string printable(std::string_view text);

// Input repeated in a message: printable (above) and cut after `limit` characters
// with "…" (never inside a UTF-8 sequence). Every echo of user input goes through this.
inline constexpr size_t ECHO_LIMIT = 80;
std::string echo(std::string_view text, size_t limit = ECHO_LIMIT);
