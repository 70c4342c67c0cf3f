#include "editor/core/editor_core.h"

#include <algorithm>

#include "editor/core/launch.h"
#include "editor/core/midiopen.h"
#include "editor/core/sounding.h"
#include "editor/core/textbytes.h"
#include "platform/session.h"
#include "mml/text_names.h"
#ifdef _WIN32
#include "platform/process.h"
#else
#include "editor/core/workfolder.h"
#include "platform/folders.h"
#endif

namespace editor {

EPathTooLong::EPathTooLong(const std::string& path, std::size_t limit)
    : std::runtime_error("path longer than " + std::to_string(limit) + " bytes: " + path), path(path), limit(limit)
{
}

ERefusedName::ERefusedName(const std::string& path, const std::string& extension)
    : std::runtime_error("\"" + path + "\" には保存しません。\n名前が \"" + extension +
                         "\" で終わるファイルは、変換で作るファイルに上書きされるため、変換できません。"),
      path(path),
      extension(extension)
{
}

EditorCore::EditorCore(EditorView& view) : view_(view)
{
#ifndef _WIN32
    FolderWritable = FolderFitForWorkingFiles;
#endif
}

void EditorCore::Setup(const std::string& programFolder, const std::string& settingsFolder)
{
    ProgramFolder = programFolder;
    SettingsFolder = settingsFolder;
    SoundOn = ReadSoundSetting(SettingsFolder);
    view_.ShowSoundChoice(SoundOn);
}

std::string EditorCore::Converter() const
{
    return ProgramFolder + kConverterFile;
}

bool EditorCore::Guarded(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& failure) {
        // No failure of a handler ends the program, nor loses the text.
        view_.ShowFailure(failure);
    }
    return false;
}

void EditorCore::Press(Control button)
{
    const ControlEntry& entry = EntryOf(button);
    if (entry.kind != ControlKind::Button) return;
    std::string text = entry.inserts;
    if (entry.valueFrom) text += view_.ControlText(*entry.valueFrom);
    if (entry.sounds) {
        InsertNote(text);
    } else {
        view_.InsertAtCaret(text);
    }
}

void EditorCore::InsertNote(const std::string& letter)
{
    view_.InsertAtCaret(letter);
    if (!SoundOn) return;
    // The tone the text gives the letter where it now stands, just before
    // the caret.
    const std::size_t caret = view_.CaretOffset();
    const auto tone = caret > 0 ? ToneAt(view_.TextBytes(), caret - 1) : std::nullopt;
    if (tone) Guarded([&] { view_.Launch(Converter(), ToneArguments(*tone)); });
}

void EditorCore::Run(Command command)
{
    switch (command) {
    case Command::New: NewText(); break;
    case Command::Open: Open(); break;
    case Command::ReadMidi: ReadMidi(); break;
    case Command::SaveAs: SaveAs(); break;
    case Command::Save: Save(); break;
    case Command::SaveAndMake: SaveAndMake(); break;
    case Command::Play: PlayFromStart(); break;
    case Command::PlayFromCaret: PlayFrom(view_.CaretOffset()); break;
    case Command::Sound: SwitchSound(); break;
    case Command::HalfWidth: view_.MakeHalfWidth(); break;
    case Command::Help: Guarded([&] { view_.ShowHelp(ProgramFolder); }); break;
    }
}

Document EditorCore::TheDocument() const
{
    return {view_.CurrentFile(), view_.Changed()};
}

void EditorCore::ShowFile()
{
    view_.ShowFileLine(FileLabel(view_.CurrentFile(), view_.Changed()));
}

bool EditorCore::MayDiscard()
{
    const Document document = TheDocument();
    return document.MayDiscard([&] { return view_.AskBeforeDiscard(DiscardQuestion(document.path)); },
                               [&] { return Save(); });
}

bool EditorCore::MayClose()
{
    return MayDiscard();
}

void EditorCore::LoadFile(const std::string& path)
{
    view_.LoadFile(path);
}

void EditorCore::ImportMidi(const std::string& path)
{
    view_.ShowNewText(ReadMidiAsText(path).text, path);
    view_.SetCurrentFile("");
}

