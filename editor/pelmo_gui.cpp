// pelmo_gui: the MML editor.  pelmo_gui FILE opens FILE as a drop would.
#include <QApplication>

#include "appearance.h"
#include "pelmo_gui0.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(TForm1::kApplicationTitle);
    QApplication::setWindowIcon(editor::PelmoIcon());
    editor::InstallJapaneseQtTexts();
    TForm1 Form1;
    Form1.show();
    Form1.OpenCommandLine(QApplication::arguments());
    return app.exec();
}
