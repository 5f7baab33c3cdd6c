// The option classes and the registry that holds them by name. Which options there are
// and what they do is the engine's option table; the registry stores their values,
// lists them and reads the values back by name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

enum OptionType : int32_t { Spin = 0, Check = 1, Button = 2, String = 3 };

class Option {
 public:
  Option(std::string name_, OptionType type_, std::string defaultValue_, std::string min_ = "", std::string max_ = "",
         bool hidden_ = false)
      : name(std::move(name_)),
        type(type_),
        defaultValue(std::move(defaultValue_)),
        min(std::move(min_)),
        max(std::move(max_)),
        hidden(hidden_) {}
  virtual ~Option() = default;
  // Takes a new value given as text; for a spin or a check, blanks before and after
  // it do not count.
  virtual void set(std::string text) = 0;

  std::string toUciString() const;
  std::string toInfoString();

  std::string name;
  OptionType type;
  std::string defaultValue;
  std::string min;
  std::string max;
  bool hidden;
};

class OptionSpin : public Option {
 public:
  OptionSpin(std::string name_, std::string defaultValue_, std::string min_, std::string max_, bool hidden_ = false)
      : Option(std::move(name_), Spin, std::move(defaultValue_), std::move(min_), std::move(max_), hidden_) {}
  void set(std::string text) override;
  // The default takes effect lazily, at the first read.
  int32_t get();

  static constexpr int32_t NOT_SET = INT32_MIN;
  int32_t value = NOT_SET;
};

class OptionCheck : public Option {
 public:
  OptionCheck(std::string name_, std::string defaultValue_)
      : Option(std::move(name_), Check, defaultValue_), value(defaultValue_ == "true") {}
  void set(std::string text) override;

  bool value;
};

class OptionString : public Option {
 public:
  OptionString(std::string name_, std::string defaultValue_)
      : Option(std::move(name_), String, defaultValue_), value(defaultValue_) {}
  void set(std::string text) override;

  std::string value;
};

class OptionButton : public Option {
 public:
  explicit OptionButton(std::string name_, bool hidden_ = false)
      : Option(std::move(name_), Button, "", "", "", hidden_) {}
  void set(std::string) override {}
};

// The value of a spin option given as text, blanks around it allowed: a whole number
// outside the declared range is held to it, anything else (a fraction, "1e3", "64abc",
// nothing) is refused. Either is said in a diagnostic line. Every spin value from
// outside (setoption, the settings file, "setvalue", XBoard's "option") comes here.
std::optional<int32_t> spinValue(const Option& option, std::string_view text);
// The declared range of a spin option, which every value of it keeps to.
int32_t clampToRange(const Option& option, int64_t value);

// Option names are compared without regard to case, as the UCI protocol says, and the
// listing comes in that order.
struct NameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using Registry = std::map<std::string, std::unique_ptr<Option>, NameLess>;
Registry& optionRegistry();
// Registers an option; `formerName`, when given, is a name it still answers to.
Option& add(std::unique_ptr<Option> option, const char* formerName = nullptr);

// Values of registered options by name (any case).
int32_t getInt(const std::string& name);
bool getBool(const std::string& name);
std::string getString(const std::string& name);  // empty for an unknown name
// Stores a value from text, registering an unknown name as a string option first.
void store(const std::string& name, const std::string& text);
// The option of that name in any case, or of a former name it still answers to;
// null when there is none.
Option* findOption(const std::string& name);

// One locked line per option: the UCI listing (not hidden ones) and the info listing (all).
void listUci();
void listInfo();

}  // namespace settings
