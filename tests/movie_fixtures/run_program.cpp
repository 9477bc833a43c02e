/*
 * Starts a helper program with posix_spawnp and waits for it. Its standard input is a pipe the
 * caller's feed writes to, or /dev/null; its standard output is a pipe read to the end, or
 * /dev/null; its error output goes to an unnamed temporary file that is read back after it exits.
 * Fd closes pipe ends on every return path, and SigpipeHeld keeps SIGPIPE off the calling thread
 * while feeding. The order of steps matters: the parent closes its copies of the child's pipe ends
 * right after spawning, finishes feeding or reading, then reaps the child and only then reads the
 * errors.
 */
#include "run_program.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>

// The parent's environment, handed to the child unchanged.
extern char** environ;

namespace tavora::fixtures {
namespace {

// Closes a descriptor once, whichever way the run ends.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  int get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  // -1 means no descriptor is held; Close and Reset rely on it so a descriptor is never closed
  // twice.
  int fd_ = -1;
};

// Loops because write may take only part of the buffer; EINTR is retried, and any other failure,
// including EPIPE once SIGPIPE is held, gives false.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;  // the program closed its input: it has failed or finished
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Reads until end of file, which only comes once every write end is closed, so the parent must
// close its own copy first. Errors other than EINTR end the reading silently.
void ReadAll(int fd, std::string* into) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    into->append(buffer, static_cast<size_t>(got));
  }
}

// A program that stops reading early must not kill the test with SIGPIPE: the signal is held
// back in this thread while feeding and a pending one is discarded afterwards.
class SigpipeHeld {
 public:
  // Blocks SIGPIPE for this thread only and keeps the old mask to restore.
  SigpipeHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~SigpipeHeld() {
    // Pending SIGPIPEs are taken only when the signal was not already blocked before; otherwise
    // they belong to the caller. With a zero timeout sigtimedwait takes one without waiting and
    // returns -1 once none is left.
    if (!sigismember(&previous_, SIGPIPE)) {
      const timespec no_wait{};
      while (sigtimedwait(&pipe_, nullptr, &no_wait) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t pipe_, previous_;
};

int WaitForExit(pid_t pid) {
  int status = 0;
  // waitpid is retried when interrupted; any other failure gives -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child killed by a signal also gives -1, so only a normal exit with 0 counts as success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool RunProgram(const std::vector<std::string>& argv, const InputFeed& feed, std::string* output,
                std::string* errors) {
  // The child could block on a full output pipe while the parent blocks feeding it, and neither
  // would go on.
  if (argv.empty() || (feed && output)) return false;

  // Error output goes to an unnamed file, so a talkative program never blocks on a full pipe.
  const std::unique_ptr<FILE, int (*)(FILE*)> error_file(std::tmpfile(), &std::fclose);
  if (!error_file) return false;
  Fd input_read, input_write, output_read, output_write;
  int ends[2];
  if (feed) {
    // O_CLOEXEC keeps the pipe ends out of the child; only the copies duplicated onto 0 and 1
    // survive the exec. An early return leaves closing to the Fd objects.
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    input_read.Reset(ends[0]);
    input_write.Reset(ends[1]);
  }
  if (output) {
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    output_read.Reset(ends[0]);
    output_write.Reset(ends[1]);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (feed) {
    posix_spawn_file_actions_adddup2(&actions, input_read.get(), STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (output) {
    posix_spawn_file_actions_adddup2(&actions, output_write.get(), STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // The child shares this file's offset, so the parent must rewind before reading it back.
  posix_spawn_file_actions_adddup2(&actions, fileno(error_file.get()), STDERR_FILENO);

  // The child starts with no signals blocked and SIGPIPE at its default.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, pipe_only;
  sigemptyset(&none);
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  // Without these the child would inherit the calling thread's signal mask and any ignored
  // SIGPIPE.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &pipe_only);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> arguments;
  // posix_spawnp takes non-const pointers; the strings are not changed and live as long as argv.
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);

  pid_t pid = -1;
  const int spawned =
      posix_spawnp(&pid, arguments[0], &actions, &attributes, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // Without closing these, the child closing its input would not fail our writes, and ReadAll
  // would never see end of file.
  input_read.Close();
  output_write.Close();

  bool fed = true;
  if (spawned == 0) {
    if (feed) {
      SigpipeHeld held;
      const int fd = input_write.get();
      // A feed that returns false makes the run fail even when the program exits with 0.
      fed = feed([fd](const void* data, size_t size) { return WriteAll(fd, data, size); });
      // Closing before waiting gives the child end of input; a reader that waits for it would
      // otherwise never exit.
      input_write.Close();
    }
    if (output) ReadAll(output_read.get(), output);
  }
  const int exit_code = spawned == 0 ? WaitForExit(pid) : -1;

  if (errors) {
    // The error file is empty when the program never started, so the reason is added here.
    if (spawned != 0) errors->append("cannot start " + argv[0] + "\n");
    std::rewind(error_file.get());
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, error_file.get())) > 0)
      errors->append(buffer, got);
  }
  return exit_code == 0 && fed;
}

}  // namespace tavora::fixtures
