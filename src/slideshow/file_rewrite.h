// Rewriting a text file so that nothing is lost: the new content goes to a temporary file beside
// it, which replaces the file by rename only once it is whole on disk. Any failure before that
// leaves the file exactly as it was.
#pragma once

#include <string>
#include <string_view>

namespace tavora {

class FileRewrite {
 public:
  FileRewrite() = default;
  ~FileRewrite();
  FileRewrite(const FileRewrite&) = delete;
  FileRewrite& operator=(const FileRewrite&) = delete;

  // Reads the file's content (none when it does not exist yet) and makes the temporary file.
  // False when the file cannot be read, is not a plain file, is marked read-only, or no
  // temporary file can be made in its folder.
  bool Open(const std::string& path);
  const std::string& old_content() const { return old_content_; }

  // Writes content in place of the old and renames it over the file. False on any failure.
  bool Commit(std::string_view content);

 private:
  std::string target_;     // the file itself, symbolic links followed
  std::string temporary_;  // removed unless the rename took it
  int fd_ = -1;
  std::string old_content_;
};

}  // namespace tavora
