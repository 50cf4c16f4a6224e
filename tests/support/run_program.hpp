#pragma once
// Runs the built program in a fresh temporary directory and collects what it
// leaves: standard output, exit status and the files it created.
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace shf::test {

struct ProgramRun {
  std::string dir;
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, or -1 when killed by a signal
  int signal = 0;
  std::vector<std::string> files;

  std::string file(const std::string& name) const {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

inline std::string slurp_fd(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
  return s;
}

// Runs the program with the arguments in a new directory below /tmp (or in
// `dir` when given). Extra environment entries are NAME=VALUE strings.
inline ProgramRun run_program(const std::vector<std::string>& args, std::string dir = "",
                              const std::vector<std::string>& env = {}) {
  ProgramRun run;
  if (dir.empty()) {
    char tmpl[] = "/tmp/shf_run_XXXXXX";
    dir = mkdtemp(tmpl);
  }
  run.dir = dir;
  const std::string out_path = dir + "/../" + dir.substr(dir.rfind('/') + 1) + ".stdout";
  const std::string err_path = out_path + ".err";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int fo = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fe = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fo, 1);
    dup2(fe, 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(SHF_EXE));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(SHF_EXE, argv.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) run.signal = WTERMSIG(wstatus);
  const int fo = open(out_path.c_str(), O_RDONLY);
  run.out = slurp_fd(fo);
  close(fo);
  const int fe = open(err_path.c_str(), O_RDONLY);
  run.err = slurp_fd(fe);
  close(fe);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* ent = readdir(d)) {
      const std::string name = ent->d_name;
      if (name != "." && name != "..") run.files.push_back(name);
    }
    closedir(d);
  }
  return run;
}

// Removes a directory made by run_program and the files in it.
inline void remove_run(const ProgramRun& run) {
  for (const std::string& f : run.files) unlink((run.dir + "/" + f).c_str());
  rmdir(run.dir.c_str());
}

}  // namespace shf::test
