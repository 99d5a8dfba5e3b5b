// What a sketch for Arduino-IRremote uses of the library and of the Arduino core, on the
// host: each sendRaw_P call is printed ("sendRaw_P KHZ COUNT D1 D2 ..."), the serial port
// reads standard input and prints to standard output. For the sketch tests only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#define PROGMEM
#define F(text) (text)

class String {
public:
    String() = default;
    String(const char *text)
        : m_text(text)
    {
    }
    unsigned int length() const { return unsigned(m_text.size()); }
    const char *c_str() const { return m_text.c_str(); }
    bool endsWith(const char *end) const
    {
        const size_t size = std::strlen(end);
        return m_text.size() >= size && m_text.compare(m_text.size() - size, size, end) == 0;
    }
    void remove(unsigned int index) { m_text.erase(index); }
    void append(char c) { m_text += c; }

private:
    std::string m_text;
};

class FakeSerial {
public:
    void begin(unsigned long) { m_begun = true; }
    int available()
    {
        const int c = std::getc(stdin);
        if (c == EOF)
            return 0;
        std::ungetc(c, stdin);
        return 1;
    }
    String readStringUntil(char end)
    {
        String line;
        for (int c = std::getc(stdin); c != EOF && c != end; c = std::getc(stdin))
            line.append(char(c));
        return line;
    }
    void print(const char *text) { std::printf("%s", text); }
    void print(const String &text) { print(text.c_str()); }
    void println(const char *text) { std::printf("%s\n", text); }
    void println(const String &text) { println(text.c_str()); }
    bool begun() const { return m_begun; }

private:
    bool m_begun = false;
};

inline FakeSerial Serial;

class FakeIrSender {
public:
    void begin() { m_begun = true; }
    void sendRaw_P(const uint16_t durations[], unsigned int count, uint8_t kHz)
    {
        std::printf("sendRaw_P %u %u", unsigned(kHz), count);
        for (unsigned int i = 0; i < count; ++i)
            std::printf(" %u", unsigned(durations[i]));
        std::printf("%s\n", m_begun ? "" : " (before IrSender.begin)");
    }

private:
    bool m_begun = false;
};

inline FakeIrSender IrSender;
