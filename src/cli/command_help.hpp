#pragma once
// The help of a program with commands: `shf --help` lists every command,
// nested ones too ("list nuclei"), one line each, in place of CLI11's list
// of the first level.
#include <CLI/CLI.hpp>
#include <string>

namespace shf::cli {

class CommandListFormatter : public CLI::Formatter {
 public:
  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override;
};

// The lines "  list nuclei    description" of every command below app that
// takes no further command, in the order they were added.
std::string command_list(const CLI::App& app, std::size_t width);

}  // namespace shf::cli