void EditorCore::CheckOpenable(const std::string& path, bool dropped)
{
    // Cut short it would name some other file.
    if (dropped && path.size() > kLongestDroppedPath) throw EPathTooLong(path, kLongestDroppedPath);
    if (IsMidiFileName(path)) {
        ReadMidiAsText(path);
    } else {
        ReadEditableFile(path);
    }
}

void EditorCore::Open()
{
    // The file is chosen first, so that one that will be refused is refused
    // before the question about the text it would replace; the text keeps
    // its own file meanwhile (a save at the question writes there).
    const std::string before = view_.CurrentFile();
    const std::optional<std::string> chosen = view_.ChooseFile(FileChoice::Text);
    view_.SetCurrentFile(before);
    if (!chosen) return;
    if (!Guarded([&] { CheckOpenable(*chosen, false); }) || !MayDiscard()) {
        ShowFile();
        return;
    }
    if (IsMidiFileName(*chosen)) {
        // A MIDI file becomes a new text, never the one Ctrl+S writes.
        view_.SetCurrentFile(before);
        Guarded([&] { ImportMidi(*chosen); });
    } else if (Guarded([&] { LoadFile(*chosen); })) {
        view_.SetCurrentFile(*chosen);
    }
    ShowFile();
}

void EditorCore::NewText()
{
    if (!MayDiscard()) return;
    view_.ShowEmptyText();
    view_.SetCurrentFile("");
    ShowFile();
}

void EditorCore::ReadMidi()
{
    const std::optional<std::string> chosen = view_.ChooseFile(FileChoice::Midi);
    if (!chosen || !Guarded([&] { CheckOpenable(*chosen, false); }) || !MayDiscard()) return;
    Guarded([&] { ImportMidi(*chosen); });
    ShowFile();
}

void EditorCore::OpenFiles(const std::vector<std::string>& paths)
{
    // The first file replaces the text: one that will be refused is refused
    // before the question about the text.
    if (paths.empty() || !Guarded([&] { CheckOpenable(paths.front(), true); }) || !MayDiscard()) return;
    Guarded([&] {
        for (const std::string& path : paths) {
            if (path.size() > kLongestDroppedPath) throw EPathTooLong(path, kLongestDroppedPath);
            if (IsMidiFileName(path)) {
                ImportMidi(path);
            } else {
                LoadFile(path);
                view_.SetCurrentFile(path);
            }
            ShowFile();
        }
    });
}

std::optional<std::string> EditorCore::ChooseSaveName(bool forMaking)
{
    const Document before = TheDocument();
    const std::optional<std::string> chosen = view_.ChooseFile(FileChoice::Text);
    // The dialog keeps what was chosen; the name becomes the current file
    // only once the text is written under it.
    if (chosen) view_.SetCurrentFile(before.path);
    if (!chosen) return std::nullopt;
    // A name the converter refuses is refused before the question and
    // before anything is written.
    if (forMaking) {
        if (const std::string ext = pelmo::RefusedTextExtension(*chosen, true, false); !ext.empty()) {
            view_.ShowFailure(ERefusedName(*chosen, ext));
            return std::nullopt;
        }
    }
    if (!before.MayReplace(*chosen, [&] { return view_.AskBeforeReplace(ReplaceQuestion(*chosen)); })) return std::nullopt;
    return chosen;
}

bool EditorCore::SaveAs()
{
    const std::optional<std::string> chosen = ChooseSaveName(false);
    return chosen && WriteTo(*chosen);
}

bool EditorCore::Save()
{
    return view_.CurrentFile().empty() ? SaveAs() : WriteTo(view_.CurrentFile());
}

bool EditorCore::WriteTo(const std::string& path)
{
    const bool saved = Guarded([&] { view_.SaveFile(path); });
    // A name the text could not be written under never becomes the file
    // that Ctrl+S writes.
    if (saved) view_.SetCurrentFile(path);
    ShowFile();
    return saved;
}

