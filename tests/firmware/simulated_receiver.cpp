/*
 * Runs an AVR program on a simulated atmega328p, feeding it timed input and logging its output.
 * The constructor builds the core, fills its flash and hooks up the UART and two port pins; the
 * queueing methods and run() need that to have succeeded, as they dereference m_avr. Queueing only
 * stores events stamped with absolute CPU cycles, in one queue for the pin and one for the UART.
 * They take effect while run() steps the core: a cycle timer per queue plays them, and callbacks
 * log the firmware's bytes and LED changes against the same cycle count.
 */
#include "simulated_receiver.h"

#include <avr_ioport.h>
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_cycle_timers.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <elf.h>

namespace {

// AVR ELF files number flash from 0 and put RAM, and above it EEPROM, from this offset up, so an
// address below it means flash.
constexpr std::uint32_t AvrDataSpace = 0x800000;
// A byte at the firmware's 57143 baud takes 175 µs on the wire, but this simavr moves
// one every 385 µs (it counts 11 bits at normal speed, not double): bytes written faster
// overflow its input queue.
constexpr double SerialByteUs = 400;

// At 16 MHz a microsecond is 16 cycles: 400 µs gives 6400, and 23.2 µs gives 371.2, rounded to
// 371.
std::uint64_t cyclesFromUs(double us)
{
    return static_cast<std::uint64_t>(std::llround(us * SimulatedReceiver::CpuHz / 1e6));
}

// The default handler sleeps in wall-clock time; the simulation needs none.
void dontSleep(avr_t *, avr_cycle_count_t) {}

} // namespace

