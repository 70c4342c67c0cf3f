// The help text in a window of the editor's own, for a desktop that has no
// viewer to show it: read-only, with the editor's own look, one at a time.
#pragma once

#include <QString>
#include <functional>
#include <string>

class QObject;
class QWidget;

namespace editor {

// Shows text in the help window owned by owner ("HelpWindow"), made when
// missing and brought to the front when there.
void ShowHelpWindow(QWidget* owner, const QString& caption, const QString& text);

// Starts the desktop's viewer on path and tells answer, on context's thread,
// whether it showed the file: false when the viewer could not be started or
// ended with a failure; true when it ended well, or still runs after a few
// seconds (a viewer showing the file stays open).  Nothing is told once
// context is gone.
void OpenWithDesktopViewer(QObject* context, const std::string& path, std::function<void(bool shown)> answer);

}  // namespace editor
