// pelmo_gui: the MML editor.  pelmo_gui FILE opens FILE as a drop would.
#include <QApplication>

#include "editor/qt/appearance.h"
#include "editor/qt/editor_window.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(EditorWindow::kApplicationTitle);
    QApplication::setWindowIcon(editor::PelmoIcon());
    editor::InstallJapaneseQtTexts();
    EditorWindow window;
    window.show();
    window.OpenCommandLine(argc, argv);
    return app.exec();
}
