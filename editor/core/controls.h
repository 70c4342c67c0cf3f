// The editor window's controls and menu, without any toolkit: what each
// control is, where it sits, what it shows and what it puts into the text;
// the menu's items with their captions and keys.  Both windows make their
// controls and menus from these tables alone, so that a new button is one
// entry here.  Texts are UTF-8 (in the Windows window, whose sources are
// built for code page 932, Shift-JIS).
#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace editor {

// The controls, in the order in which Tab moves through them.
enum class Control {
    Text,  // the MML text box
    NoteC, NoteD, NoteE, NoteF, NoteG, NoteA, NoteB,  // ド レ ミ ファ ソ ラ シ
    Rest,  // 休
    TempoBox, LengthBox,  // the values of "M" and "T"
    TempoButton, LengthButton,  // insert "M" or "T" and its box's value
    Title, Author,  // the fields the converter takes with the text
    OctaveBox,  // the value of "O"
    OctaveButton,  // inserts "O" and its box's value
};

enum class ControlKind {
    TextBox,  // multi-line, wraps, scrolls vertically
    Button,
    NumberBox,  // an editable drop-down box
    Field,  // a single-line edit box
};

// A rectangle of the client area, in pixels at 96 dots per inch.
struct Place {
    int left, top, width, height;
};

struct ControlEntry {
    Control control;
    ControlKind kind;
    Place place;
    // A button's caption, or the first text of a box or field.
    const char* text;
    // The tool tip; null for none.
    const char* hint = nullptr;
    // What a button puts at the caret (replacing the selection): these
    // letters, then the text of valueFrom when it is set.
    const char* inserts = nullptr;
    std::optional<Control> valueFrom = std::nullopt;
    // A note button: its tone sounds when the note buttons' sound is on.
    bool sounds = false;
    // A drop-down box whose list holds "001" to "100".
    bool hundredItems = false;
};

inline constexpr int kClientWidth = 519;
// The client area's height above the status line.
inline constexpr int kClientHeight = 387;
// Where the window is first placed on the screen.
inline constexpr int kWindowLeft = 192;
inline constexpr int kWindowTop = 109;
// The character heights of the window's font and of the text box's, in pixels.
inline constexpr int kWindowFontHeight = 13;
inline constexpr int kTextFontHeight = 19;

inline constexpr ControlEntry kControls[] = {
    {Control::Text, ControlKind::TextBox, {8, 72, 505, 305}, ""},
    {Control::NoteC, ControlKind::Button, {16, 40, 33, 25}, "ド", nullptr, "C", std::nullopt, true},
    {Control::NoteD, ControlKind::Button, {56, 40, 33, 25}, "レ", nullptr, "D", std::nullopt, true},
    {Control::NoteE, ControlKind::Button, {96, 40, 33, 25}, "ミ", nullptr, "E", std::nullopt, true},
    {Control::NoteF, ControlKind::Button, {136, 40, 33, 25}, "ファ", nullptr, "F", std::nullopt, true},
    {Control::NoteG, ControlKind::Button, {176, 40, 33, 25}, "ソ", nullptr, "G", std::nullopt, true},
    {Control::NoteA, ControlKind::Button, {216, 40, 33, 25}, "ラ", nullptr, "A", std::nullopt, true},
    {Control::NoteB, ControlKind::Button, {256, 40, 33, 25}, "シ", nullptr, "B", std::nullopt, true},
    {Control::Rest, ControlKind::Button, {296, 40, 33, 25}, "休", nullptr, "R"},
    {Control::TempoBox, ControlKind::NumberBox, {8, 8, 65, 21}, "050", "曲の速さ", nullptr, std::nullopt, false, true},
    {Control::LengthBox, ControlKind::NumberBox, {120, 8, 65, 21}, "050", "音の長さ", nullptr, std::nullopt, false,
     true},
    {Control::TempoButton, ControlKind::Button, {80, 8, 33, 25}, "M", "曲の速さ", "M", Control::TempoBox},
    {Control::LengthButton, ControlKind::Button, {192, 8, 33, 25}, "T", "音の長さ", "T", Control::LengthBox},
    {Control::Title, ControlKind::Field, {344, 8, 169, 21}, "タイトル", "タイトル"},
    {Control::Author, ControlKind::Field, {344, 40, 169, 21}, "作者", "作者"},
    {Control::OctaveBox, ControlKind::NumberBox, {232, 8, 65, 21}, "4", "オクターブ"},
    {Control::OctaveButton, ControlKind::Button, {304, 8, 33, 25}, "O", "オクターブ", "O", Control::OctaveBox},
};
inline constexpr std::size_t kControlCount = std::size(kControls);

