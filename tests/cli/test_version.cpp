// The version and what the programs say about themselves: `shf --version`,
// `shf --help` with every command, `shf run --quiet`, and "program" and
// "schema_version" in every JSON document.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <cctype>
#include <string>

#include "cli/force_json.hpp"
#include "cli/result_json.hpp"
#include "cli/test_shf_run.hpp"
#include "cli/version.hpp"
#include "model/force.hpp"

namespace shf::cli {
namespace {

using nlohmann::json;

// Dot-separated parts, each made of the characters allowed and not empty.
bool dotted(const std::string& text, bool digits_only) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find('.', start), text.size());
    if (end == start) return false;
    for (std::size_t i = start; i < end; ++i)
      if (!(digits_only ? std::isdigit(static_cast<unsigned char>(text[i]))
                        : std::isalnum(static_cast<unsigned char>(text[i]))))
        return false;
    if (end == text.size()) return true;
    start = end + 1;
  }
}

TEST(Version, IsSemVerAndPep440) {
  // X.Y.Z, then build metadata / a local version label: g<commit>, the
  // commits since a tag, dirty.
  const std::string v = version();
  const std::size_t plus = v.find('+');
  const std::string core = v.substr(0, plus);
  EXPECT_TRUE(dotted(core, true) && std::count(core.begin(), core.end(), '.') == 2) << v;
  if (plus != std::string::npos) {
    EXPECT_TRUE(dotted(v.substr(plus + 1), false)) << v;
  }
  EXPECT_EQ(program_json(), json({{"name", "shf"}, {"version", version()}}));
}

TEST(Version, EveryResultDocumentSaysWhoWroteIt) {
  Result r;
  r.settings.method = Method::Program;
  r.nucleus = make_nucleus(8, 8);
  r.channels = channel_table(3);
  const json doc = result_json(r);
  EXPECT_EQ(doc["program"], program_json());
  EXPECT_EQ(doc["schema_version"], kSchemaVersion);
}

TEST(ShfProgram, PrintsItsVersion) {
  test::ShfRun shf;
  test::run_shf(shf, {"--version"});
  EXPECT_EQ(shf.status, 0) << shf.err;
  EXPECT_EQ(shf.out, std::string("shf ") + version() + "\n");
  EXPECT_TRUE(shf.files.empty());
}

TEST(ShfProgram, HelpListsEveryCommandOnOneLine) {
  test::ShfRun shf;
  test::run_shf(shf, {"--help"});
  EXPECT_EQ(shf.status, 0) << shf.err;
  for (const std::string command : {"run", "list nuclei", "list forces"}) {
    // "  COMMAND   Description ...", one line.
    const std::size_t at = shf.out.find("\n  " + command + "  ");
    ASSERT_NE(at, std::string::npos) << command << "\n" << shf.out;
    const std::size_t text = shf.out.find_first_not_of(' ', at + 3 + command.size());
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(shf.out[text]))) << command;
    EXPECT_GT(shf.out.find('\n', text), text + 10) << command;
  }
  EXPECT_NE(shf.out.find("--version"), std::string::npos);
}

TEST(ShfProgram, QuietRunWritesItsFilesAndNothingOnStandardOutput) {
  const std::vector<std::string> run = {"run", "--nucleus", "16O", "--method", "program", "--ndim", "4",
                                        "--basis-iterations", "3", "--mesh-iterations", "0", "--threads", "1"};
  test::ShfRun quiet;
  std::vector<std::string> args = run;
  args.push_back("--quiet");
  test::run_shf(quiet, args, /*stderr_terminal=*/true);
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");  // no progress bar, although standard error is a terminal
  EXPECT_EQ(quiet.files.size(), 2u);
  // With --json - the document is what was asked for.
  test::ShfRun json_run;
  args.insert(args.end(), {"--json", "-"});
  test::run_shf(json_run, args);
  EXPECT_EQ(json_run.status, 0) << json_run.err;
  const json doc = json::parse(json_run.out);
  EXPECT_EQ(doc["program"], program_json());
  EXPECT_EQ(doc["schema_version"], kSchemaVersion);
}

TEST(ShfProgram, ForceListSaysWhoWroteIt) {
  test::ShfRun shf;
  test::run_shf(shf, {"list", "forces", "--json"});
  ASSERT_EQ(shf.status, 0) << shf.err;
  const json doc = json::parse(shf.out);
  EXPECT_EQ(doc["program"], program_json());
  EXPECT_EQ(doc["schema_version"], kSchemaVersion);
  json forces = json::array();
  for (const Force& f : built_in_forces()) forces.push_back(force_json(f));
  EXPECT_EQ(doc["forces"], forces);
  // Each entry is a force file.
  EXPECT_EQ(force_json(force_from_json(doc["forces"][0])), doc["forces"][0]);
}

}  // namespace
}  // namespace shf::cli
