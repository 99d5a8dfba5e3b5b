#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

struct avr_t;
struct avr_irq_t;

// The receiver firmware running in simavr: a harness drives the receiver module's output
// on pin 8 (PB0, ICP1), writes the host's bytes into the UART, and collects what the UART
// sends and every change of the LED's pin 3 (PD3). Simulated time runs faster than real
// time: the sleep handler returns at once instead of waiting out the interval.
class SimulatedReceiver {
public:
    static constexpr std::uint32_t CpuHz = 16000000;
    // The firmware's settings (firmware/receiver/receiver.cpp): its unit in µs, the longest
    // space a record holds, how long reception pauses after the LED's last mark, the most
    // durations a record and a `t` line hold, and the values its capture ring keeps.
    static constexpr double UnitUs = 23.2;
    static constexpr double LongestSpaceUs = 32000;
    static constexpr double LedHoldOffUs = 10000;
    static constexpr int MaxDurations = 1000;
    static constexpr int MaxSendDurations = 600;
    static constexpr int RingValues = 768;

    struct PinChange {
        std::uint64_t cycle;
        bool high;
    };

    // Loads the firmware's ELF image; error() says why when loaded() is false.
    explicit SimulatedReceiver(const QString &elfPath);
    ~SimulatedReceiver();
    SimulatedReceiver(const SimulatedReceiver &) = delete;
    SimulatedReceiver &operator=(const SimulatedReceiver &) = delete;

    bool loaded() const { return m_avr != nullptr; }
    QString error() const { return m_error; }

    // Queues the module's output from now on: low (a mark) and high (a space) alternately
    // for the widths in µs, starting with a mark and leaving the line high at the end.
    void queueTrain(const std::vector<double> &alternatingUs);
    // Queues a quiet line (high) for this long after whatever is queued.
    void queueSilence(double us);
    // Queues the host's bytes on the UART's receive line, one every 10 bit times at 57600
    // baud, delayUs after now or after the bytes queued before.
    void queueSerial(const QByteArray &bytes, double delayUs = 0);
    // Runs until everything queued has happened and then for afterUs more; false when the
    // firmware crashed or stopped.
    bool run(double afterUs);

    std::uint64_t cycle() const;
    QByteArray uartBytes() const { return m_uart; }
    // When each of uartBytes() was written to the transmitter.
    const std::vector<std::uint64_t> &uartCycles() const { return m_uartCycles; }
    // The LED's pin: every change, from low at reset.
    const std::vector<PinChange> &ledChanges() const { return m_ledChanges; }
    // A data-space byte (an I/O register or RAM) as the firmware left it.
    std::uint8_t dataByte(std::uint16_t address) const;

private:
    struct Edge {
        std::uint64_t cycle;
        bool low;
    };

    bool loadFlashSegments(const QString &elfPath);
    void scheduleNextEdge();
    static std::uint64_t applyEdge(avr_t *avr, std::uint64_t when, void *param);
    static void uartByte(avr_irq_t *irq, std::uint32_t value, void *param);
    static std::uint64_t applySerialByte(avr_t *avr, std::uint64_t when, void *param);
    static void ledChanged(avr_irq_t *irq, std::uint32_t value, void *param);

    struct SerialByte {
        std::uint64_t cycle;
        std::uint8_t value;
    };

    avr_t *m_avr = nullptr;
    avr_irq_t *m_pin = nullptr;
    QString m_error;
    std::deque<Edge> m_edges;
    // Where the next queued edge goes: after the last queued one.
    std::uint64_t m_queueEnd = 0;
    QByteArray m_uart;
    std::vector<std::uint64_t> m_uartCycles;
    avr_irq_t *m_uartInput = nullptr;
    std::deque<SerialByte> m_serial;
    std::uint64_t m_serialEnd = 0;
    std::vector<PinChange> m_ledChanges;
};