void EditorCore::SaveAndMake()
{
    const std::optional<std::string> chosen = ChooseSaveName(true);
    if (!chosen || !WriteTo(*chosen)) return;
    Guarded([&] {
        view_.Launch(Converter(), SaveAndMakeArguments(*chosen, view_.ControlText(Control::Title),
                                                               view_.ControlText(Control::Author)));
    });
}

void EditorCore::StartConverter(const std::function<std::vector<std::string>(const std::string& workFolder)>& words,
                                std::optional<std::size_t> from)
{
    Guarded([&] {
        const std::string bytes = view_.TextBytes();
        if (const PlayRefusal refusal = CheckPlay(bytes, from); !refusal.message.empty()) {
            if (refusal.box) {
                view_.ShowErrorBox(refusal.message);
            } else {
                view_.ShowFileLine(refusal.message);
            }
            return;
        }
        // A player this run started in the program folder that still plays
        // is ended first, as a newer player of the same file would end it:
        // what it made there is this run's, and the folder stays in use.
        if (playedIn_ == ProgramFolder && written_.folder == ProgramFolder && EndPlayer(ProgramFolder))
            RecordConverterFiles(written_);
#ifdef _WIN32
        // The working text is the editor's own and is written in place: a
        // converter started earlier may still be reading it, and Windows
        // lets no file that is open be replaced by another.  A file of the
        // user's under its name sends it to the user's own folder.
        workFolder_ = ChooseWorkingFolder(ProgramFolder, written_, [](const std::string&) { return true; },
                                          [] { return platform::RuntimeFolder() + "\\"; });
#else
        workFolder_ = ChooseWorkFolder(workFolder_, ProgramFolder, FolderWritable, written_);
#endif
        // What is known of the program folder is kept while the work goes
        // elsewhere: its files are removed at closing all the same.
        WriteWorkingText(workFolder_, bytes, workFolder_ == ProgramFolder ? written_ : writtenElsewhere_);
        playedIn_ = workFolder_;
        // Each word one argument, as it stands: nothing split or joined.
        view_.LaunchPlayer(Converter(), words(workFolder_));
    });
}

void EditorCore::PlayFromStart()
{
    StartConverter([&](const std::string& work) {
        return PlayArguments(work, view_.ControlText(Control::Title), view_.ControlText(Control::Author));
    });
}

void EditorCore::PlayFrom(std::size_t offset)
{
    StartConverter(
        [&](const std::string& work) {
            return PlayFromArguments(work, view_.ControlText(Control::Title), view_.ControlText(Control::Author),
                                     offset);
        },
        offset);
}

void EditorCore::GoTo(std::size_t offset)
{
    view_.PlaceCaret(std::min(offset, view_.TextBytes().size()));
}

void EditorCore::Light(const std::vector<ByteRange>& parts)
{
    view_.LightText(parts);
}

void EditorCore::SwitchSound()
{
    SoundOn = !SoundOn;
    view_.ShowSoundChoice(SoundOn);
    if (SettingsFolder.empty()) return;
    Guarded([&] {
#ifdef _WIN32
        platform::SettingsFolder(true);
#else
        platform::CreatePrivateFolders(SettingsFolder);
#endif
        WriteSoundSetting(SettingsFolder, SoundOn);
    });
}

void EditorCore::PlayersEnded()
{
    if (!playedIn_.empty() && playedIn_ == ProgramFolder) RecordConverterFiles(written_);
}

void EditorCore::Closing()
{
    // A player still running in the program folder is ended first, and
    // what it made there goes with the rest of this run's files: nothing of
    // this run's stays there.
    if (written_.folder == ProgramFolder && EndPlayer(ProgramFolder)) RecordConverterFiles(written_);
    RemoveOwnWorkingFiles(written_.folder, ProgramFolder, written_);
    if (workFolder_ == ProgramFolder) return;
#ifdef _WIN32
    RemoveOwnWorkingFiles(workFolder_, ProgramFolder, writtenElsewhere_);
#else
    RemoveWorkingFiles(workFolder_, ProgramFolder, writtenElsewhere_);
#endif
}

void EditorCore::StopPlaying()
{
    editor::StopPlaying(workFolder_);
}

}  // namespace editor
