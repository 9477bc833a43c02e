#include "slideshow/file_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

#include "platform/paths.h"

namespace tavora {

namespace {

// The file a name leads to: replacing a symbolic link by the new file would cut the link and
// leave the list it points at unchanged.
std::string RealTarget(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string result(real);
  std::free(real);
  return result;
}

bool ReadAllFrom(int fd, std::string& out) {
  char chunk[65536];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out.append(chunk, size_t(got));
  }
}

bool WriteAllTo(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t put = write(fd, data.data(), data.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(size_t(put));
  }
  return true;
}

// A new file made here with O_EXCL, so nobody else's file is ever taken over; the mode is the
// one any new file gets (the user's umask applies).
int MakeTemporary(const std::string& target, std::string& name) {
  const size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  constexpr size_t kNameMax = 255, kDecoration = 8;  // the leading dot and ".XXXXXX"
  if (base.size() > kNameMax - kDecoration) base.resize(kNameMax - kDecoration);
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = folder + "." + base + ".";
    for (int i = 0; i < 6; ++i) name.push_back(kLetters[pick(random)]);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

FileRewrite::~FileRewrite() {
  if (fd_ >= 0) close(fd_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool FileRewrite::Open(const std::string& path) {
  if (path.empty() || fd_ >= 0) return false;
  target_ = RealTarget(path);
  old_content_.clear();
  struct stat info {};
  const int old_fd = open(target_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (old_fd < 0 && errno != ENOENT) return false;
  if (old_fd >= 0) {
    // A file nobody may write to is left alone even where the process could replace it anyway
    // (as root, or since rename asks only the folder), as a desktop program respects read-only
    // files.
    const bool ok = fstat(old_fd, &info) == 0 && S_ISREG(info.st_mode) &&
                    (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
                    ReadAllFrom(old_fd, old_content_);
    close(old_fd);
    if (!ok) return false;
  }
  fd_ = MakeTemporary(target_, temporary_);
  if (fd_ < 0) {
    temporary_.clear();
    return false;
  }
  if (old_fd >= 0) {
    // The list keeps its owner and permission bits as far as the process may give them.
    if (fchown(fd_, info.st_uid, info.st_gid) != 0) {
      // Only root may give a file away; a user's own file stays theirs anyway.
    }
    if (fchmod(fd_, info.st_mode & 07777) != 0) {
      // Some file systems have no permission bits to set.
    }
  }
  return true;
}

bool FileRewrite::Commit(std::string_view content) {
  if (fd_ < 0) return false;
  const bool written = WriteAllTo(fd_, content) && fsync(fd_) == 0;
  const bool closed = close(fd_) == 0;
  fd_ = -1;
  if (!written || !closed) return false;
  if (rename(temporary_.c_str(), target_.c_str()) != 0) return false;
  temporary_.clear();
  // The rename itself lasts only once the folder is on disk too.
  const int folder = open(ContainingFolder(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

}  // namespace tavora
