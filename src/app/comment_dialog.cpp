/*
 * The "Add JPEG Comment" dialog and the step it runs on OK. The edited text is cut to 255 UTF-16
 * units without splitting a surrogate pair. It then becomes the picture's comment, which is
 * written into the left file and, when the right name is in the JPEG family, into the right file.
 * The per-file results stay on the dialog for the caller to read after exec returns.
 */
#include "app/comment_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>

#include "image/jpeg_comment_writer.h"
#include "image/picture_type.h"

namespace tavora {

namespace {

// The first 255 characters, not splitting a character made of two UTF-16 units.
QString LimitCharacters(QString text) {
  // Only text over the limit is cut. Example: with 256 units, where unit 254 is a high surrogate,
  // 254 units are kept, so both halves of the pair are dropped together.
  if (text.size() <= kDialogCommentCharacters) return text;
  qsizetype keep = kDialogCommentCharacters;
  if (text.at(keep - 1).isHighSurrogate()) --keep;
  return text.left(keep);
}

}  // namespace

CommentWriteResults ApplyPictureComment(Shell* shell, PictureState& picture,
                                        std::string_view text) {
  picture.SetComment(text);
  CommentWriteResults results;
  // The left file is written whatever its type. Both files receive picture.comment as SetComment
  // stored it, not the raw text.
  results.left = WriteJpegComment(shell, picture.left_name, picture.comment);
  if (PictureTypeMatches(picture.right_name, kJpegFamily)) {
    results.right = WriteJpegComment(shell, picture.right_name, picture.comment);
  }
  return results;
}

CommentDialog::CommentDialog(QWidget* parent, Shell* shell, PictureState& picture)
    : QDialog(parent), shell_(shell), picture_(picture) {
  setWindowTitle("Add JPEG Comment");

  auto* label = new QLabel("Comment:", this);
  edit_ = new QLineEdit(this);
  edit_->setObjectName("1507");
  edit_->setMaxLength(kDialogCommentCharacters);
  // The stored comment may be longer than the field allows, so it is cut the same way before it is
  // shown.
  edit_->setText(LimitCharacters(
      QString::fromUtf8(picture.comment.data(), qsizetype(picture.comment.size()))));
  label->setBuddy(edit_);

  auto* left = new QLabel(QString::fromStdString(picture.left_name), this);
  left->setObjectName("1209");
  auto* right = new QLabel(QString::fromStdString(picture.right_name), this);
  right->setObjectName("1210");

  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  auto* cancel = new QPushButton("CANCEL", this);
  connect(ok, &QPushButton::clicked, this, &CommentDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &CommentDialog::reject);

  auto* comment_row = new QHBoxLayout;
  comment_row->addWidget(label);
  comment_row->addWidget(edit_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(comment_row);
  layout->addWidget(left);
  layout->addWidget(right);
  layout->addLayout(buttons);
  setMinimumWidth(480);
}

void CommentDialog::accept() {
  // The QByteArray is held in a named variable so that the string_view passed on points into live
  // bytes for the whole call.
  const QByteArray text = LimitCharacters(edit_->text()).toUtf8();
  results_ = ApplyPictureComment(shell_, picture_, std::string_view(text.data(), text.size()));
  QDialog::accept();
}

int RunCommentDialog(QWidget* parent, Shell* shell, PictureState& picture) {
  CommentDialog dialog(parent, shell, picture);
  // results() is filled only when OK ran accept; after Cancel, both files keep -1.
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace tavora
