/*
 * Words the editor's questions and the file label, and decides whether a question is needed at
 * all. Document holds the state, while the callbacks passed to it do the asking and saving, so
 * they run only when the outcome depends on them.
 */
#include "editor/core/questions.h"

#include "platform/io.h"
#include "platform/paths.h"
#include "platform/working_files.h"

namespace editor {

namespace {

std::string NameOf(const std::string& path)
{
    return platform::path::FileNameOf(path);
}

}  // namespace

std::string DiscardQuestion(const std::string& path)
{
    if (path.empty()) return "編集中の文章は保存されていません。保存しますか?";
    return "「" + NameOf(path) + "」への変更を保存しますか?";
}

std::string ReplaceQuestion(const std::string& path)
{
    return "「" + NameOf(path) + "」は既にあります。置き換えますか?";
}

std::string FileLabel(const std::string& path, bool changed)
{
    return std::string(changed ? "● " : "") + (path.empty() ? std::string("無題") : NameOf(path));
}

bool TypesIntoText(bool alt, bool control)
{
    return !alt || control;
}

bool Document::MayDiscard(const std::function<Answer()>& ask, const std::function<bool()>& save) const
{
    if (!changed) return true;
    switch (ask()) {
    case Answer::Save: return save();
    case Answer::DontSave: return true;
    case Answer::Cancel: break;
    }
    return false;
}

bool Document::MayReplace(const std::string& chosen, const std::function<bool()>& ask) const
{
    // Only a path reported as not found counts as free; one that fails in another way goes on to
    // the checks below and may end in the question.
    if (platform::IsNotFound(platform::PathError(chosen))) return true;
    if (chosen == path || (!path.empty() && platform::SameFile(chosen, path))) return true;
    return ask();
}

}  // namespace editor
