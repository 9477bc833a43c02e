#include "platform/qt/qt_settings.h"

#include <QByteArray>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavora {
namespace {

QString KeyOf(std::string_view name) {
  return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

std::string DefaultConfigFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
}

// Text that is not valid UTF-8 (a file name in a legacy encoding) would be altered by a QString;
// it is kept as bytes instead, which the INI file holds exactly.
QVariant ToVariant(std::string_view value) {
  const QByteArray bytes(value.data(), qsizetype(value.size()));
  const QString text = QString::fromUtf8(bytes);
  if (text.toUtf8() == bytes) return text;
  return bytes;
}

std::string FromVariant(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::QByteArray:
      return value.toByteArray().toStdString();
    case QMetaType::QStringList:
      // A hand-edited line with unquoted commas reads as a list; it meant the whole line.
      return value.toStringList().join(u',').toStdString();
    default:
      return value.toString().toStdString();
  }
}

}  // namespace

QtSettingsStore::QtSettingsStore(const std::string& config_folder)
    : file_path_((config_folder.empty() ? DefaultConfigFolder() : config_folder) +
                 "/Quellin/tavora.conf"),
      settings_(
          std::make_unique<QSettings>(QString::fromStdString(file_path_), QSettings::IniFormat)) {}

QtSettingsStore::~QtSettingsStore() = default;

std::string QtSettingsStore::GetString(std::string_view name) const {
  return FromVariant(settings_->value(KeyOf(name)));
}

void QtSettingsStore::SetString(std::string_view name, std::string_view value) {
  const QString key = KeyOf(name);
  // The same value again leaves the file alone: rewriting it costs as much as the file is long.
  // (An absent value reads as empty, so storing empty text for it changes nothing either.)
  if (FromVariant(settings_->value(key)) == value) return;
  settings_->setValue(key, ToVariant(value));
  if (!batching()) settings_->sync();
}

void QtSettingsStore::Remove(std::string_view name) {
  const QString key = KeyOf(name);
  if (!settings_->contains(key)) return;
  settings_->remove(key);
  if (!batching()) settings_->sync();
}

bool QtSettingsStore::Sync() {
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

}  // namespace tavora
