/*
 * Runs programs as child processes and reports how they ended. RunProgram does the whole round: it
 * forks, supplies the input, gathers both outputs through pipes until they close or the time limit
 * passes, then reaps the child. StartProgram and WaitProgram split that round for a child that
 * must run while the test acts, and keep none of its output. Both ways prepare the child in Exec
 * and read its end in Decode. A child that fails before its program starts exits with 127.
 */
#include "tests/e2e/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// The emulator that starts a cross build's programs; none for a native build.
#ifndef QV_EMULATOR
#define QV_EMULATOR ""
#endif

namespace qv::e2e {
namespace {

[[noreturn]] void Die(const char* what) {
  // Taken before the writes, which may change errno.
  const char* text = std::strerror(errno);
  (void)!write(2, what, std::strlen(what));
  (void)!write(2, ": ", 2);
  (void)!write(2, text, std::strlen(text));
  // Not exit(): the forked child has copies of the test's stdio buffers and exit handlers, which
  // must not run a second time.
  _exit(127);
}

// Whether `binary` is a program for the machine this test is built for, as its ELF header's
// class, byte order and machine tell.
bool SameMachineAsThis(const std::string& binary) {
  const auto header = [](const char* path) {
    std::ifstream file(path, std::ios::binary);
    char bytes[20] = {};
    file.read(bytes, sizeof bytes);
    // Bytes 4 and 5 are the class and byte order, 18 and 19 the machine, so 20 bytes are enough. A
    // shorter, unreadable or non-ELF file gives an empty string.
    return file && std::memcmp(bytes, "\177ELF", 4) == 0
               ? std::string(bytes + 4, 2) + std::string(bytes + 18, 2)
               : std::string();
  };
  const std::string own = header("/proc/self/exe");
  // Two empty headers must not count as equal, as where there is no /proc.
  return !own.empty() && header(binary.c_str()) == own;
}

// In the child: sets up and replaces itself with the program.
[[noreturn]] void Exec(const std::string& binary, const std::string& dir, const RunOptions& o,
                       int input_fd, int out_fd, int err_fd) {
  if (chdir(dir.c_str()) != 0) Die("chdir");
  // As from an interactive shell, whatever the tester's own start ignored or blocked.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(s, SIG_DFL);
  // The blocked mask survives execve just as ignored signals do.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (dup2(input_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) Die("dup2");
  // A stoppable child gets only its own process group and stays in the test's session, because the
  // default action of a terminal stop is dropped for an orphaned group, which a new session would
  // make. Otherwise it leads a new session, which TIOCSCTTY requires; the ioctl uses descriptor 0,
  // so it must follow dup2.
  if (o.terminal >= 0 && o.stoppable) {
    if (setpgid(0, 0) != 0) Die("setpgid");
  } else if (o.terminal >= 0 && (setsid() < 0 || ioctl(0, TIOCSCTTY, 0) != 0)) {
    Die("terminal");
  }
  // A signal whose default dumps core must leave no core file in the kit.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  if (o.file_size_limit) {
    const rlimit limit{static_cast<rlim_t>(*o.file_size_limit),
                       static_cast<rlim_t>(*o.file_size_limit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) Die("setrlimit");
  }
  std::vector<std::string> env = {"PATH=/usr/bin:/bin:/usr/sbin:/sbin"};
  env.insert(env.end(), o.env.begin(), o.env.end());
  // Pointers are taken only once env is complete, since growing it could move the strings. The
  // same holds for args below.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> args;
  if (o.unprivileged && geteuid() == 0) {
    args = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  }
  for (auto& word : ProgramCommand(binary)) args.push_back(std::move(word));
  args.insert(args.end(), o.args.begin(), o.args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // execve searches no PATH, and a relative program path is resolved in dir, after the chdir.
  execve(argv[0], argv.data(), envp.data());
  Die("execve");
}

int InputFd(const RunOptions& o, int* writer) {
  *writer = -1;
  // /dev/null gives end of file at once, while an empty pipe with an open writer keeps a reader
  // waiting.
  if (o.input.empty() && !o.input_stays_open) return open("/dev/null", O_RDONLY);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
  *writer = pipe_fds[1];
  return pipe_fds[0];
}

RunResult Decode(int status, const rusage& usage) {
  RunResult result;
#ifdef __APPLE__
  result.max_rss_kb = usage.ru_maxrss / 1024;  // Darwin counts bytes, Linux kilobytes
#else
  result.max_rss_kb = usage.ru_maxrss;
#endif
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace

std::vector<std::string> ProgramCommand(const std::string& binary) {
  // Two words here tell callers that the program needs the emulator; a program for another
  // machine, such as the host's own shell, is started directly.
  if (*QV_EMULATOR != '\0' && SameMachineAsThis(binary)) return {QV_EMULATOR, binary};
  return {binary};
}

RunResult RunProgram(const std::string& binary, const std::string& dir, const RunOptions& o) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  int input_writer;
  const int input_fd = InputFd(o, &input_writer);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    // With its own copy of the writer open, the child would never see its input end.
    if (input_writer >= 0) close(input_writer);
    Exec(binary, dir, o, input_fd, out_pipe[1], err_pipe[1]);
  }
  // Reads below reach end of file only when no write end is left, the parent's included.
  close(out_pipe[1]);
  close(err_pipe[1]);
  close(input_fd);
  if (input_writer >= 0 && !o.input_stays_open) {
    (void)!write(input_writer, o.input.data(), o.input.size());
    close(input_writer);
    // Keeps the close after wait4 from hitting a descriptor number reused since.
    input_writer = -1;
  }
  std::string out, err;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(o.time_limit_seconds);
  int open_fds = 2;
  while (open_fds > 0 && std::chrono::steady_clock::now() < deadline) {
    // Waking at least once a second lets the loop check the deadline while the child is silent.
    if (poll(fds, 2, 1000) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // A closed pipe may report POLLHUP without POLLIN, and only the read of 0 bytes retires it.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips entries with a negative descriptor.
        fds[i].fd = -1;
        --open_fds;
      } else {
        (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) {
      kill(pid, SIGKILL);  // it hung: the test fails on the result
      close(f.fd);
    }
  int status = 0;
  rusage usage{};
  // wait4 gives this child's own usage, where getrusage would mix in children reaped earlier.
  wait4(pid, &status, 0, &usage);
  // Held until the child is reaped, so that an input meant to stay open does so for its whole run.
  if (input_writer >= 0) close(input_writer);
  RunResult result = Decode(status, usage);
  result.out = std::move(out);
  result.err = std::move(err);
  return result;
}

pid_t StartProgram(const std::string& binary, const std::string& dir, const RunOptions& o) {
  int input_writer;
  const int input_fd = InputFd(o, &input_writer);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_WRONLY);
    // Exec does not return, so the next line is reached only without a terminal.
    if (o.terminal >= 0) Exec(binary, dir, o, o.terminal, o.terminal, null_fd);
    Exec(binary, dir, o, input_fd, null_fd, null_fd);
  }
  close(input_fd);
  if (input_writer >= 0) close(input_writer);
  return pid;
}

// Waits without a time limit, and once per pid, since the child is reaped here.
RunResult WaitProgram(pid_t pid) {
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return Decode(status, usage);
}

void AssembleKit(const std::string& dir) {
  const std::string command_dir = dir;
  const pid_t pid = fork();
  if (pid == 0) {
    // Unlike Exec, this passes on the tester's own environment. A failed start gives 127, which
    // throws below like a failure of the tool itself.
    execl(QV_ASSEMBLE_KIT_BIN, QV_ASSEMBLE_KIT_BIN, command_dir.c_str(), QV_VERIFY_BIN,
          QV_DEFINE_BIN, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("assemble_kit");
}

std::string VerifierBinary() { return QV_VERIFY_BIN; }
std::string DefinerBinary() { return QV_DEFINE_BIN; }

}  // namespace qv::e2e
