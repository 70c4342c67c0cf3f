// What the editor shows of itself besides its window's controls: its icon,
// Qt's own texts (file dialog, context menus) in Japanese like the rest of
// the window, and the error box's text.
#pragma once

#include <QIcon>
#include <QString>

namespace platform {
class EInOutError;
}

namespace editor {

// The editor's icon (a note on the screen of a small phone), 16, 32 and 48
// pixels.
QIcon PelmoIcon();

// Loads Qt's Japanese translation and makes Japanese the default locale.
// False when the translation is not installed: Qt's texts stay English.
bool InstallJapaneseQtTexts();

// The error box's text for a failed file operation: what failed and on which
// path, in Japanese, then the system's reason.
QString ErrorText(const platform::EInOutError& error);

// The error box's text for a file name the converter refuses (a name ending
// in ext, which one of the files it makes would take): nothing is saved.
QString RefusedNameText(const QString& path, const QString& ext);

}  // namespace editor
