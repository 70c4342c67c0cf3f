// The questions the editor asks before something of the user's is lost,
// without any toolkit: before unsaved text is thrown away (closing, opening,
// a drop, a file from the command line) and before a name chosen in the
// dialog replaces an existing file other than the current one.  The windows
// only show the question and pass the answer on.  Texts are UTF-8 (in the
// Windows window, whose sources are built for code page 932, Shift-JIS).
#pragma once

#include <functional>
#include <string>

namespace editor {

enum class Answer { Save, DontSave, Cancel };

// The question before unsaved text is thrown away, with its three buttons.
inline constexpr const char* kSaveButton = "保存する";
inline constexpr const char* kDontSaveButton = "保存しない";
inline constexpr const char* kCancelButton = "キャンセル";
// "「name」への変更を保存しますか?" or, for a text never saved, its own words.
std::string DiscardQuestion(const std::string& path);
// The question before an existing file is replaced, with its two buttons
// (キャンセル the second).
inline constexpr const char* kReplaceButton = "置き換える";
// "「name」は既にあります。置き換えますか?"
std::string ReplaceQuestion(const std::string& path);

// The file's name as the status line shows it: the name alone (no folder),
// "無題" for a text never saved, "● " in front while it has unsaved changes.
std::string FileLabel(const std::string& path, bool changed);

// Whether a typed character goes into the text: never with Alt held (Alt
// and a letter belong to the menu), but with AltGr, which some systems
// report as Control and Alt together.
bool TypesIntoText(bool alt, bool control);

// The text in the window and the file it belongs to.
struct Document {
    std::string path;  // as the dialog or the drop gave it; empty for none
    bool changed = false;

    // Before the text is thrown away: true when it may go.  Unchanged text
    // goes without a question; else ask decides, and for Save, save (which
    // saves as Ctrl+S would) must succeed.
    bool MayDiscard(const std::function<Answer()>& ask, const std::function<bool()>& save) const;
    // Before the text is written to chosen, a name from the dialog: true when
    // it may be.  The current file, or a name that is free, needs no
    // question; an existing other file is replaced only when ask says yes.
    bool MayReplace(const std::string& chosen, const std::function<bool()>& ask) const;
};

}  // namespace editor
