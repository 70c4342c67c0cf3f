// The editor as a desktop program: its icon, Qt's own texts in Japanese, the
// error box, very long lines, and where the working files go.  Qt offscreen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>

#include <cerrno>
#include <map>
#include <optional>
#include <sys/types.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "editor/qt/appearance.h"
#include "editor/core/launch.h"
#include "editor/qt/longlines.h"
#include "editor/qt/editor_window.h"
#include "platform/folders.h"
#include "platform/io.h"
#include "platform/working_files.h"
#include "tests/test_util.h"
#include "editor/core/textbytes.h"
#include "editor/core/workfolder.h"

namespace {

using namespace testutil;

// Qt's texts in Japanese for every test of this program, as the editor's
// main block sets them up.
class JapaneseQtTexts : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(editor::InstallJapaneseQtTexts()) << "qt6-translations-l10n is missing"; }
};
[[maybe_unused]] const auto* const kJapanese = ::testing::AddGlobalTestEnvironment(new JapaneseQtTexts);

// Runs check on the next modal window the code under test opens, then
// closes it, so that code which waits for a dialog can be tested.
void OnNextModal(std::function<void(QWidget*)> check)
{
    QTimer::singleShot(0, [check = std::move(check)] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        check(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
}

QStringList Texts(const QList<QAbstractButton*>& buttons)
{
    QStringList texts;
    for (auto* b : buttons) texts << b->text();
    return texts;
}

// The fraction of the icon's pixels that are not transparent.
double Covered(const QImage& image)
{
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 128;
    return static_cast<double>(opaque) / (image.width() * image.height());
}

TEST(Desktop, IconOfItsOwnInThreeSizes)
{
    const QIcon icon = editor::PelmoIcon();
    ASSERT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));
    for (int size : {16, 32, 48}) {
        const QImage image = icon.pixmap(size).toImage();
        EXPECT_EQ(image.size(), QSize(size, size));
        // A phone standing upright: about half of the square is drawn.
        EXPECT_GT(Covered(image), 0.4) << size;
        EXPECT_LT(Covered(image), 0.9) << size;
    }
    EditorWindow form;
    EXPECT_EQ(form.windowIcon().availableSizes(), icon.availableSizes());
    EXPECT_EQ(form.windowIcon().pixmap(32).toImage(), icon.pixmap(32).toImage());
}

TEST(Desktop, FileDialogAndContextMenuSpeakJapanese)
{
    EditorWindow form;
    form.show();
    // The real dialog, as Open shows it: its title, labels and buttons.
    QString title;
    QStringList labels, buttons;
    OnNextModal([&](QWidget* dialog) {
        ASSERT_NE(qobject_cast<QFileDialog*>(dialog), nullptr);
        title = dialog->windowTitle();
        for (auto* l : dialog->findChildren<QLabel*>()) labels << l->text();
        for (auto* b : dialog->findChildren<QPushButton*>()) buttons << b->text();
    });
    form.Run(editor::Command::Open);
    EXPECT_EQ(title, "開く");
    EXPECT_TRUE(labels.contains("ファイル名(&N):")) << labels.join('|').toStdString();
    EXPECT_TRUE(labels.contains("ファイルの種類:")) << labels.join('|').toStdString();
    EXPECT_TRUE(buttons.contains("開く(&O)")) << buttons.join('|').toStdString();
    EXPECT_TRUE(buttons.contains("キャンセル")) << buttons.join('|').toStdString();
    EXPECT_TRUE(form.TextDialog.FileName.isEmpty());

    // The edit box's context menu.
    std::unique_ptr<QMenu> menu(form.TextBox->createStandardContextMenu());
    QStringList items;
    for (auto* a : menu->actions()) items << a->text().section('\t', 0, 0);
    EXPECT_TRUE(items.contains("元に戻す(&U)")) << items.join('|').toStdString();
    EXPECT_TRUE(items.contains("貼り付け(&P)")) << items.join('|').toStdString();
    EXPECT_TRUE(items.contains("すべてを選択")) << items.join('|').toStdString();
}

