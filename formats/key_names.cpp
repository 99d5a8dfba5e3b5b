/*
 * Maps button names to Linux input key names. The common buttons form one ordered list, and a hash
 * built from that list and a table of further spellings answers lookups; both are made on first
 * use and then kept. A name is first tested for being a key name already and only then looked up
 * in the hash, under the same folding the hash's entries were made with. A name that matches
 * nothing gives an empty string.
 */
#include "formats/key_names.h"

#include <QHash>
#include <QRegularExpression>

namespace IrFormats {

namespace {

struct Spelling {
    const char *name;
    const char *keyName;
};

// Further spellings users give the common buttons, compared as comparable() makes them.
constexpr Spelling OtherSpellings[] = {
    {"on/off", "KEY_POWER"},
    {"standby", "KEY_POWER"},
    {"volume up", "KEY_VOLUMEUP"},
    {"vol up", "KEY_VOLUMEUP"},
    {"volume+", "KEY_VOLUMEUP"},
    {"volume down", "KEY_VOLUMEDOWN"},
    {"vol down", "KEY_VOLUMEDOWN"},
    {"volume-", "KEY_VOLUMEDOWN"},
    {"channel up", "KEY_CHANNELUP"},
    {"ch up", "KEY_CHANNELUP"},
    {"channel+", "KEY_CHANNELUP"},
    {"p+", "KEY_CHANNELUP"},
    {"channel down", "KEY_CHANNELDOWN"},
    {"ch down", "KEY_CHANNELDOWN"},
    {"channel-", "KEY_CHANNELDOWN"},
    {"p-", "KEY_CHANNELDOWN"},
    {"enter", "KEY_OK"},
    {"select", "KEY_OK"},
    {"return", "KEY_BACK"},
    {"epg", "KEY_EPG"},
    {"source", "KEY_SWITCHVIDEOMODE"},
    {"ff", "KEY_FASTFORWARD"},
    {"forward", "KEY_FASTFORWARD"},
    {"rew", "KEY_REWIND"},
    {"rec", "KEY_RECORD"},
    {"skip forward", "KEY_NEXT"},
    {"skip back", "KEY_PREVIOUS"},
    {"prev", "KEY_PREVIOUS"},
    {"play pause", "KEY_PLAYPAUSE"},
    {"subtitles", "KEY_SUBTITLE"},
    {"teletext", "KEY_TEXT"},
};

// Case, spaces and the punctuation between words do not tell names apart.
QString comparable(const QString &name)
{
    QString folded = name.toLower();
    // The + and - are kept, since they alone tell Vol+ from Vol-. Play/Pause and play pause both
    // fold to playpause.
    folded.remove(QRegularExpression(QStringLiteral("[\\s_./]")));
    return folded;
}

const QHash<QString, QString> &keysByName()
{
    // The lambda runs once, at the first call, and has commonButtons() build its own list if that
    // is not done yet, so nothing here depends on the order of static initialisation between
    // files.
    static const QHash<QString, QString> keys = [] {
        QHash<QString, QString> byName;
        for (const CommonButton &button : commonButtons())
            byName.insert(comparable(button.name), button.keyName);
        // insert replaces an entry with the same key, so a spelling added to the table that folds
        // to a common button's name would override that button.
        for (const Spelling &spelling : OtherSpellings)
            byName.insert(comparable(QLatin1String(spelling.name)), QLatin1String(spelling.keyName));
        return byName;
    }();
    return keys;
}

} // namespace

const std::vector<CommonButton> &commonButtons()
{
    // Callers get a reference to this one list, which is built at the first call and not changed
    // after.
    static const std::vector<CommonButton> buttons = [] {
        std::vector<CommonButton> list = {
            {QStringLiteral("Power"), QStringLiteral("KEY_POWER")},
            {QStringLiteral("Mute"), QStringLiteral("KEY_MUTE")},
            {QStringLiteral("Vol+"), QStringLiteral("KEY_VOLUMEUP")},
            {QStringLiteral("Vol-"), QStringLiteral("KEY_VOLUMEDOWN")},
            {QStringLiteral("Ch+"), QStringLiteral("KEY_CHANNELUP")},
            {QStringLiteral("Ch-"), QStringLiteral("KEY_CHANNELDOWN")},
        };
        // A digit's button is named by the digit alone, from 0 with KEY_NUMERIC_0 to 9 with
        // KEY_NUMERIC_9.
        for (int digit = 0; digit <= 9; ++digit)
            list.push_back({QString::number(digit), QStringLiteral("KEY_NUMERIC_%1").arg(digit)});
        const std::vector<CommonButton> rest = {
            {QStringLiteral("Up"), QStringLiteral("KEY_UP")},
            {QStringLiteral("Down"), QStringLiteral("KEY_DOWN")},
            {QStringLiteral("Left"), QStringLiteral("KEY_LEFT")},
            {QStringLiteral("Right"), QStringLiteral("KEY_RIGHT")},
            {QStringLiteral("OK"), QStringLiteral("KEY_OK")},
            {QStringLiteral("Menu"), QStringLiteral("KEY_MENU")},
            {QStringLiteral("Back"), QStringLiteral("KEY_BACK")},
            {QStringLiteral("Exit"), QStringLiteral("KEY_EXIT")},
            {QStringLiteral("Home"), QStringLiteral("KEY_HOME")},
            {QStringLiteral("Info"), QStringLiteral("KEY_INFO")},
            {QStringLiteral("Guide"), QStringLiteral("KEY_EPG")},
            {QStringLiteral("Input"), QStringLiteral("KEY_SWITCHVIDEOMODE")},
            {QStringLiteral("Play/Pause"), QStringLiteral("KEY_PLAYPAUSE")},
            {QStringLiteral("Play"), QStringLiteral("KEY_PLAY")},
            {QStringLiteral("Pause"), QStringLiteral("KEY_PAUSE")},
            {QStringLiteral("Stop"), QStringLiteral("KEY_STOP")},
            {QStringLiteral("Record"), QStringLiteral("KEY_RECORD")},
            {QStringLiteral("Rewind"), QStringLiteral("KEY_REWIND")},
            {QStringLiteral("Fast forward"), QStringLiteral("KEY_FASTFORWARD")},
            {QStringLiteral("Previous"), QStringLiteral("KEY_PREVIOUS")},
            {QStringLiteral("Next"), QStringLiteral("KEY_NEXT")},
            {QStringLiteral("Red"), QStringLiteral("KEY_RED")},
            {QStringLiteral("Green"), QStringLiteral("KEY_GREEN")},
            {QStringLiteral("Yellow"), QStringLiteral("KEY_YELLOW")},
            {QStringLiteral("Blue"), QStringLiteral("KEY_BLUE")},
            {QStringLiteral("Subtitle"), QStringLiteral("KEY_SUBTITLE")},
            {QStringLiteral("Audio"), QStringLiteral("KEY_AUDIO")},
            {QStringLiteral("Text"), QStringLiteral("KEY_TEXT")},
        };
        // Appended after the digit loop, so the arrows and media keys follow the digits in the
        // list's order.
        list.insert(list.end(), rest.begin(), rest.end());
        return list;
    }();
    return buttons;
}

bool isKeyName(const QString &text)
{
    // The form alone is tested, not whether the kernel has such a key: KEY_FOO passes, KEY_ by
    // itself does not.
    static const QRegularExpression form(QStringLiteral("^KEY_[A-Z0-9_]+$"));
    return form.match(text).hasMatch();
}

QString keyNameFor(const QString &buttonName)
{
    const QString trimmed = buttonName.trimmed();
    // A key name in any case is returned in capitals without a look in the hash, so keys that
    // belong to no common button work too, such as key_f1.
    if (isKeyName(trimmed.toUpper()) && trimmed.startsWith(QLatin1String("key_"), Qt::CaseInsensitive))
        return trimmed.toUpper();
    // value() gives an empty string for a missing name. Volume Up folds to volumeup and finds
    // KEY_VOLUMEUP.
    return keysByName().value(comparable(trimmed));
}

} // namespace IrFormats