// The entry of a control.
constexpr const ControlEntry& EntryOf(Control control)
{
    for (const ControlEntry& entry : kControls)
        if (entry.control == control) return entry;
    return kControls[0];
}

// A control's name for finding it (in tests, by accessibility tools).
constexpr const char* ControlName(Control control)
{
    switch (control) {
    case Control::Text: return "TextBox";
    case Control::NoteC: return "NoteC";
    case Control::NoteD: return "NoteD";
    case Control::NoteE: return "NoteE";
    case Control::NoteF: return "NoteF";
    case Control::NoteG: return "NoteG";
    case Control::NoteA: return "NoteA";
    case Control::NoteB: return "NoteB";
    case Control::Rest: return "Rest";
    case Control::TempoBox: return "TempoBox";
    case Control::LengthBox: return "LengthBox";
    case Control::TempoButton: return "TempoButton";
    case Control::LengthButton: return "LengthButton";
    case Control::Title: return "Title";
    case Control::Author: return "Author";
    case Control::OctaveBox: return "OctaveBox";
    case Control::OctaveButton: return "OctaveButton";
    }
    return "";
}

// What the menu's items do.
enum class Command {
    New,  // an empty text of no file
    Open,  // read a text chosen in the dialog
    ReadMidi,  // read a MIDI file, chosen in its own dialog, into a new text
    SaveAs,  // write the text under a name chosen in the dialog
    Save,  // write the text to its file, or as SaveAs when it has none
    SaveAndMake,  // save under a chosen name and make the ringtone and WAV file
    Play,  // play the whole text
    PlayFromCaret,  // play from the note at or behind the caret
    Sound,  // switch the note buttons' tones on or off, remembered
    HalfWidth,  // full-width letters, digits, "＋", "－" and "＝" made ASCII
    Help,  // show readme.txt
};

// The keys that start a command without the menu.
enum class Key { None, CtrlS, F1, ShiftF1 };

struct CommandEntry {
    Command command;
    const char* caption;
    Key key = Key::None;
    // A separator line stands above the item.
    bool separatorBefore = false;
    // The item shows a check mark: the note buttons' sound.
    bool checkable = false;
    // The item stands in the menu bar itself rather than in the File menu.
    bool onMenuBar = false;
};

// The File menu's caption.
inline constexpr const char* kFileMenuCaption = "ファイル";

// The File menu's items top to bottom, then the menu bar's own after "ファイル".
inline constexpr CommandEntry kCommands[] = {
    {Command::New, "新規"},
    {Command::Open, "開く"},
    {Command::ReadMidi, "MIDIファイルを読み込む"},
    {Command::SaveAs, "保存"},
    {Command::Save, "上書き保存", Key::CtrlS},
    {Command::SaveAndMake, "保存＋MLD作成＋WAV作成"},
    {Command::Play, "編集中をWAV演奏", Key::F1, true},
    {Command::PlayFromCaret, "カーソル位置から演奏", Key::ShiftF1},
    {Command::Sound, "音符ボタンで音を鳴らす", Key::None, false, true},
    {Command::HalfWidth, "全角の英数字を半角にする", Key::None, true},
    {Command::Help, "ヘルプ", Key::None, false, false, true},
};
inline constexpr std::size_t kCommandCount = std::size(kCommands);

constexpr const CommandEntry& EntryOf(Command command)
{
    for (const CommandEntry& entry : kCommands)
        if (entry.command == command) return entry;
    return kCommands[0];
}

// A key's name as a menu shows it beside the caption: "Ctrl+S", "F1",
// "Shift+F1"; empty for none.
constexpr const char* KeyName(Key key)
{
    switch (key) {
    case Key::CtrlS: return "Ctrl+S";
    case Key::F1: return "F1";
    case Key::ShiftF1: return "Shift+F1";
    case Key::None: break;
    }
    return "";
}

}  // namespace editor
