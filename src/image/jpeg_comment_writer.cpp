#include "image/jpeg_comment_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "image/file_bytes.h"
#include "platform/paths.h"

namespace tavora {

namespace {

constexpr size_t kMaxCommentBytes = 65533;  // a segment length counts its own two bytes

// Closes a descriptor on every way out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool Close() {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

// Removes the temporary file unless the rename took it.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::string& path() const { return path_; }
  void Release() { path_.clear(); }

 private:
  std::string path_;
};

// The file the name leads to: replacing a symbolic link by the new file would cut the link and
// leave the picture it points at without the comment.
std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string result(real);
  std::free(real);
  return result;
}

void Append(std::vector<uint8_t>& out, const uint8_t* from, size_t count) {
  out.insert(out.end(), from, from + count);
}

void AppendComment(std::vector<uint8_t>& out, std::string_view comment) {
  const size_t length = comment.size() + 2;
  out.push_back(0xFF);
  out.push_back(0xFE);
  out.push_back(uint8_t(length >> 8));
  out.push_back(uint8_t(length));
  out.insert(out.end(), comment.begin(), comment.end());
}

// The file's bytes with every comment segment dropped and, when the comment is not empty, one
// new comment segment before the first segment whose marker is below 0xE0. Nothing when a
// segment does not start with 0xFF or runs past the end of the bytes.
std::optional<std::vector<uint8_t>> RewriteSegments(const std::vector<uint8_t>& data,
                                                    std::string_view comment) {
  std::vector<uint8_t> out;
  out.reserve(data.size() + comment.size() + 4);
  Append(out, data.data(), 2);  // start of image
  bool comment_due = !comment.empty();
  size_t pos = 2;
  while (pos < data.size()) {
    if (data[pos] != 0xFF) return std::nullopt;
    if (pos + 1 >= data.size()) return std::nullopt;
    const uint8_t marker = data[pos + 1];
    if (marker == 0xFF) {
      // A fill byte before a marker: kept, and the marker is read from the next byte.
      out.push_back(0xFF);
      ++pos;
      continue;
    }
    if (marker < 0xE0 && comment_due) {
      AppendComment(out, comment);
      comment_due = false;
    }
    // Start of scan and end of image: the rest is entropy data or trailing bytes, kept as is.
    if (marker == 0xDA || marker == 0xD9) {
      Append(out, data.data() + pos, data.size() - pos);
      return out;
    }
    // Markers without a length: temporary, restart, a stray start of image.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      Append(out, data.data() + pos, 2);
      pos += 2;
      continue;
    }
    if (pos + 4 > data.size()) return std::nullopt;
    const size_t length = size_t(data[pos + 2]) << 8 | data[pos + 3];
    if (length < 2 || length > data.size() - pos - 2) return std::nullopt;
    if (marker != 0xFE) Append(out, data.data() + pos, length + 2);
    pos += length + 2;
  }
  // The bytes end between segments before any table: the comment goes where the next would be.
  if (comment_due) AppendComment(out, comment);
  return out;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t wrote = write(fd, data, size);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += wrote;
    size -= size_t(wrote);
  }
  return true;
}

// The whole file from its descriptor, at most the picture size limit.
bool ReadAll(int fd, std::vector<uint8_t>& out) {
  out.clear();
  uint8_t chunk[32768];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    if (out.size() + size_t(got) > kMaxPictureFileBytes) {
      errno = EFBIG;
      return false;
    }
    out.insert(out.end(), chunk, chunk + got);
  }
}

// ".name.XXXXXX" beside the picture, the name shortened so the whole fits one path component.
std::string TemporaryPattern(const std::string& real_path) {
  std::string base = FileNameOf(real_path);
  constexpr size_t kNameMax = 255, kDecoration = 8;  // the leading dot and ".XXXXXX"
  if (base.size() > kNameMax - kDecoration) base.resize(kNameMax - kDecoration);
  const std::string folder = ContainingFolder(real_path);
  return (folder == "/" ? "" : folder) + "/." + base + ".XXXXXX";
}

// The user hears why, in the system's words; the picture itself was not touched.
int Failed(Shell* shell, const std::string& path, const char* what, int error, int code) {
  ShowMessage(shell,
              std::string(what) + ": " + std::strerror(error) + ". The picture is unchanged.", path,
              MessageIcon::kWarning);
  return code;
}

