#pragma once

#include <QString>
#include <QStringList>

namespace Learning {

// What a learning session ended with, as the panel lists it.
struct Summary {
    QString remoteName;
    int buttonCount = 0;
    // Button names in the session's order.
    QStringList learned;
    QStringList skipped;
    // "Vol- as Mute": a press of the first button carried the second's code.
    QStringList duplicates;
    // Learned buttons whose held presses sent repeat frames.
    QStringList withRepeats;
    // The protocols of the learned codes, each once, sorted.
    QStringList protocols;

    // One sentence per line: "Learned 3 of 4 buttons: Power, Vol+, Vol-", "Skipped: Mute", …
    QStringList lines() const;
};

} // namespace Learning