TEST(Desktop, ErrorBoxSaysInJapaneseWhatFailed)
{
    TempDir dir;
    EditorWindow form;
    // The real error box: caption, stop icon and one OK button.
    const std::string missing = dir / "無い.txt";
    form.TextDialog.Answer = [&](const FileDialog&) { return std::optional<QString>(QString::fromStdString(missing)); };
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    OnNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = Texts(box->buttons());
    });
    form.Run(editor::Command::Open);
    EXPECT_EQ(caption, "PELMO(Version1.0)");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, QStringList{"OK"});
    EXPECT_EQ(text, "「" + QString::fromStdString(missing) + "」を開けません。\n" +
                        QString::fromLocal8Bit(platform::SystemMessage(ENOENT)));

    // Each kind of failure in its own words.
    struct Case {
        const char* action;
        int code;
        const char* path;
        QString expected;
    } cases[] = {
        {"cannot open", EACCES, "/a/b.txt", "「/a/b.txt」を開けません。"},
        {"cannot read", EIO, "/a/b.txt", "「/a/b.txt」を読み込めません。"},
        {"cannot create", ENOENT, "/no/such.txt", "「/no/such.txt」を保存できません。"},
        {"cannot write", ENOSPC, "/full/x.txt", "「/full/x.txt」を保存できません。"},
        {"cannot replace", EXDEV, "/x y/%1.txt", "「/x y/%1.txt」を保存できません。"},
        {"cannot create the folder", EACCES, "/run/pelmo", "フォルダ「/run/pelmo」を作成できません。"},
    };
    for (const auto& c : cases) {
        const QString reason = QString::fromLocal8Bit(platform::SystemMessage(c.code));
        EXPECT_EQ(editor::ErrorText(platform::EInOutError(c.code, c.path, c.action)), c.expected + "\n" + reason);
    }
}

TEST(LongLines, LongestStretchBetweenBlanks)
{
    struct Case {
        QString text;
        qsizetype longest;
    } cases[] = {
        {"", 0},
        {"cdefgab", 7},
        {"t048 cde  fgab ", 4},
        {"ab\tcdef\n", 4},
        {"ドレミ\u3000ファ", 3},           // an ideographic space breaks
        {"ab\u00A0cd ef", 5},             // a no-break space does not
        {QString(300, 'c') + " cd", 300},
    };
    for (const auto& c : cases) EXPECT_EQ(editor::LongestUnbrokenRun(c.text), c.longest) << c.text.toStdString();
}

// A window with a long one-line text, shown so that the box has its width.
class LongLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The box's own font (set before the long-line layout came) lays the text out.
        EXPECT_EQ(form.TextBox->document()->defaultFont(), form.TextBox->font());
        EXPECT_EQ(form.TextBox->font().pixelSize(), 19);
    }
    // Every visual line of the first paragraph fits the box, and all but the
    // last are full enough that the next character would not have fitted.
    void ExpectWrappedAtTheEdge()
    {
        QTextLayout* layout = form.TextBox->document()->firstBlock().layout();
        const qreal width = form.TextBox->viewport()->width();
        ASSERT_GT(layout->lineCount(), 10);
        const qreal glyph = QFontMetricsF(form.TextBox->font()).horizontalAdvance('c');
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            EXPECT_LE(line.naturalTextWidth(), width) << i;
            if (i + 1 < layout->lineCount() && form.TextBox->wordWrapMode() == QTextOption::WrapAnywhere) {
                EXPECT_GT(line.naturalTextWidth() + glyph, width - 2 * form.TextBox->document()->documentMargin()) << i;
            }
        }
    }
    EditorWindow form;
};

