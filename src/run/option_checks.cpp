#include "run/option_checks.h"

#include <charconv>
#include <string_view>
#include <utility>

#include "model/structure.h"
#include "presets/preset_tables.h"

namespace tessaline {

std::optional<std::int64_t> WholeNumber(const std::string& text, std::int64_t low,
                                        std::int64_t high) {
  std::int64_t value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

std::string Joined(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::string_view name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

std::vector<std::string_view> StructureNames(bool presetsOnly) {
  std::vector<std::string_view> names;
  for (const StructureRule& rule : StructureRules()) {
    if (!presetsOnly || PresetFor(rule.structure) != nullptr) names.push_back(rule.name);
  }
  return names;
}

std::vector<std::string_view> FormNames() {
  std::vector<std::string_view> names;
  for (int f = 0; f < kInteractionFormCount; ++f) {
    names.push_back(FormName(static_cast<InteractionForm>(f)));
  }
  return names;
}

CLI::Validator Accepting(std::function<bool(const std::string&)> accepts, std::string accepted) {
  return CLI::Validator(
      [accepts = std::move(accepts), accepted = std::move(accepted)](std::string& text) {
        return accepts(text) ? std::string() : "'" + text + "' is not " + accepted;
      },
      "");
}

CLI::Validator WholeNumberFrom(std::int64_t low, std::int64_t high) {
  return Accepting(
      [low, high](const std::string& text) { return WholeNumber(text, low, high).has_value(); },
      "a whole number from " + std::to_string(low) + " to " + std::to_string(high));
}

CLI::Validator NameAmong(const std::vector<std::string_view>& names, const std::string& what) {
  return Accepting(
      [names](const std::string& text) {
        for (std::string_view name : names) {
          if (text == name) return true;
        }
        return false;
      },
      what + Joined(names));
}

CLI::Validator FileName() {
  return Accepting([](const std::string& text) { return !text.empty(); }, "a file name");
}

namespace {

// Whether a and b are at most one edit apart: one letter more or less, one changed, or two
// neighbours swapped.
bool OneEditApart(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  std::size_t k = 0;
  while (k < a.size() && a[k] == b[k]) ++k;
  if (a.size() < b.size()) return a.substr(k) == b.substr(k + 1);
  if (k == a.size()) return true;
  if (a.substr(k + 1) == b.substr(k + 1)) return true;
  return k + 1 < a.size() && a[k] == b[k + 1] && a[k + 1] == b[k] &&
         a.substr(k + 2) == b.substr(k + 2);
}

}  // namespace

std::string ParseRefusal(const CLI::App& app, const CLI::ParseError& error,
                         const std::string& help) {
  std::string refusal = error.what();
  for (const std::string& given : app.remaining()) {
    if (given.size() < 3 || given.compare(0, 2, "--") != 0) continue;
    const std::string name = given.substr(2, given.find('=') - 2);
    for (const CLI::Option* option : app.get_options()) {
      for (const std::string& known : option->get_lnames()) {
        if (known != name && OneEditApart(name, known)) {
          return refusal + "; did you mean --" + known + "? (see " + help + ")";
        }
      }
    }
  }
  return refusal + " (see " + help + ")";
}

}  // namespace tessaline
