#pragma once
// Runs the built program in a fresh temporary directory and collects what it
// leaves: standard output, exit status and the files it created.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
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

// What the child process sets up before it starts the program.
struct ChildSetup {
  // setrlimit(resource, {value, value}) for each entry.
  std::vector<std::pair<int, rlim_t>> limits;
  // Standard output: a file (collected in ProgramRun::out), closed, /dev/full,
  // or a pipe whose reading end is already closed.
  enum class Out { file, closed, full, broken_pipe };
  Out out = Out::file;
  // Further descriptors (0 or 2) closed before the program starts.
  std::vector<int> closed;
  // A pending alarm (kept across exec) that turns a program blocked for this
  // many seconds into a SIGALRM; 0 for none.
  unsigned watchdog = 0;
  // The program run: the 72Ge program unless given.
  const char* program = SHF_EXE;
};

// Runs the program with the arguments in a new directory below /tmp (or in
// `dir` when given). Extra environment entries are NAME=VALUE strings.
inline ProgramRun run_program(const std::vector<std::string>& args, std::string dir,
                              const std::vector<std::string>& env, const ChildSetup& setup) {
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
    dup2(fe, 2);
    switch (setup.out) {
      case ChildSetup::Out::file:
        dup2(fo, 1);
        break;
      case ChildSetup::Out::closed:
        close(1);
        break;
      case ChildSetup::Out::full: {
        const int full = open("/dev/full", O_WRONLY);
        if (full < 0 || dup2(full, 1) != 1) _exit(127);
        close(full);
        break;
      }
      case ChildSetup::Out::broken_pipe: {
        int p[2];
        if (pipe(p) != 0 || dup2(p[1], 1) != 1) _exit(127);
        close(p[0]);
        close(p[1]);
        break;
      }
    }
    close(fo);
    close(fe);
    for (int fd : setup.closed) close(fd);
    for (const auto& [resource, value] : setup.limits) {
      const rlimit lim{value, value};
      if (setrlimit(resource, &lim) != 0) _exit(127);
    }
    if (setup.watchdog > 0) alarm(setup.watchdog);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(setup.program));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(setup.program, argv.data());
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

inline ProgramRun run_program(const std::vector<std::string>& args, std::string dir = "",
                              const std::vector<std::string>& env = {}) {
  return run_program(args, std::move(dir), env, ChildSetup{});
}

// Removes a directory made by run_program and the files in it.
inline void remove_run(const ProgramRun& run) {
  for (const std::string& f : run.files) unlink((run.dir + "/" + f).c_str());
  rmdir(run.dir.c_str());
}

}  // namespace shf::test
