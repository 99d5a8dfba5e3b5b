// A whole Arduino-IRremote (v4) sketch: each button's durations in an array, a function
// that sends a button by its name, and a serial example around it. The IrRemote reader
// reads it back, names included.

#include "formats/format_text.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace IrFormats {

namespace {

// The arrays stay in flash (PROGMEM, sent with sendRaw_P), so RAM does not limit them:
// of an Uno's 32 KB of flash, the bootloader, IRremote and the serial example take about
// 8 KB, which leaves this much for the durations.
constexpr qint64 FlashForDurations = 24 * 1024;
// sendRaw_P takes the carrier in whole kHz, as a byte.
constexpr int MaxKilohertz = 255;
constexpr int UsualKilohertz = 38;

// A C string literal of the name's bytes, so that any name the user gave is matched
// exactly. Octal escapes, which stop after three digits, keep control characters apart
// from the digits after them.
QByteArray cString(const QString &name)
{
    QByteArray literal = "\"";
    for (const char c : name.toUtf8()) {
        if (c == '"' || c == '\\')
            literal += '\\' + QByteArray(1, c);
        else if (uchar(c) < 0x20 || c == 0x7f)
            literal += '\\' + QByteArray::number(int(uchar(c)), 8).rightJustified(3, '0');
        else
            literal += c;
    }
    return literal + '"';
}

// An identifier made of the name: letters, digits and single underscores after
// "button_", so it never meets a C++ keyword, an Arduino name or a reserved "__".
QByteArray identifierPart(const QString &name)
{
    QByteArray part;
    for (const QChar c : name) {
        const bool plain = c.unicode() < 128 && c.isLetterOrNumber();
        if (plain)
            part += char(c.unicode());
        else if (!part.isEmpty() && !part.endsWith('_'))
            part += '_';
    }
    while (part.endsWith('_'))
        part.chop(1);
    return part;
}

struct Button {
    QString name;
    QByteArray array;
    Values values;
    int kHz = UsualKilohertz;
};

// The name each signal is sent by: as the user gave it, made unique, since sendButton
// finds the first of two alike.
QString uniqueName(const ExportSignal &signal, const QByteArray &array, QSet<QString> &names,
                   QStringList &warnings)
{
    if (signal.name.isEmpty()) {
        const QString name = QString::fromLatin1(array);
        warnings += QStringLiteral("a signal without a name is sent by the name \"%1\"").arg(name);
        names.insert(name);
        return name;
    }
    QString name = signal.name;
    for (int n = 2; names.contains(name); ++n)
        name = QStringLiteral("%1_%2").arg(signal.name).arg(n);
    if (name != signal.name)
        warnings += named(
            signal, QStringLiteral("an earlier button has that name: sent by the name \"%1\"").arg(name));
    names.insert(name);
    return name;
}

int kilohertzOf(const ExportSignal &signal, QStringList &warnings)
{
    if (signal.carrierHz <= 0) {
        warnings += named(signal, QStringLiteral("no carrier: sent at %1 kHz").arg(UsualKilohertz));
        return UsualKilohertz;
    }
    const int kHz = int(std::clamp<long>(std::lround(signal.carrierHz / 1000.0), 1, MaxKilohertz));
    if (std::abs(kHz * 1000 - signal.carrierHz) > 500)
        warnings +=
            named(signal, QStringLiteral("carrier %1 Hz: sendRaw_P sends whole kHz from 1 to %2, so %3 kHz")
                              .arg(signal.carrierHz)
                              .arg(MaxKilohertz)
                              .arg(kHz));
    return kHz;
}

std::vector<Button> buttonsOf(const std::vector<ExportSignal> &signalList, QStringList &warnings)
{
    std::vector<Button> buttons;
    QSet<QByteArray> arrays;
    QSet<QString> names;
    for (const ExportSignal &signal : signalList) {
        Button button;
        const QByteArray part = identifierPart(signal.name);
        const QByteArray base = "button_" + (part.isEmpty() ? QByteArray::number(buttons.size() + 1) : part);
        button.array = base;
        for (int n = 2; arrays.contains(button.array); ++n)
            button.array = base + '_' + QByteArray::number(n);
        arrays.insert(button.array);
        button.name = uniqueName(signal, button.array, names, warnings);
        // sendRaw ends on a mark: the trailing gap is the sketch's to keep.
        button.values = pulsesToLastMark(signal.us);
        const auto over =
            std::count_if(button.values.begin(), button.values.end(), [](qint64 v) { return v > 65535; });
        if (over)
            warnings += named(signal, QStringLiteral("%1 durations over 65535 µs: a uint16_t holds at most "
                                                     "65535 (written as 65535)")
                                          .arg(over));
        for (qint64 &v : button.values)
            v = std::min<qint64>(v, 65535);
        button.kHz = kilohertzOf(signal, warnings);
        buttons.push_back(std::move(button));
    }
    return buttons;
}

} // namespace

