#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline {

// The checks and name lists that the command lines of tessaline-run and tessaline-sweep share.

// The whole text as a decimal integer in [low, high], or nothing.
std::optional<std::int64_t> WholeNumber(const std::string& text, std::int64_t low,
                                        std::int64_t high);

// "a, b, c".
std::string Joined(const std::vector<std::string_view>& names);

// The Structures' names in table order; only those with a preset when presetsOnly.
std::vector<std::string_view> StructureNames(bool presetsOnly);
std::vector<std::string_view> FormNames();  // "E", "PE", "PES", "PESE"

// A check whose message, after CLI11's "--option: ", says what was given and what is taken.
CLI::Validator Accepting(std::function<bool(const std::string&)> accepts, std::string accepted);
CLI::Validator WholeNumberFrom(std::int64_t low, std::int64_t high);
CLI::Validator NameAmong(const std::vector<std::string_view>& names, const std::string& what);
// A path option's value: anything but the empty text, which names no file.
CLI::Validator FileName();

// The refusal of a command line that CLI11 could not read: its message, then, for an option
// given that is not one of `app`'s but one edit (a letter more, less, changed, or two swapped)
// away from one of them, "; did you mean --steps?", then `help`, as " (see --help)".
std::string ParseRefusal(const CLI::App& app, const CLI::ParseError& error,
                         const std::string& help);

}  // namespace tessaline
