#pragma once

#include <QString>

#include <vector>

// The buttons most remotes have, each with the name a user knows it by and the Linux
// input key it stands for, so a learned remote can work as a keyboard on this PC.
namespace IrFormats {

struct CommonButton {
    // As a user names the button ("Vol+").
    QString name;
    // The Linux input key (KEY_VOLUMEUP), as the kernel's keymaps write it.
    QString keyName;
};

// In the order a remote is usually learned: power first, then volume, channels, digits,
// arrows, and the media keys.
const std::vector<CommonButton> &commonButtons();

// The key a button's name stands for: a name that is itself a key name ("KEY_POWER",
// "key_power"), a common button's name or another usual spelling of it ("Volume up",
// "vol up", "1"), compared without case, spaces or punctuation. Empty when the name
// says no key.
QString keyNameFor(const QString &buttonName);

// Whether text has the form of a Linux input key name: KEY_ then capitals, digits and _.
bool isKeyName(const QString &text);

} // namespace IrFormats
