#pragma once
// Qt's own Korean texts for its standard dialogs and buttons ("확인", "취소", the folder picker, a text
// box's menu): qtbase_ko.qm of Qt's translations folder (Debian's qt6-translations-l10n). Each program
// installs them right after making its application object, whatever the user's locale, as every text
// of its own is Korean; a library whose boxes show inside another program's application installs them
// before its first box. Without the file Qt's texts stay English: the caller says so once, in its log.
// UI thread only.
#include <QString>

namespace plat {

enum class QtKorean {
  Installed,          // the application now shows Qt's texts in Korean
  AlreadyTranslated,  // the application translated Qt's texts before (this call or its host did): kept
  Missing,            // the file is not there or not a translation file: Qt's texts stay English
  NoApplication,      // no application object yet: nothing to install into
};

// Qt's translations folder as the Qt library in use names it.
QString QtTranslationsFolder();
// The file looked for: qtbase_ko.qm in `folder`.
QString QtKoreanFile(const QString& folder = QtTranslationsFolder());

// Installs the Korean translation of `folder` into the running application, owned by the application.
// Does nothing when Qt's texts are translated already, so a second call, or a host program with a
// translation of its own, keeps what it has.
QtKorean InstallQtKorean(const QString& folder = QtTranslationsFolder());

}  // namespace plat