TEST_F(LongLine, WithoutBlanksWrapsAnywhereAtTheEdge)
{
    QString text = "m100t024";
    while (text.size() < 20000) text += "cdefgab+c-d";
    form.TextBox->setPlainText(text);
    EXPECT_EQ(form.TextBox->wordWrapMode(), QTextOption::WrapAnywhere);
    EXPECT_EQ(form.TextBox->font().styleStrategy(), QFont::PreferNoShaping);
    ExpectWrappedAtTheEdge();
    EXPECT_EQ(form.TextBox->document()->blockCount(), 1);
    EXPECT_EQ(form.TextBox->toPlainText(), text);

    // A button replaces a selection in the middle of the line.
    QTextCursor cursor = form.TextBox->textCursor();
    cursor.setPosition(10000);
    cursor.setPosition(10004, QTextCursor::KeepAnchor);
    form.TextBox->setTextCursor(cursor);
    form.Button(editor::Control::TempoButton)->click();
    EXPECT_EQ(form.TextBox->toPlainText(), text.left(10000) + "M050" + text.mid(10004));
    EXPECT_EQ(form.TextBox->textCursor().position(), 10004);
    ExpectWrappedAtTheEdge();

    // Once the long stretch is gone, words wrap at blanks again, shaped.
    form.TextBox->setPlainText("t048 cde fga");
    EXPECT_EQ(form.TextBox->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    EXPECT_EQ(form.TextBox->font().styleStrategy(), QFont::PreferDefault);
    EXPECT_EQ(form.TextBox->document()->defaultFont(), form.TextBox->font());
    // A long stretch typed into a short line switches as well.
    form.TextBox->moveCursor(QTextCursor::End);
    form.TextBox->insertPlainText(QString(editor::kLongUnbrokenRun, 'c'));
    EXPECT_EQ(form.TextBox->wordWrapMode(), QTextOption::WrapAnywhere);
}

TEST_F(LongLine, WithBlanksWrapsAtBlanks)
{
    QString text;
    while (text.size() < 20000) text += "t048 cdefgab o5 cde r ";
    form.TextBox->setPlainText(text);
    EXPECT_EQ(form.TextBox->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    ExpectWrappedAtTheEdge();
    // Every visual line but the last ends at a blank.
    QTextLayout* layout = form.TextBox->document()->firstBlock().layout();
    for (int i = 0; i + 1 < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        EXPECT_EQ(text.at(line.textStart() + line.textLength() - 1), ' ') << i;
    }
    QTest::keyClick(form.TextBox, Qt::Key_C);
    EXPECT_EQ(form.TextBox->toPlainText(), "c" + text);
}

TEST(WorkFolder, ProgramFolderWhenWritableElseTheUsersOwn)
{
    using Env = std::map<std::string, std::string>;
    const std::string userHome = platform::UserHomeFolder();
    struct Case {
        bool writable;
        Env env;
        std::string expected;
    } cases[] = {
        {true, {{"XDG_RUNTIME_DIR", "/run/user/1000"}}, "/opt/pelmo/"},
        {false, {{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"HOME", "/home/u"}}, "/run/user/1000/pelmo/"},
        {false, {{"XDG_RUNTIME_DIR", "/run/user/1000/"}}, "/run/user/1000/pelmo/"},
        {false, {{"XDG_RUNTIME_DIR", "relative"}, {"HOME", "/home/u"}}, "/home/u/.cache/pelmo/"},
        {false, {{"HOME", "/home/u/"}}, "/home/u/.cache/pelmo/"},
        {false, {{"XDG_CACHE_HOME", "/var/cache/u"}, {"HOME", "/home/u"}}, "/var/cache/u/pelmo/"},
        {false, {{"HOME", "/"}}, "/.cache/pelmo/"},
        // Neither variable: the user database's home; without one, the
        // program folder, where writing then reports the failure.
        {false, {}, userHome.empty() ? "/opt/pelmo/" : userHome + "/.cache/pelmo/"},
    };
    for (const auto& c : cases) {
        std::string asked;
        const std::string folder = editor::WorkFolder(
            "/opt/pelmo/",
            [&](const std::string& f) {
                asked = f;
                return c.writable;
            },
            [&](const char* name) {
                auto it = c.env.find(name);
                return it == c.env.end() ? std::string() : it->second;
            });
        EXPECT_EQ(asked, "/opt/pelmo/");
        EXPECT_EQ(folder, c.expected);
    }
}

// Sets an environment variable while it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The user's working folder is used only when it is the user's alone; a
// name someone else holds gives a fresh private folder instead.
TEST(WorkFolder, AForeignFolderIsNeverUsed)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "run");
    std::filesystem::create_directories(dir / "tmp");
    std::filesystem::create_directories(dir / "victim");
    std::filesystem::permissions(dir / "run", std::filesystem::perms(0700));
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir / "run");
    ScopedEnv tmp("TMPDIR", dir / "tmp");
    const std::string program = "/nonexistent/lib/pelmo/";
    auto notProgram = [&](const std::string& f) { return f != program; };
    const std::string usual = dir / "run/pelmo/";
    struct Case {
        const char* what;
        std::function<bool()> plant;  // false: the case cannot be made here
        bool used;
    } cases[] = {
        {"missing", [] { return true; }, true},
        {"private", [&] { return ::mkdir((dir / "run/pelmo").c_str(), 0700) == 0; }, true},
        {"a link", [&] { return ::symlink((dir / "victim").c_str(), (dir / "run/pelmo").c_str()) == 0; }, false},
        {"mode 0777", [&] {
             return ::mkdir((dir / "run/pelmo").c_str(), 0700) == 0 && ::chmod((dir / "run/pelmo").c_str(), 0777) == 0;
         }, false},
        {"another user's", [&] {
             return ::geteuid() == 0 && ::mkdir((dir / "run/pelmo").c_str(), 0700) == 0 &&
                    ::chown((dir / "run/pelmo").c_str(), 65534, 65534) == 0;
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir / "run/pelmo");
        if (!c.plant()) continue;
        const std::string folder = editor::ChooseWorkFolder("", program, notProgram, {});
        if (c.used) {
            EXPECT_EQ(folder, usual);
        } else {
            EXPECT_EQ(folder.rfind(dir / "tmp/pelmo-", 0), 0u) << folder;
        }
        EXPECT_TRUE(platform::IsPrivateFolder(folder.substr(0, folder.size() - 1))) << folder;
        EXPECT_EQ(editor::ChooseWorkFolder(folder, program, notProgram, {}), folder);  // kept while fit
        if (!c.used) std::filesystem::remove(folder.substr(0, folder.size() - 1));  // the form makes its own
        // F1 writes there; closing removes the working files and a fresh folder.
        EditorWindow form;
        form.ProgramFolder = program;
        form.FolderWritable = notProgram;
        std::vector<std::string> started;
        form.StartProgram = [&](const std::string&, const std::vector<std::string>& args) { started.push_back(args[0]); };
        form.ShowError = [](const QString&, const QString& m) { ADD_FAILURE() << m.toStdString(); };
        form.TextBox->setPlainText("cde");
        form.Run(editor::Command::Play);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].rfind(c.used ? usual : dir / "tmp/pelmo-", 0), 0u) << started[0];
        EXPECT_EQ(ReadFile(started[0]), (Bytes{'c', 'd', 'e'}));
        form.close();
        EXPECT_FALSE(Exists(started[0]));
        EXPECT_EQ(std::filesystem::exists(dir / "run/pelmo"), c.used || std::string(c.what) != "missing");
        EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
        EXPECT_TRUE(std::filesystem::is_empty(dir / "victim"));
    }
}