ExportResult writeArduinoSketch(const std::vector<ExportSignal> &signalList, const QString &remoteName)
{
    ExportResult result;
    const std::vector<Button> buttons = buttonsOf(signalList, result.warnings);
    qint64 bytes = 0;
    for (const Button &button : buttons)
        bytes += 2 * qint64(button.values.size());
    if (bytes > FlashForDurations)
        result.warnings += QStringLiteral("the durations take %1 bytes of flash: an Arduino Uno has about %2 "
                                          "to spare for them (a Mega or an ESP32 has far more)")
                               .arg(bytes)
                               .arg(FlashForDurations);

    QByteArray &text = result.text;
    text += "// The remote " + remoteName.toUtf8().replace('\n', ' ').replace('\r', ' ')
            + ", for Arduino-IRremote 4.\n"
              "// Open the serial monitor at 9600 baud and type a button's name: the sketch sends\n"
              "// that button on IR_SEND_PIN. The durations stay in flash (PROGMEM).\n\n"
              "#define IR_SEND_PIN 3 // an Uno's or a Nano's; IRremote lists the pins of other boards\n"
              "#include <IRremote.hpp>\n"
              "#include <string.h>\n\n";
    for (const Button &button : buttons) {
        const QByteArray count = QByteArray::number(qint64(button.values.size()));
        text += "// button " + cString(button.name) + '\n';
        text += "const uint16_t " + button.array + '[' + count + "] PROGMEM = {\n    "
                + joined(button.values, ", ", 10, "    ") + "}; // microseconds\n\n";
    }
    text += "// Sends the button of that name, exactly as written above; false when there is none.\n"
            "bool sendButton(const char *name)\n{\n";
    for (const Button &button : buttons) {
        const QByteArray count = QByteArray::number(qint64(button.values.size()));
        const QByteArray kHz = QByteArray::number(button.kHz);
        text += "    if (strcmp(name, " + cString(button.name) + ") == 0) {\n";
        text += "        IrSender.sendRaw_P(" + button.array + ", " + count + ", " + kHz + "); // " + kHz
                + " kHz\n";
        text += "        return true;\n    }\n";
    }
    text += "    return false;\n}\n\n";
    text += "void setup()\n{\n"
            "    Serial.begin(9600);\n"
            "    IrSender.begin(); // sends on IR_SEND_PIN\n"
            "    Serial.println(F(\"Type a button's name to send it:\"));\n";
    for (const Button &button : buttons)
        text += "    Serial.println(F(" + cString(button.name) + "));\n";
    text += "}\n\n"
            "void loop()\n{\n"
            "    if (!Serial.available())\n"
            "        return;\n"
            "    String line = Serial.readStringUntil('\\n');\n"
            "    // The serial monitor may end a line with a carriage return too.\n"
            "    if (line.endsWith(\"\\r\"))\n"
            "        line.remove(line.length() - 1);\n"
            "    if (line.length() == 0)\n"
            "        return;\n"
            "    Serial.print(sendButton(line.c_str()) ? F(\"Sent \") : F(\"No button named \"));\n"
            "    Serial.println(line);\n"
            "}\n";
    return result;
}

} // namespace IrFormats