SimulatedReceiver::SimulatedReceiver(const QString &elfPath)
{
    m_avr = avr_make_mcu_by_name("atmega328p");
    if (m_avr == nullptr) {
        m_error = QStringLiteral("simavr does not know the atmega328p");
        return;
    }
    avr_init(m_avr);
    // Set after avr_init, which fills in defaults of its own.
    m_avr->frequency = CpuHz;
    m_avr->sleep = dontSleep;
    // On failure the core is released and m_avr cleared here, which makes loaded() false and keeps
    // the destructor from freeing it again.
    if (!loadFlashSegments(elfPath)) {
        avr_terminate(m_avr);
        std::free(m_avr);
        m_avr = nullptr;
        return;
    }

    // The UART's bytes come to us, not to the console.
    std::uint32_t flags = 0;
    avr_ioctl(m_avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~AVR_UART_FLAG_STDIO;
    avr_ioctl(m_avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    avr_irq_register_notify(avr_io_getirq(m_avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT), uartByte,
                            this);

    m_uartInput = avr_io_getirq(m_avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
    avr_irq_register_notify(avr_io_getirq(m_avr, AVR_IOCTL_IOPORT_GETIRQ('D'), 3), ledChanged, this);

    // The module's output idles high; Timer1's capture input listens to this pin.
    m_pin = avr_io_getirq(m_avr, AVR_IOCTL_IOPORT_GETIRQ('B'), 0);
    avr_raise_irq(m_pin, 1);
    m_queueEnd = m_avr->cycle;
}

SimulatedReceiver::~SimulatedReceiver()
{
    if (m_avr != nullptr) {
        avr_terminate(m_avr);
        // avr_make_mcu_by_name allocated it with malloc, and avr_terminate leaves it.
        std::free(m_avr);
    }
}

// simavr's ELF loader puts initialised data straight after the code, ignoring its load
// address, so each flash segment is copied to the address avrdude would write it to.
bool SimulatedReceiver::loadFlashSegments(const QString &elfPath)
{
    QFile file(elfPath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read %1: %2").arg(elfPath, file.errorString());
        return false;
    }
    const QByteArray image = file.readAll();
    Elf32_Ehdr header;
    if (image.size() < qsizetype(sizeof header)) {
        m_error = QStringLiteral("%1 is not an ELF file").arg(elfPath);
        return false;
    }
    // Copied out instead of cast in place, because the byte array promises no alignment for the
    // struct.
    std::memcpy(&header, image.constData(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_machine != EM_AVR) {
        m_error = QStringLiteral("%1 is not an AVR ELF file").arg(elfPath);
        return false;
    }
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf32_Phdr segment;
        const qsizetype at = header.e_phoff + qsizetype(i) * header.e_phentsize;
        if (at + qsizetype(sizeof segment) > image.size()) {
            m_error = QStringLiteral("%1 is cut short").arg(elfPath);
            return false;
        }
        std::memcpy(&segment, image.constData() + at, sizeof segment);
        // The load address decides, not the run address: initialised data that runs at 0x800100
        // but loads at 0x0F00 belongs in flash and is kept.
        if (segment.p_type != PT_LOAD || segment.p_filesz == 0 || segment.p_paddr >= AvrDataSpace)
            continue;
        // flashend is the last valid address, hence the + 1: a segment may end exactly where flash
        // does.
        if (qsizetype(segment.p_offset) + qsizetype(segment.p_filesz) > image.size()
            || segment.p_paddr + segment.p_filesz > m_avr->flashend + 1u) {
            m_error = QStringLiteral("%1: a segment lies outside the file or the flash").arg(elfPath);
            return false;
        }
        avr_loadcode(
            m_avr, reinterpret_cast<std::uint8_t *>(const_cast<char *>(image.constData())) + segment.p_offset,
            segment.p_filesz, segment.p_paddr);
    }
    m_avr->codeend = m_avr->flashend;
    return true;
}

void SimulatedReceiver::queueTrain(const std::vector<double> &alternatingUs)
{
    m_queueEnd = std::max<std::uint64_t>(m_queueEnd, m_avr->cycle);
    bool low = true;
    const bool wasIdle = m_edges.empty();
    for (double us : alternatingUs) {
        m_edges.push_back({m_queueEnd, low});
        m_queueEnd += cyclesFromUs(us);
        low = !low;
    }
    // An odd count ends in a mark, which needs a closing edge: 3000, 3000, 500 from cycle 0 gives
    // low at 0, high at 48000, low at 96000 and this high at 104000. After an even count the line
    // is already high.
    if (!low)
        m_edges.push_back({m_queueEnd, false});
    // With edges still waiting, the timer is already running and will reach the new ones by
    // itself.
    if (wasIdle)
        scheduleNextEdge();
}

void SimulatedReceiver::queueSilence(double us)
{
    // No edge is needed, since a train leaves the line high; only the start of the next one moves.
    m_queueEnd = std::max<std::uint64_t>(m_queueEnd, m_avr->cycle) + cyclesFromUs(us);
}

void SimulatedReceiver::scheduleNextEdge()
{
    if (m_edges.empty())
        return;
    const std::uint64_t when = m_edges.front().cycle;
    avr_cycle_timer_register(m_avr, when > m_avr->cycle ? when - m_avr->cycle : 0, applyEdge, this);
}

std::uint64_t SimulatedReceiver::applyEdge(avr_t *, std::uint64_t, void *param)
{
    auto *self = static_cast<SimulatedReceiver *>(param);
    if (self->m_edges.empty())
        return 0;
    avr_raise_irq(self->m_pin, self->m_edges.front().low ? 0 : 1);
    self->m_edges.pop_front();
    // simavr takes the returned value as the absolute cycle of the next call, and 0 as the end of
    // the timer.
    return self->m_edges.empty() ? 0 : self->m_edges.front().cycle;
}

void SimulatedReceiver::uartByte(avr_irq_t *, std::uint32_t value, void *param)
{
    auto *self = static_cast<SimulatedReceiver *>(param);
    self->m_uart.append(char(value & 0xff));
    self->m_uartCycles.push_back(self->m_avr->cycle);
}

void SimulatedReceiver::queueSerial(const QByteArray &bytes, double delayUs)
{
    const bool wasIdle = m_serial.empty();
    m_serialEnd = std::max<std::uint64_t>(m_serialEnd, m_avr->cycle) + cyclesFromUs(delayUs);
    for (char byte : bytes) {
        // Time advances before the byte is stored, so with no delay from cycle 0 the bytes fall at
        // 6400, 12800 and so on.
        m_serialEnd += cyclesFromUs(SerialByteUs);
        m_serial.push_back({m_serialEnd, std::uint8_t(byte)});
    }
    if (wasIdle && !m_serial.empty())
        avr_cycle_timer_register(m_avr, m_serial.front().cycle - m_avr->cycle, applySerialByte, this);
}

// simavr delivers a byte written to the UART's input one frame time later.
std::uint64_t SimulatedReceiver::applySerialByte(avr_t *, std::uint64_t, void *param)
{
    auto *self = static_cast<SimulatedReceiver *>(param);
    if (self->m_serial.empty())
        return 0;
    avr_raise_irq(self->m_uartInput, self->m_serial.front().value);
    self->m_serial.pop_front();
    return self->m_serial.empty() ? 0 : self->m_serial.front().cycle;
}

void SimulatedReceiver::ledChanged(avr_irq_t *, std::uint32_t value, void *param)
{
    auto *self = static_cast<SimulatedReceiver *>(param);
    const bool high = value & 1;
    // An empty log counts as low, so a first report of low adds nothing and the entries strictly
    // alternate, starting with high.
    const bool wasHigh = !self->m_ledChanges.empty() && self->m_ledChanges.back().high;
    if (high != wasHigh)
        self->m_ledChanges.push_back({self->m_avr->cycle, high});
}

std::uint64_t SimulatedReceiver::cycle() const
{
    return m_avr->cycle;
}

bool SimulatedReceiver::run(double afterUs)
{
    const std::uint64_t end =
        std::max({m_queueEnd, m_serialEnd, std::uint64_t(m_avr->cycle)}) + cyclesFromUs(afterUs);
    while (m_avr->cycle < end) {
        const int state = avr_run(m_avr);
        // The core is kept after a stop, so loaded() stays true and the logs up to that point can
        // still be read.
        if (state == cpu_Done || state == cpu_Crashed) {
            m_error =
                QStringLiteral("the firmware stopped (state %1) at cycle %2").arg(state).arg(m_avr->cycle);
            return false;
        }
    }
    m_queueEnd = std::max(m_queueEnd, m_avr->cycle);
    return true;
}

std::uint8_t SimulatedReceiver::dataByte(std::uint16_t address) const
{
    return m_avr->data[address];
}