// In a folder of the user's own, "pelmo.txt" is written only as a plain
// file: a link there is not followed, a FIFO does not hold the editor.  The
// editor leaves such a name alone and plays from its private folder.
TEST(WorkFolder, TheWorkingTextIsNeverReachedThroughALinkOrAFifo)
{
    TempDir dir;
    const std::string program = dir / "program/";
    std::filesystem::create_directories(program);
    std::filesystem::permissions(dir / "program", std::filesystem::perms(0755));
    WriteFile(dir / "important.txt", "mine");
    std::filesystem::permissions(dir / "important.txt", std::filesystem::perms(0600));
    struct Case {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"a link", [&] { std::filesystem::create_symlink(dir / "important.txt", program + "pelmo.txt"); }},
        {"a dangling link", [&] { std::filesystem::create_symlink(dir / "made.txt", program + "pelmo.txt"); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo((program + "pelmo.txt").c_str(), 0666), 0); }},
        {"a hard link", [&] { std::filesystem::create_hard_link(dir / "important.txt", program + "pelmo.txt"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(program + "pelmo.txt");
        c.plant();
        EditorWindow form;
        form.ProgramFolder = program;
        std::vector<QString> errors;
        form.ShowError = [&](const QString&, const QString& m) { errors.push_back(m); };
        bool started = false;
        form.StartProgram = [&](const std::string&, const std::vector<std::string>&) { started = true; };
        EXPECT_THROW(editor::WriteWorkingText(program, "cde"), platform::EInOutError);
        ScopedEnv runtime("XDG_RUNTIME_DIR", dir / "run");
        form.TextBox->setPlainText("cde");
        form.Run(editor::Command::Play);
        EXPECT_TRUE(errors.empty());
        EXPECT_TRUE(started);
        EXPECT_EQ(ReadFile(dir / "run/pelmo/pelmo.txt"), (Bytes{'c', 'd', 'e'}));
        form.close();
        EXPECT_EQ(ReadFile(dir / "important.txt"), (Bytes{'m', 'i', 'n', 'e'}));
        EXPECT_FALSE(std::filesystem::exists(dir / "made.txt"));
        EXPECT_EQ(platform::PathError(program + "pelmo.txt"), 0);
    }
}

// The system's own check, as an ordinary user: tests may run as root, who
// may write anywhere, so a child process gives up root first.
TEST(WorkFolder, ReadOnlyProgramFolderOfAnOrdinaryUser)
{
    TempDir dir;
    const std::string readOnly = dir / "lib/pelmo/", writable = dir / "home/";
    std::filesystem::create_directories(readOnly);
    std::filesystem::create_directories(writable);
    std::filesystem::permissions(dir / "lib/pelmo", std::filesystem::perms(0555));
    std::filesystem::permissions(dir / "home", std::filesystem::perms(0777));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
        const int status = (platform::FolderWritable(readOnly) ? 1 : 0) | (platform::FolderWritable(writable) ? 0 : 2);
        ::_exit(status);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the read-only folder counted as writable; "
                                         "2: the writable one did not; 10: could not give up root";
}

// F1 and closing with a program folder the user may not write in.
TEST(WorkFolder, PlayAndCloseUseTheUsersFolder)
{
    TempDir dir;
    const std::string program = dir / "lib/pelmo/";
    std::filesystem::create_directories(program);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);

    EditorWindow form;
    form.ProgramFolder = program;
    form.FolderWritable = [&](const std::string& f) { return f != program; };
    std::vector<std::vector<std::string>> started;
    std::vector<std::string> programs;
    form.StartProgram = [&](const std::string& p, const std::vector<std::string>& args) {
        programs.push_back(p);
        started.push_back(args);
    };
    form.ShowError = [](const QString&, const QString& m) { ADD_FAILURE() << m.toStdString(); };
    form.TextBox->setPlainText("cde");
    form.Run(editor::Command::Play);

    const std::string work = dir / "run/pelmo/";
    EXPECT_EQ(ReadFile(work + "pelmo.txt"), (Bytes{'c', 'd', 'e'}));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(programs[0], program + "pelmo");  // the converter stays in the program folder
    EXPECT_EQ(started[0], (std::vector<std::string>{work + "pelmo.txt", "タイトル", "作者", "/p"}));
    EXPECT_TRUE(std::filesystem::is_empty(program));
    struct stat st {};
    ASSERT_EQ(::stat(work.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // Closing removes the working files from there, and nothing else.
    WriteFile(work + "pelmo.wav", "w");
    WriteFile(work + "pelmo.mld", "m");
    WriteFile(work + "other.txt", "keep");
    WriteFile(program + "pelmo.wav", "not ours to remove");
    form.close();
    EXPECT_EQ(std::filesystem::directory_iterator(work)->path().filename(), "other.txt");
    EXPECT_FALSE(Exists(work + "pelmo.txt") || Exists(work + "pelmo.wav") || Exists(work + "pelmo.mld"));
    EXPECT_TRUE(Exists(program + "pelmo.wav"));

    EXPECT_EQ(editor::PlayCommandLine("/opt/pelmo/", "/run/user/7/pelmo/", "t", "a"),
              "/opt/pelmo/pelmo /run/user/7/pelmo/pelmo.txt t a /p");
    if (old)
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
