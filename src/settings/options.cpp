/*
 * Keeps the engine's settings in one registry, looked up by current or former name, and converts
 * their text to typed values. Options enter through add, or through store when a name is unknown.
 * Text then passes through the option's own set, where spin input is trimmed, parsed and clamped
 * before it replaces the value. The typed getters check the option's type before casting and fall
 * back to 0, false or an empty string. Two listings print the registry, one as option declarations
 * and one as current values.
 */
#include "settings/options.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include "util/output.h"

namespace settings {

namespace {

std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Maps a former name to the current one. Being a function-local static, it is built on first use,
// so add may run during static initialisation of another unit.
std::map<std::string, std::string, NameLess>& formerNames() {
  static std::map<std::string, std::string, NameLess> names;
  return names;
}

// An optional sign and at least one digit, nothing else. Beyond 2^40 the magnitude
// no longer matters: every declared range lies inside 32 bits.
std::optional<int64_t> wholeNumber(std::string_view text) {
  constexpr int64_t SATURATED = int64_t(1) << 40;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Clamping at every digit keeps the next multiplication by ten far inside 64 bits, however
    // long the input is.
    magnitude = std::min(magnitude * 10 + (c - '0'), SATURATED);
  }
  return negative ? -magnitude : magnitude;
}

// An empty or non-numeric limit means that side is unbounded, so the caller passes the extreme
// 32-bit value as fallback.
int32_t bound(const std::string& text, int32_t fallback) {
  const std::optional<int64_t> n = wholeNumber(text);
  return n ? int32_t(std::clamp<int64_t>(*n, INT32_MIN, INT32_MAX)) : fallback;
}

}  // namespace

int32_t clampToRange(const Option& option, int64_t value) {
  const int32_t low = bound(option.min, INT32_MIN), high = bound(option.max, INT32_MAX);
  // std::clamp is undefined when its lower limit exceeds the upper; with min 10 and max 5 the max
  // makes both limits 10.
  return int32_t(std::clamp<int64_t>(value, low, std::max(low, high)));
}

// Out-of-range numbers are accepted at the nearest limit: with a range of 1 to 128, "500" yields
// 128 and a message. Only text that is no whole number yields nothing.
std::optional<int32_t> spinValue(const Option& option, std::string_view text) {
  const std::string_view given = trimmed(text);
  const std::optional<int64_t> number = wholeNumber(given);
  if (!number) {
    printInfo(option.name + ": \"" + echo(given) + "\" is not a whole number, ignored");
    return std::nullopt;
  }
  const int32_t value = clampToRange(option, *number);
  if (value != *number)
    printInfo(option.name + ": " + echo(given) + " is " +
              (*number < value ? "below the minimum, " : "above the maximum, ") + std::to_string(value) + " taken");
  return value;
}

std::string Option::toUciString() const {
  std::string line = "option name " + name + " type ";
  auto add = [&](const char* label, const std::string& text) {
    if (!text.empty()) line += std::string(" ") + label + " " + text;
  };
  switch (type) {
    case Spin:
      line += "spin";
      add("default", defaultValue);
      add("min", min);
      add("max", max);
      break;
    case Check:
      line += "check";
      add("default", defaultValue);
      break;
    case Button: line += "button"; break;
    case String:
      line += "string";
      add("default", defaultValue);
      break;
  }
  return line;
}

std::string Option::toInfoString() {
  std::string line = "info string " + name + " ";
  switch (type) {
    // Goes through get, which may first fill in the default; that is why this method is not const.
    case Spin: line += std::to_string(static_cast<OptionSpin*>(this)->get()); break;
    case Check: line += static_cast<OptionCheck*>(this)->value ? "1" : "0"; break;
    case String: line += static_cast<OptionString*>(this)->value; break;
    case Button: break;
  }
  return line;
}

void OptionSpin::set(std::string text) {
  // Rejected text leaves the previous value in place.
  if (const std::optional<int32_t> parsed = spinValue(*this, text)) value = *parsed;
}

int32_t OptionSpin::get() {
  // The default is parsed on first read, through the same clamping as user input.
  if (value == NOT_SET) set(defaultValue);
  return value;
}

// Only lowercase "true" switches the option on; any other text, "True" and "1" included, switches
// it off.
void OptionCheck::set(std::string text) { value = trimmed(text) == "true"; }

void OptionString::set(std::string text) { value = std::move(text); }

bool NameLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // The casts matter: std::tolower is undefined for negative values, which a plain char above
    // 127 can have.
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

Registry& optionRegistry() {
  static Registry registry;
  return registry;
}

Option& add(std::unique_ptr<Option> option, const char* formerName) {
  // Taken before the move empties the pointer; the object itself stays where it is, so the
  // reference remains valid while the registry owns it.
  Option& added = *option;
  if (formerName) formerNames()[formerName] = added.name;
  optionRegistry()[added.name] = std::move(option);
  return added;
}

Option* findOption(const std::string& name) {
  auto& registry = optionRegistry();
  auto it = registry.find(name);
  if (it != registry.end()) return it->second.get();
  // Current names win over former ones, and a former name is followed for one step only.
  auto former = formerNames().find(name);
  if (former == formerNames().end()) return nullptr;
  it = registry.find(former->second);
  return it == registry.end() ? nullptr : it->second.get();
}

int32_t getInt(const std::string& name) {
  Option* option = findOption(name);
  return option && option->type == Spin ? static_cast<OptionSpin*>(option)->get() : 0;
}

bool getBool(const std::string& name) {
  Option* option = findOption(name);
  return option && option->type == Check && static_cast<OptionCheck*>(option)->value;
}

std::string getString(const std::string& name) {
  Option* option = findOption(name);
  return option && option->type == String ? static_cast<OptionString*>(option)->value : "";
}

void store(const std::string& name, const std::string& text) {
  Option* option = findOption(name);
  if (!option) {
    auto created = std::make_unique<OptionString>(name, "");
    // The raw pointer must be read before ownership moves into the registry.
    option = created.get();
    optionRegistry()[name] = std::move(created);
  }
  option->set(text);
}

void listUci() {
  for (const auto& [name, option] : optionRegistry())
    if (!option->hidden) std::cout << OutputSync::Lock << option->toUciString() << std::endl << OutputSync::Unlock;
}

void listInfo() {
  // Hidden options are listed here too, unlike in listUci.
  for (const auto& [name, option] : optionRegistry())
    std::cout << OutputSync::Lock << option->toInfoString() << std::endl << OutputSync::Unlock;
}

}  // namespace settings
