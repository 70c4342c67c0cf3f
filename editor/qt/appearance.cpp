/*
 * Supplies the icon and the Japanese wording of messages, and turns Qt itself to Japanese.
 * ErrorText and RefusedNameText only build a string; showing it is left to the caller.
 * InstallJapaneseQtTexts changes the whole program, through the default locale and a translator
 * whose parent is the application object.
 */
#include "editor/qt/appearance.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/io.h"

namespace editor {

QIcon PelmoIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48}) icon.addFile(QStringLiteral(":/icons/pelmo-%1.png").arg(size), QSize(size, size));
    return icon;
}

bool InstallJapaneseQtTexts()
{
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // The default locale set above stays Japanese after a failed load; only Qt's own texts are
        // missing then.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

QString ErrorText(const platform::EInOutError& error)
{
    // The operations of the platform's files, by what they mean to the user.
    struct Wording {
        const char* action;
        const char* text;
    };
    static const Wording wordings[] = {
        {"cannot open", "「%1」を開けません。"},
        {"too large to open", "「%1」は大きすぎて開けません（64 MB まで）。"},
        {"cannot read", "「%1」を読み込めません。"},
        {"cannot read past the end of", "「%1」を読み込めません。"},
        {"cannot measure", "「%1」を読み込めません。"},
        {"cannot seek in", "「%1」を読み込めません。"},
        {"cannot create", "「%1」を保存できません。"},
        {"cannot write", "「%1」を保存できません。"},
        {"cannot close", "「%1」を保存できません。"},
        {"cannot replace", "「%1」を保存できません。"},
        {"cannot follow the link", "リンク「%1」をたどれません。"},
        {"cannot create the folder", "フォルダ「%1」を作成できません。"},
        {"cannot start", "「%1」を起動できません。"},
    };
    // The sentence kept for an action that matches no row of the table.
    QString text = QStringLiteral("「%1」を扱えません。");
    for (const auto& w : wordings)
        if (error.Action() == w.action) text = QString::fromUtf8(w.text);
    const QString path = QFile::decodeName(QByteArray::fromStdString(error.Path()));
    // The reason is appended after arg(), so a "%1" inside it stays as it is.
    return text.arg(path) + QLatin1Char('\n') + QString::fromLocal8Bit(error.Reason());
}

QString RefusedNameText(const QString& path, const QString& ext)
{
    // Both values go into one arg() call, so a path that itself holds "%2" is not filled in with
    // ext.
    return QStringLiteral("「%1」には保存しません。\n名前が「%2」で終わるファイルは、変換で作るファイルに上書きされるため、"
                          "変換できません。別の名前（「.txt」など）を選んでください。")
        .arg(path, ext);
}

}  // namespace editor
