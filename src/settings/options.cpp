#include "settings/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iostream>

#include "util/output.h"

namespace settings {

namespace {

// A decimal 32-bit integer with optional sign; trailing text is ignored ("64MB" is 64).
// Text without digits or out of range gives nothing, and the option keeps its value.
bool parseInt(const std::string& text, int32_t& out) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  const char* first = text.data() + i;
  if (*first == '+') ++first;
  auto [end, ec] = std::from_chars(first, text.data() + text.size(), out);
  return ec == std::errc() && end != first;
}

}  // namespace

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
    case Spin: line += std::to_string(static_cast<OptionSpin*>(this)->get()); break;
    case Check: line += static_cast<OptionCheck*>(this)->value ? "1" : "0"; break;
    case String: line += static_cast<OptionString*>(this)->value; break;
    case Button: break;
  }
  return line;
}

void OptionSpin::set(std::string text) {
  int32_t parsed;
  if (parseInt(text, parsed)) value = parsed;
}

void OptionSpin::setFromTokens(const std::vector<std::string>& tokens) {
  if (tokens.size() > 4) set(tokens[4]);
}

int32_t OptionSpin::get() {
  if (value == NOT_SET) set(defaultValue);
  return value;
}

void OptionCheck::set(std::string text) { value = text == "true"; }

void OptionCheck::setFromTokens(const std::vector<std::string>& tokens) {
  if (tokens.size() > 4) set(tokens[4]);
}

void OptionString::set(std::string text) { value = std::move(text); }

void OptionString::setFromTokens(const std::vector<std::string>& tokens) {
  std::string text;
  for (size_t i = 4; i < tokens.size(); ++i) text += (i > 4 ? " " : "") + tokens[i];
  set(text);
}

bool NameLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

Option* findOption(const std::string& name) {
  // Names that settings files and GUIs of earlier versions still send.
  static const std::map<std::string, std::string, NameLess> formerNames = {{"MoveOverhead", "Move Overhead"}};
  auto& registry = optionRegistry();
  auto it = registry.find(name);
  if (it != registry.end()) return it->second.get();
  auto former = formerNames.find(name);
  if (former == formerNames.end()) return nullptr;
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

void setOption(const std::string& name, const std::string& text) {
  Option* option = findOption(name);
  if (!option) {
    auto created = std::make_unique<OptionString>(name, "");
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
  for (const auto& [name, option] : optionRegistry())
    std::cout << OutputSync::Lock << option->toInfoString() << std::endl << OutputSync::Unlock;
}

}  // namespace settings