// Whether the file at path is still the one read: same file, size and modification time.
bool StillTheSame(const std::string& path, const struct stat& read) {
  struct stat now {};
  return stat(path.c_str(), &now) == 0 && now.st_dev == read.st_dev && now.st_ino == read.st_ino &&
         now.st_size == read.st_size && now.st_mtim.tv_sec == read.st_mtim.tv_sec &&
         now.st_mtim.tv_nsec == read.st_mtim.tv_nsec;
}

}  // namespace

int WriteJpegCommentWithHook(
    Shell* shell, const std::string& path, std::string_view comment,
    const std::function<bool(const std::string& temporary)>& before_rename) {
  const std::string real_path = RealPath(path);

  // A file nobody may write to is left alone even where the process could write it anyway (as
  // root), as a desktop program respects read-only files; and since the new file replaces the
  // old one by rename, the old file's own permission would otherwise never be asked.
  Fd file(open(real_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (file.get() < 0 || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    ShowMessage(shell, "Cannot open for writing, Read only file?", path, MessageIcon::kWarning);
    return kCommentCannotOpen;
  }

  uint8_t start[2];
  ssize_t got;
  do got = pread(file.get(), start, 2, 0);
  while (got < 0 && errno == EINTR);
  if (got != 2 || start[0] != 0xFF || start[1] != 0xD8) return kCommentNotJpeg;

  if (comment.size() > kMaxCommentBytes) {
    ShowMessage(shell, "The comment is too long for a JPEG file (at most 65533 bytes).", path,
                MessageIcon::kWarning);
    return kCommentTooLong;
  }

  std::vector<uint8_t> data;
  if (!ReadAll(file.get(), data))
    return Failed(shell, path, "The picture could not be read", errno, kCommentReadFailed);
  if (data.size() < 2) return kCommentReadFailed;
  file.Close();

  // The whole new file is made in memory first, so a bad file never gets a temporary file.
  std::optional<std::vector<uint8_t>> rewritten = RewriteSegments(data, comment);
  if (!rewritten) {
    ShowMessage(shell, "Error JPEG file. Cannot added a comment.", "Error", MessageIcon::kWarning);
    return kCommentBadSegments;
  }
  data.clear();
  data.shrink_to_fit();

  std::string pattern = TemporaryPattern(real_path);
  Fd temporary_fd(mkostemp(pattern.data(), O_CLOEXEC));
  if (temporary_fd.get() < 0) {
    ShowMessage(shell, "Cannot make a temporary file. CD-ROM?", ContainingFolder(real_path),
                MessageIcon::kWarning);
    return kCommentNoTemporary;
  }
  TemporaryFile temporary(pattern);

  // The new file takes the old one's owner and permission bits as far as the process and the file
  // system allow; failing that it stays readable and writable to the one who wrote it.
  if (fchown(temporary_fd.get(), info.st_uid, info.st_gid) != 0) {
    // Only root may give a file away; a user's own file stays theirs anyway.
  }
  if (fchmod(temporary_fd.get(), info.st_mode & 07777) != 0) {
    // Some file systems have no permission bits to set.
  }

  const char* kNotWritten = "The comment could not be written";
  if (!WriteAll(temporary_fd.get(), rewritten->data(), rewritten->size()))
    return Failed(shell, path, kNotWritten, errno, kCommentTemporaryWrite);
  // The times are set before the rename so the file appears with them; closing and syncing do
  // not touch them.
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  const bool times_kept = futimens(temporary_fd.get(), times) == 0;
  if (fsync(temporary_fd.get()) != 0 || !temporary_fd.Close())
    return Failed(shell, path, kNotWritten, errno, kCommentTemporaryWrite);
  if (before_rename && !before_rename(temporary.path())) return kCommentTemporaryWrite;
  // Another program's change since the picture was read would be lost by the rename.
  if (!StillTheSame(real_path, info)) {
    ShowMessage(shell,
                "The picture was changed by another program while the comment was written. "
                "It is left as that program saved it; add the comment again.",
                path, MessageIcon::kWarning);
    return kCommentFileChanged;
  }
  if (rename(temporary.path().c_str(), real_path.c_str()) != 0)
    return Failed(shell, path, kNotWritten, errno, kCommentTemporaryWrite);
  temporary.Release();

  // The rename itself lasts only once the folder is on disk too.
  Fd folder(open(ContainingFolder(real_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) fsync(folder.get());

  return times_kept ? kCommentWritten : kCommentTimes;
}

int WriteJpegComment(Shell* shell, const std::string& path, std::string_view comment) {
  return WriteJpegCommentWithHook(shell, path, comment, nullptr);
}

}  // namespace tavora
