// The "Add JPEG Comment" dialog: edits the picture comment and writes it into the JPEG files of
// the pair.
#pragma once

#include <QDialog>
#include <string>
#include <string_view>

#include "platform/shell.h"
#include "state/view_state.h"

class QLineEdit;

namespace tavora {

// The longest comment the dialog takes, in characters.
constexpr int kDialogCommentCharacters = 255;

// What writing the comment did to each file: a JpegCommentResult, or -1 when the file was not
// written (a right file outside the JPEG family, or the dialog not confirmed).
struct CommentWriteResults {
  int left = -1;
  int right = -1;
};

// The dialog's confirmation without the widgets: the text becomes the picture comment and is
// written into the left file, and into the right file too when its name is a JPEG's.
CommentWriteResults ApplyPictureComment(Shell* shell, PictureState& picture, std::string_view text);

class CommentDialog : public QDialog {
 public:
  CommentDialog(QWidget* parent, Shell* shell, PictureState& picture);

  // "OK": takes the edit field's text (at most 255 characters), writes it, closes accepted.
  void accept() override;

  QLineEdit* edit() const { return edit_; }
  const CommentWriteResults& results() const { return results_; }

 private:
  Shell* shell_;
  PictureState& picture_;
  QLineEdit* edit_;
  CommentWriteResults results_;
};

// Shows the dialog modally; nonzero when the comment was written, so the caller reloads the pair.
int RunCommentDialog(QWidget* parent, Shell* shell, PictureState& picture);

}  // namespace tavora
