#include "cli/command_help.hpp"

#include <vector>

namespace shf::cli {

namespace {

void leaves(const CLI::App& app, const std::string& prefix, std::vector<std::pair<std::string, std::string>>& out) {
  for (const CLI::App* sub : app.get_subcommands({})) {
    if (sub->get_name().empty() || sub->get_group().empty()) continue;  // option groups, hidden commands
    const std::string name = prefix + sub->get_name();
    if (sub->get_subcommands({}).empty())
      out.emplace_back(name, sub->get_description());
    else
      leaves(*sub, name + " ", out);
  }
}

}  // namespace

std::string command_list(const CLI::App& app, std::size_t width) {
  std::vector<std::pair<std::string, std::string>> commands;
  leaves(app, "", commands);
  std::string out;
  for (const auto& [name, description] : commands) {
    std::string line = "  " + name;
    line += name.size() + 2 < width ? std::string(width - name.size() - 2, ' ') : std::string("  ");
    out += line + description + "\n";
  }
  return out;
}

std::string CommandListFormatter::make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const {
  if (app->get_parent() != nullptr) return CLI::Formatter::make_subcommands(app, mode);
  return "\nCommands (" + app->get_name() + " COMMAND --help for each one's options):\n" +
         command_list(*app, get_column_width());
}

}  // namespace shf::cli
