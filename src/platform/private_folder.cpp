/*
 * Finds or makes a per-user folder and writes whole files into it. PrivateFolder picks a base,
 * creates the folder with mode 0700 and then checks whatever stands at that path through
 * OwnFolder, whether it was just made or already there. WritePrivateFile takes such a folder and
 * writes through a temporary name that is renamed into place.
 */
#include "platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavora {

namespace {

// A folder the user alone owns and enters, when `path` names one.
bool OwnFolder(const std::string& path, std::string* why) {
  // lstat judges a symbolic link itself, so a link to a folder fails the S_ISDIR test.
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    if (why) *why = path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    if (why) *why = path + " is not a folder";
    return false;
  }
  if (st.st_uid != geteuid()) {
    if (why) *why = path + " belongs to another user";
    return false;
  }
  // Any group or other permission bit refuses the folder; mode 0750 fails, 0700 passes.
  if ((st.st_mode & 077) != 0) {
    if (why) *why = path + " is open to other users";
    return false;
  }
  return true;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

std::string PrivateFolder(std::string* error) {
  std::string base = Environment("XDG_RUNTIME_DIR"), name = "tavora";
  // No reason is collected for the runtime folder: a failure there only means falling back.
  if (base.empty() || !OwnFolder(base, nullptr)) {
    base = Environment("TMPDIR");
    // A relative TMPDIR is ignored; the uid in the name keeps users of a shared base apart.
    if (base.empty() || base[0] != '/') base = "/tmp";
    name = "tavora-" + std::to_string(geteuid());
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // Trailing slashes are trimmed first, so a base of "/" gives "/tavora-1000" rather than
  // "//tavora-1000".
  const std::string folder = (base == "/" ? "" : base) + "/" + name;
  // EEXIST is accepted here; the existing path must then pass the ownership check below.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = folder + ": " + std::strerror(errno);
    return {};
  }
  std::string why;
  if (!OwnFolder(folder, &why)) {
    if (error) *error = why;
    return {};
  }
  return folder;
}

bool WritePrivateFile(const std::string& folder, const std::string& name, const void* data,
                      size_t size) {
  // A name containing '/' is refused so the file lands in the folder itself.
  if (folder.empty() || name.empty() || name.find('/') != std::string::npos) return false;
  std::string temporary = folder + "/." + name + ".XXXXXX";
  const int fd = mkstemp(temporary.data());  // 0600, a new name of its own
  if (fd < 0) return false;
  const auto* bytes = static_cast<const char*>(data);
  bool ok = true;
  for (size_t done = 0; ok && done < size;) {
    const ssize_t n = write(fd, bytes + done, size - done);
    // An interrupted write is retried; a result of 0 counts as failure and ends the loop.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  // close runs even after a failed write, so the descriptor is released; a close error also fails
  // the write.
  ok = close(fd) == 0 && ok;
  // rename() replaces whatever the name held, a link included, without following it.
  ok = ok && std::rename(temporary.c_str(), (folder + "/" + name).c_str()) == 0;
  // After a successful rename the temporary name is gone; on any failure it is removed here.
  if (!ok) unlink(temporary.c_str());
  return ok;
}

}  // namespace tavora
