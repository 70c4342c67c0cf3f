#include "status_texts.h"

namespace converter {

const char* PhaseHeadline(Phase phase)
{
    switch (phase) {
    case Phase::Starting: return "準備中…";
    case Phase::Converting: return "WAVファイルを作成中…";
    case Phase::Playing: return "演奏中";
    case Phase::Made: return "作成しました";
    case Phase::Failed: return "失敗しました";
    case Phase::Stopped: break;
    }
    return "";
}

std::string PlayingHeadline(const Snapshot& s)
{
    const std::string playing = PhaseHeadline(Phase::Playing);
    return s.playingFrom.empty() ? playing : playing + "（" + s.playingFrom + "）";
}

const char* WaitingHeadline()
{
    return "同じフォルダーの別の変換が終わるのを待っています…";
}

const char* ProblemHeadline(Problem problem)
{
    switch (problem) {
    case Problem::CommandLine: return "コマンドラインが正しくありません。";
    case Problem::NoSuchFile: return "ファイルが見つかりません。";
    case Problem::PathTooLong: return "ファイルのパスが長すぎます（255バイトまで）。";
    case Problem::RefusedName:
        return "拡張子が .wav .dat .mld .mid のファイルは、作成するファイルと名前が重なるため変換できません。";
    case Problem::NotWritten: return "WAVファイルを作成できませんでした。";
    case Problem::NotWav: return "作成したWAVファイルが完全ではありません。";
    case Problem::SecondVoice: return "2声目を作成できませんでした（WAVファイルには1声目だけが入っています）。";
    case Problem::CutShort: return "WAVファイルが途中までしか作成できませんでした。";
    case Problem::TooLong: return "曲が長すぎてWAVファイルに入りません（何も作成していません）。";
    case Problem::FileError: return "ファイルを読み書きできませんでした。";
    case Problem::NoAudio: return "音を出せません（音声出力を開けません）。";
    case Problem::PlayerBusy: return "前の演奏を止められませんでした。";
    case Problem::None:
    case Problem::Other: break;
    }
    return "エラーが発生しました。";
}

}  // namespace converter
