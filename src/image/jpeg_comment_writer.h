// Writing the comment segment of a JPEG file without ever losing the picture.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/shell.h"

namespace tavora {

enum JpegCommentResult {
  kCommentWritten = 0,
  kCommentCannotOpen = 1,      // told: "Cannot open for writing, Read only file?"
  kCommentNotJpeg = 3,         // silent
  kCommentReadFailed = 5,      // told why, the picture untouched
  kCommentNoTemporary = 6,     // told: "Cannot make a temporary file. CD-ROM?"
  kCommentTemporaryWrite = 7,  // told why (a full disk, ...), the picture untouched
  kCommentBadSegments = 9,     // told: "Error JPEG file. Cannot added a comment."
  kCommentTimes = 10,          // silent: written, but the times could not be set back
  kCommentTooLong = 11,        // told: the comment does not fit one segment
  kCommentFileChanged = 12,    // told: another program changed the picture meanwhile; kept
};

// Replaces every comment segment of the file by one holding the comment (none when it is empty),
// keeping all other bytes and the file's times. The new file is written beside the old one and
// renamed over it, so a failure leaves the original untouched. A picture that another program
// changed while the comment was written is left with that change, and the user told.
int WriteJpegComment(Shell* shell, const std::string& path, std::string_view comment);

// For tests: the same write with a hook called just before the new file replaces the old one;
// when it returns false the write is abandoned there (code 7, as a failed write), so a test can
// show what a late failure leaves behind or change the picture as another program would.
int WriteJpegCommentWithHook(
    Shell* shell, const std::string& path, std::string_view comment,
    const std::function<bool(const std::string& temporary)>& before_rename);

}  // namespace tavora
